/*
 * Renders room reflections as up to 70 voices that read one delay line. setImagePoints turns each
 * image position into a delay, direction, distance gain and filter settings for its voice; process
 * then fades the whole set in or out, runs the voices in groups and sums them into out. At half
 * rate the voices work on half the samples and the sum is brought back to full length at the end.
 * process replaces what out held, even when the result is silence.
 */
#include "engine/spatial/Zv_Er.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Zv_CircularBuffer.h"
#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_MakeUnique.h"
#include "engine/core/Zv_QuatMath.h"
#include "engine/core/Zv_Table.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/spatial/Zv_AmbiPanner.h"
#include "engine/spatial/Zv_PannerFactory.h"

namespace ZEV {

namespace {
constexpr float kRadToDeg = 180.0f / 3.1415927f;
constexpr float kMsPerUnit = 2.9411764f; // 1000 / 340: path length to delay
constexpr float kLowpassBaseCutoff = 5.0f;
constexpr float kStateRampMs = 40.0f;

void clear(float* p, int n)
{
    // A negative count cast to size_t would become a huge length.
    if (n > 0)
        std::memset(p, 0, sizeof(float) * static_cast<size_t>(n));
}
} // namespace

float const Er::upsampleFirCoeffs_[2] = { 0.5f, 0.5f };

// The working rate comes from the delay line, halved on request; sampleRate goes only to the
// panners. With a 48 kHz line at full rate, the on/off ramp is 1920 samples long.
Er::Er(float sampleRate, int bufferSize, SharedDataImpl* sharedData, DSP::CircularBuffer& delayLine,
       DSP::Table& fadeTable, bool halfRateIn, PannerType type, AmbisonicsFormat format)
    : processingSampleRate(halfRateIn ? delayLine.getSampleRate() * 0.5f : delayLine.getSampleRate())
    , processingBlockSize(halfRateIn ? bufferSize / 2 : bufferSize)
    , stateRampLength(static_cast<int>(processingSampleRate * 0.001f * kStateRampMs))
    , numChannels(type == PannerType::Ambisonic ? AMBI::getNumChannels(format) : 2)
    , halfRate(halfRateIn)
    , ambisonicsFormat(format)
    , pannerType(type)
{
    stateRampStep = 1.0f / static_cast<float>(stateRampLength);
    stateGain = static_cast<float>(stateRampPosition) * stateRampStep;

    monoBuffer = ZEV::make_unique<AudioBufferList>(processingBlockSize, 1);
    voiceBuffers = ZEV::make_unique<AudioBufferList>(processingBlockSize, DSP::kLowpassGroupSize);
    voiceOutput = ZEV::make_unique<AudioBufferList>(processingBlockSize, numChannels);
    upsampleBuffer = ZEV::make_unique<AudioBufferList>(bufferSize, 1);

    upsamplers.reset(new std::unique_ptr<SIMD::Fir>[static_cast<size_t>(numChannels)]);
    for (int c = 0; c < numChannels; ++c)
        upsamplers[c] = ZEV::make_unique<SIMD::Fir>(2);

    spats = ZEV::make_unique<SetOfSpats>();
    // All voices are built here, used or not, so setImagePoints only has to retune them.
    for (int i = 0; i < kNumVoices; ++i) {
        spats->attenuators[i] = ZEV::make_unique<DistanceAttenuation>(processingBlockSize);
        spats->panners[i] = createVoicePanner(sampleRate, bufferSize, sharedData);
        spats->lowpasses[i] = ZEV::make_unique<DSP::Lowpass1>(processingSampleRate, kLowpassBaseCutoff);
        spats->delays[i] = ZEV::make_unique<DSP::XfadeDelay>(delayLine, fadeTable, processingBlockSize, halfRate);
        spats->directionalFilters[i] = ZEV::make_unique<DirectionalFilter>(processingSampleRate);
        spats->directionalFilters[i]->enableFilter(true);
    }
}

Er::~Er() = default;

// The voices' panners get the full sample rate and halve it themselves.
std::unique_ptr<Panner> Er::createVoicePanner(float sampleRate, int bufferSize, SharedDataImpl* sharedData) const
{
    if (auto panner = createPanner(pannerType, sampleRate, bufferSize, sharedData, halfRate, false, ambisonicsFormat))
        return panner;
    // Outside the contract (the spatialiser refuses such types).
    throw BadAmbisonicsFormatException(71, "Er");
}

int Er::setImagePoints(ReflectionInfo const* points, int count, float reflectionLevel, float hfCut, float newRoomGain,
                       bool useListener, DirectionalFilterParams params)
{
    roomGain = newRoomGain;
    // Only 70 voices exist, whatever the caller asks for.
    numReflections = count < 0 ? 0 : (count > kNumVoices ? kNumVoices : count);
    // The room gain and the count have been taken by now; the voices keep their earlier settings.
    if (!points)
        return -3;

    // Without the listener, image positions are taken as already relative to the head, so a zero
    // origin and the identity rotation leave them unchanged.
    ZvVector const origin = useListener ? listenerPosition : ZvVector { 0.0f, 0.0f, 0.0f };
    ZvQuat const rotation = useListener ? listenerRotation : ZvQuat { 0.0f, 0.0f, 0.0f, 1.0f };
    for (int i = 0; i < numReflections; ++i) {
        ReflectionInfo const& r = points[i];
        // In the listener's frame azimuth is 0 along +z and 90 along +x. An offset of (1, 0, 1)
        // gives azimuth 45, elevation 0, distance 1.414 and a delay of 4.16 ms.
        ZvVector const v = rotateInverse(rotation, r.imagePosition - origin);
        float const azimuth = std::atan2(v.x, v.z) * kRadToDeg;
        float const elevation = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * kRadToDeg;
        float const distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);

        spats->delays[i]->setDelayInMs(distance * kMsPerUnit);
        spats->panners[i]->setAziEle(azimuth, elevation);
        spats->attenuators[i]->calculateDistanceRolloff(distance);
        // Stored apart from the distance gain, because renderIfAudible multiplies it by the
        // block's common gain before handing it to the attenuator.
        spats->voiceGains[i] = r.reflectionLevel * reflectionLevel;
        spats->hfCuts[i] = r.hfCutLevel * hfCut;

        // The directivity is judged where the sound leaves the source for the wall.
        DirectionalFilterParams voiceParams = params;
        voiceParams.toListener = r.sourceToReflectionPoint;
        spats->directionalFilters[i]->setFilterParams(voiceParams);
    }
    return 0;
}

