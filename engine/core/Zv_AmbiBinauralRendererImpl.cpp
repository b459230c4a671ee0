/*
 * Renders by handing the channel pointers to one of two convolution objects, picked from the
 * current format on each call. The constructor builds both from the filter sets for the given
 * rate, so a format change only alters which one the next call uses. Blocks longer than the buffer
 * size are cut up, and each piece re-enters the normal path.
 */
#include "engine/core/Zv_AmbiBinauralRendererImpl.h"

#include "engine/core/Zv_Exceptions.h"

#include <algorithm>
#include <cmath>

namespace ZEV {

namespace {
float checkedRate(float rate)
{
    // The negated comparison also catches NaN, which compares false with everything; the second
    // test catches infinity.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        throw SampleRateException(1, "AmbiBinauralRendererImpl");
    return rate;
}

int checkedBufferSize(int size)
{
    if (size < 1)
        throw BufferSizeException(__LINE__, "AmbiBinauralRendererImpl");
    return size;
}

// Most channels a piece of a long block passes on (third order: 16).
constexpr int kMaxPieceChannels = 16;
} // namespace

// Members initialise in declaration order, so both checks run before the convolutions are built. A
// negative size therefore throws before the cast to unsigned long could turn it into a huge
// length.
AmbiBinauralRendererImpl::AmbiBinauralRendererImpl(float rate, int blockSize, AmbisonicsFormat initialFormat)
    : sampleRate(checkedRate(rate))
    , bufferSize(checkedBufferSize(blockSize))
    , format(initialFormat)
    , convolution2OA(static_cast<unsigned long>(static_cast<long>(blockSize)), get2OAAmbisonicImpulseResponse(rate))
    , convolution3OA(static_cast<unsigned long>(static_cast<long>(blockSize)), get3OAAmbisonicImpulseResponse(rate))
{
}

AmbiBinauralRendererImpl::~AmbiBinauralRendererImpl() = default;

int AmbiBinauralRendererImpl::process(AudioBufferList const& in, AudioBufferList& out, int numFrames)
{
    // The pieces are never longer than bufferSize, so the recursion goes one level deep.
    if (numFrames > bufferSize)
        return processInPieces(in, out, numFrames);
    for (int ch = 0; ch < out.numChannels; ++ch)
        std::fill(out.channels[ch], out.channels[ch] + std::max(out.numFrames, 0), 0.0f);

    if (format == AmbisonicsFormat::AmbiX3rd)
        convolution3OA.process(in.channels, out.channels, numFrames);
    else if (format == AmbisonicsFormat::AmbiX2nd)
        convolution2OA.process(in.channels, out.channels, numFrames);
    return 0;
}

// Hosts may hand over more frames than they announced: such a block is
// rendered in pieces of the buffer size, as if the host had cut it.
int AmbiBinauralRendererImpl::processInPieces(AudioBufferList const& in, AudioBufferList& out, int numFrames)
{
    // The pieces reach at most two channels and stop at numFrames, so channels and frames beyond
    // that are cleared here.
    for (int ch = 0; ch < out.numChannels; ++ch)
        std::fill(out.channels[ch], out.channels[ch] + std::max(out.numFrames, 0), 0.0f);
    int const inChannels = std::min(in.numChannels, kMaxPieceChannels);
    int const outChannels = std::min(out.numChannels, 2);
    float* inAt[kMaxPieceChannels] = {};
    float* outAt[2] = {};
    // With a buffer of 512 and 1200 frames the pieces are 512, 512 and 176.
    for (int done = 0; done < numFrames; done += bufferSize) {
        int const n = std::min(bufferSize, numFrames - done);
        for (int ch = 0; ch < inChannels; ++ch)
            inAt[ch] = in.channels[ch] + done;
        for (int ch = 0; ch < outChannels; ++ch)
            outAt[ch] = out.channels[ch] + done;
        AudioBufferList const inPiece(inAt, n, inChannels);
        AudioBufferList outPiece(outAt, n, outChannels);
        process(inPiece, outPiece, n);
    }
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
