/*
 * Turns a multichannel loudspeaker feed into headphone stereo by treating each input channel as a
 * virtual speaker around the head. Construction checks the arguments, then gives each speaker its
 * own panner and distance attenuation. A head position update becomes one direction and one
 * distance per speaker, handed to those two objects. Each audio block then passes through
 * attenuation, panner and summing speaker by speaker, and a correction filter per ear finishes the
 * sum.
 */
#include "engine/spatial/Zv_SpeakerArrayImpl.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_MakeUnique.h"
#include "engine/spatial/Zv_PannerFactory.h"

namespace ZEV {

SpeakerArray::~SpeakerArray() = default;

// Symmetric about the centre tap, which gives the linear phase, so a changed tap needs the same
// change in its mirror. At 0 Hz the gain is the plain sum: 0.97562 minus 0.12492 for the other 30
// taps gives 0.8507.
float const SpeakerArrayImpl::kFirCorrectionCoeffs[ZEV_NUM_CORRECTION_FIR_COEFS] = {
    -2.0572e-06f, -5.807e-06f, -3.4426e-05f, -0.0001787f, -0.00047205f, -0.00075648f, -0.0010029f, -0.001738f,
    -0.0034532f, -0.0053443f, -0.0057618f, -0.0049373f, -0.0061631f, -0.012174f, -0.020437f, 0.97562f,
    -0.020437f, -0.012174f, -0.0061631f, -0.0049373f, -0.0057618f, -0.0053443f, -0.0034532f, -0.001738f,
    -0.0010029f, -0.00075648f, -0.00047205f, -0.0001787f, -3.4426e-05f, -5.807e-06f, -2.0572e-06f,
};

namespace {
constexpr float kRadToDeg = 180.0f / 3.1415927f;
// The speakers lie on the unit sphere; the head stays this close to the centre.
constexpr float kMaxHeadOffset = 0.8f;

// Refuses what the array cannot render before anything is allocated.
int checkedSpeakerCount(float sampleRate, int bufferSize, float worldScale, SpeakerConfiguration configuration,
    PannerType pannerType, bool halfRate)
{
    if (!std::isfinite(sampleRate) || !(sampleRate > 0.0f))
        throw SampleRateException(1, "SpeakerArrayImpl");
    if (bufferSize < 1)
        throw BufferSizeException(1, "SpeakerArrayImpl");
    if (!std::isfinite(worldScale))
        throw std::invalid_argument("SpeakerArrayImpl: world scale not finite");
    // Compared as integers so that a value cast from outside the enum is refused too.
    int const type = static_cast<int>(pannerType);
    if (type < static_cast<int>(PannerType::HrtfHq) || type > static_cast<int>(PannerType::Stereo))
        throw std::invalid_argument("SpeakerArrayImpl: panner type not binaural or stereo");
    if (halfRate)
        throw std::invalid_argument("SpeakerArrayImpl: half-rate panners need a resampling array");
    return getSpeakerCount(configuration);
}

// Every panner runs at the array's own rate; the ambisonic panner is not
// one of the array's types.
std::unique_ptr<Panner> makePanner(PannerType type, float sampleRate, int bufferSize, SharedDataImpl* sharedData,
    bool interpolate)
{
    std::unique_ptr<Panner> panner;
    if (type != PannerType::Ambisonic)
        panner = createPanner(type, sampleRate, bufferSize, sharedData, false, interpolate, AmbisonicsFormat::None);
    // Covers both the skipped ambisonic type and a factory that returns nothing, so the speakers
    // never hold a null panner.
    if (!panner)
        throw std::invalid_argument("SpeakerArrayImpl: panner type not binaural or stereo");
    return panner;
}
} // namespace

// numSpeakers is the first member declared, so its initialiser runs the checks before any buffer
// is allocated, and speakerBuffer can be sized from it. Reordering the members would break both.
SpeakerArrayImpl::SpeakerArrayImpl(float sampleRate, int bufferSize, float scale, SharedDataImpl* sharedData,
    SpeakerConfiguration configuration, PannerType pannerType, bool halfRate, bool interpolate)
    : numSpeakers(checkedSpeakerCount(sampleRate, bufferSize, scale, configuration, pannerType, halfRate))
    , worldScale(scale)
    , stereoBuffer(bufferSize, 2)
    , speakerBuffer(bufferSize, numSpeakers)
{
    configurator = ZEV::make_unique<SpeakerConfigurator>(configuration);
    speakers.resize(static_cast<size_t>(numSpeakers));
    for (Speaker& speaker : speakers) {
        speaker.panner = makePanner(pannerType, sampleRate, bufferSize, sharedData, interpolate);
        speaker.attenuation = ZEV::make_unique<DistanceAttenuation>(bufferSize);
        speaker.attenuation->setAttenuationMode(AttenMode::InverseDistance);
        speaker.attenuation->setGain(1.0f);
    }
    // Needs the configurator and the filled speaker list; it gives every panner a direction and
    // every attenuation a distance before the first block.
    updateListenerHeadPosition(ZvVector {});
    leftCorrection = ZEV::make_unique<SIMD::Fir>(ZEV_NUM_CORRECTION_FIR_COEFS);
    rightCorrection = ZEV::make_unique<SIMD::Fir>(ZEV_NUM_CORRECTION_FIR_COEFS);
}

SpeakerArrayImpl::~SpeakerArrayImpl() = default;

void SpeakerArrayImpl::processSpeakers(AudioBufferList const& in, AudioBufferList& out, int numFrames)
{
    // Clears the full length of out, so frames past numFrames, and the early return below, leave
    // silence.
    for (int c = 0; c < out.numChannels; ++c)
        std::fill_n(out.channels[c], std::max(out.numFrames, 0), 0.0f);
    // The array's own buffers hold no more than a block.
    numFrames = std::min(numFrames, stereoBuffer.numFrames);
    if (numFrames <= 0 || in.numChannels < numSpeakers || out.numChannels < 2)
        return;
    // The count is above zero here, so the conversion to unsigned cannot wrap.
    auto const n = static_cast<unsigned long>(numFrames);

    for (int s = 0; s < numSpeakers; ++s) {
        Speaker& speaker = speakers[static_cast<size_t>(s)];
        // Only the frames of this block are read back.
        std::fill_n(stereoBuffer.channels[0], numFrames, 0.0f);
        std::fill_n(stereoBuffer.channels[1], numFrames, 0.0f);
        // The result goes to channel s because the panner is told to read that same channel.
        speaker.attenuation->process(in.channels[s], speakerBuffer.channels[s], numFrames);
        speaker.panner->process(speakerBuffer, stereoBuffer, numFrames, s);
        out.dsp.add(out.channels[0], stereoBuffer.channels[0], out.channels[0], n);
        out.dsp.add(out.channels[1], stereoBuffer.channels[1], out.channels[1], n);
    }
    // Filtering is linear, so one filter per ear on the finished sum does the work of one per
    // speaker.
    leftCorrection->process(out.channels[0], out.channels[0], numFrames, kFirCorrectionCoeffs);
    rightCorrection->process(out.channels[1], out.channels[1], numFrames, kFirCorrectionCoeffs);
}

// The speaker index picks direction and gain, the channel index picks the signal. Neither is
// checked: speaker and channel must lie in 0..numSpeakers-1, and numFrames must not exceed the
// block size.
int SpeakerArrayImpl::processSpeaker(int speaker, AudioBufferList const& in, AudioBufferList& out, int numFrames,
    int channel)
{
    Speaker& one = speakers[static_cast<size_t>(speaker)];
    one.attenuation->process(in.channels[channel], speakerBuffer.channels[channel], numFrames);
    return one.panner->process(speakerBuffer, out, numFrames, channel);
}

void SpeakerArrayImpl::updateListenerHeadPosition(ZvVector position)
{
    float px = position.x * worldScale;
    float py = position.y * worldScale;
    float pz = position.z * worldScale;
    // Also catches a finite position that overflows when scaled; the speakers then keep their
    // previous directions.
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pz))
        return;
    // In double so that no finite position overflows.
    double const length = std::sqrt(double(px) * px + double(py) * py + double(pz) * pz);
    // Shortens the offset but keeps its direction: a scaled x of 1.6 gives a factor of 0.5 and
    // ends at 0.8. Every speaker thus stays 0.2 to 1.8 away, never at distance zero.
    if (length > kMaxHeadOffset) {
        // The factor may be too small for a float.
        double const shrink = kMaxHeadOffset / length;
        px = static_cast<float>(px * shrink);
        py = static_cast<float>(py * shrink);
        pz = static_cast<float>(pz * shrink);
    }

    for (int i = 0; i < numSpeakers; ++i) {
        // The speaker table has y front and z up; the head position has y up
        // and z forward.
        ZvVector const c = configurator->getSpeakerCoord(i);
        float const dx = c.x - px;
        float const dy = c.y - pz;
        float const dz = c.z - py;
        float const horizontal = std::sqrt(dx * dx + dy * dy);
        // Zero is straight ahead and positive is to the right. With the head 0.5 forward, a
        // speaker at table position (1, 0, 0) has dx 1 and dy -0.5, so it appears at about 117
        // degrees, 1.12 away.
        float const azimuth = std::atan2(dx, dy) * kRadToDeg;
        float const elevation = std::atan2(dz, horizontal) * kRadToDeg;
        float const distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        Speaker& speaker = speakers[static_cast<size_t>(i)];
        speaker.panner->setAziEle(azimuth, elevation);
        speaker.attenuation->calculateDistanceRolloff(distance);
    }
}

// The distances are compared in the array's unit-radius space; worldScale is not applied to them.
void SpeakerArrayImpl::setAttenuation(float minDistance, float maxDistance, float rolloffFactor)
{
    for (Speaker& speaker : speakers)
        speaker.attenuation->setRolloffParams(RolloffParams { minDistance, maxDistance, rolloffFactor, false });
}

void SpeakerArrayImpl::setGain(float gain)
{
    for (Speaker& speaker : speakers)
        speaker.attenuation->setGain(gain);
}

} // namespace ZEV