void Er::setRolloffParams(RolloffParams params)
{
    // Owners push the same settings every block: only a change is applied.
    if (params.minDistance == rolloff.minDistance && params.maxDistance == rolloff.maxDistance
        && params.rolloffFactor == rolloff.rolloffFactor && params.muteBeyondMax == rolloff.muteBeyondMax)
        return;
    rolloff = params;
    // The attenuators only store the limits here; their distance gains follow when setImagePoints
    // next calls calculateDistanceRolloff.
    for (int i = 0; i < kNumVoices; ++i)
        spats->attenuators[i]->setRolloffParams(params);
}

// The channel count, buffers and panners are chosen by type in the constructor, so a later change
// is refused with -1.
int Er::setPannerType(PannerType) { return -1; }

// Moves the on/off gain by one block within 0..1. With a ramp length of 1920, blocks of 480 take
// it through 0.25, 0.5 and 0.75 to 1. active turns false only once the gain is back at 0, so after
// switching off the fading blocks are still rendered.
void Er::updateStateGainRamp(bool on, int numFrames)
{
    stateRampPosition += on ? numFrames : -numFrames;
    if (stateRampPosition > stateRampLength)
        stateRampPosition = stateRampLength;
    if (stateRampPosition < 0)
        stateRampPosition = 0;
    stateGain = static_cast<float>(stateRampPosition) * stateRampStep;
    active = stateGain > 0.0f;
}

int Er::process(AudioBufferList& out, int numFrames, bool on)
{
    if (!renderIfAudible(out, numFrames, on)) {
        for (int c = 0; c < out.numChannels; ++c)
            clear(out.channels[c], out.numFrames);
        clear(upsampleBuffer->channels[0], upsampleBuffer->numFrames);
    }
    return 0;
}

