#include "engine/core/Zv_AmbiBinauralRendererImpl.h"

#include "engine/core/Zv_Exceptions.h"

#include <algorithm>
#include <cmath>

namespace ZEV {

namespace {
float checkedRate(float rate)
{
    if (!(rate > 0.0f) || !std::isfinite(rate))
        throw SampleRateException(1, "AmbiBinauralRendererImpl");
    return rate;
}
} // namespace

AmbiBinauralRendererImpl::AmbiBinauralRendererImpl(float rate, int blockSize, AmbisonicsFormat initialFormat)
    : sampleRate(checkedRate(rate))
    , bufferSize(blockSize)
    , format(initialFormat)
    , convolution2OA(static_cast<unsigned long>(static_cast<long>(blockSize)), get2OAAmbisonicImpulseResponse(rate))
    , convolution3OA(static_cast<unsigned long>(static_cast<long>(blockSize)), get3OAAmbisonicImpulseResponse(rate))
{
}

AmbiBinauralRendererImpl::~AmbiBinauralRendererImpl() = default;

int AmbiBinauralRendererImpl::process(AudioBufferList const& in, AudioBufferList& out, int numFrames)
{
    for (int ch = 0; ch < out.numChannels; ++ch)
        std::fill(out.channels[ch], out.channels[ch] + std::max(out.numFrames, 0), 0.0f);

    if (format == AmbisonicsFormat::AmbiX3rd)
        convolution3OA.process(in.channels, out.channels, numFrames);
    else if (format == AmbisonicsFormat::AmbiX2nd)
        convolution2OA.process(in.channels, out.channels, numFrames);
    return 0;
}

int AmbiBinauralRendererImpl::setAmbisonicsFormat(AmbisonicsFormat newFormat)
{
    if (newFormat != AmbisonicsFormat::AmbiX2nd && newFormat != AmbisonicsFormat::AmbiX3rd)
        return -12;
    format = newFormat;
    return 0;
}

} // namespace ZEV