bool Er::renderIfAudible(AudioBufferList& out, int numFrames, bool on)
{
    // Has to come first: the gain and the test below use the new stateGain and active.
    updateStateGainRamp(on, numFrames);
    processingBlockSize = halfRate ? numFrames / 2 : numFrames;

    float const g = gain * (compensateRolloff ? compensateRolloffGain : 1.0f) * stateGain * roomGain;
    // The negated test makes a NaN gain count as silent too. The voices are then skipped
    // altogether, so their delays and filters don't advance.
    if (!(g > 0.0f) || !active)
        return false;

    // The voices add into out, so it has to start from zero.
    for (int c = 0; c < out.numChannels; ++c)
        clear(out.channels[c], out.numFrames);
    clear(upsampleBuffer->channels[0], upsampleBuffer->numFrames);

    int const b = processingBlockSize;
    float const glide = b > 0 ? 1.0f / static_cast<float>(b) : 1.0f;
    bool const ambisonic = pannerType == PannerType::Ambisonic;
    // Eight voices at a time: each through its tap and gain into its own
    // buffer, the eight high-frequency cuts side by side, then each through
    // its directivity and panner into the sum.
    for (int first = 0; first < numReflections; first += DSP::kLowpassGroupSize) {
        // With 70 reflections the ninth group holds the remaining 6.
        int const count = std::min(DSP::kLowpassGroupSize, numReflections - first);
        DSP::Lowpass1* filters[DSP::kLowpassGroupSize];
        float* buffers[DSP::kLowpassGroupSize];
        float cuts[DSP::kLowpassGroupSize];
        for (int j = 0; j < count; ++j) {
            int const i = first + j;
            float* voice = voiceBuffers->channels[j];
            spats->delays[i]->process(voice, b);
            DistanceAttenuation& attenuator = *spats->attenuators[i];
            // The on/off, room and master gains go in here as well, so the attenuator's ramp
            // smooths their steps between blocks.
            attenuator.setGain(spats->voiceGains[i] * g);
            attenuator.process(voice, voice, b);
            filters[j] = spats->lowpasses[i].get();
            buffers[j] = voice;
            cuts[j] = spats->hfCuts[i];
        }
        DSP::processLowpassGroup(filters, buffers, count, b, glide, cuts);
        for (int j = 0; j < count; ++j) {
            int const i = first + j;
            // While this is off, new settings stay marked inside the filter and are worked out on
            // the first block after it is turned on again.
            if (directionalFilterOn)
                spats->directionalFilters[i]->process(buffers[j], buffers[j], b);
            if (ambisonic) {
                // The cast relies on createPanner giving an AmbiPanner for the ambisonic type.
                // This call sums into out itself, so voiceOutput isn't needed.
                static_cast<AmbiPanner&>(*spats->panners[i]).processAndSumAmbiEncoder(*voiceBuffers, out, b, j);
                continue;
            }
            spats->panners[i]->process(*voiceBuffers, *voiceOutput, b, j);
            for (int c = 0; c < numChannels; ++c)
                out.dsp.add(out.channels[c], voiceOutput->channels[c], out.channels[c], static_cast<unsigned long>(b));
        }
    }

    // Done on the finished sum, so the cost grows with the output channels and not with the
    // voices.
    if (halfRate)
        upsampleToFullRate(out, numFrames, b);
    return true;
}

void Er::upsampleToFullRate(AudioBufferList& out, int numFrames, int halfFrames)
{
    float* up = upsampleBuffer->channels[0];
    for (int c = 0; c < numChannels; ++c) {
        // A separate buffer is needed because out's channel is both the half-length source and the
        // full-length result. It is cleared for each channel so that nothing of the previous one
        // is left in it.
        clear(up, numFrames);
        DSP::ieve(up, out.channels[c], halfFrames, 2, 0);
        upsamplers[c]->process(up, up, numFrames, upsampleFirCoeffs_);
        std::memcpy(out.channels[c], up, sizeof(float) * static_cast<size_t>(numFrames));
    }
}

} // namespace ZEV
