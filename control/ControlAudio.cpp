/*
 * Turns an ambisonic host block into a binaural pair while keeping a shared room model and a
 * loudness table up to date. coreUpdated() brings the room model and the block length, prepare()
 * then builds the DSP objects for that length, and process() takes a block through room, rotation,
 * focus, loudness, transformation and decoding. coreUpdated() has to come first, because prepare()
 * builds nothing while the stored length is 0. All three take the same lock word, and builtFrames,
 * with its atomic twin capacity, tells a block whether the objects can hold it.
 */
#include "control/ControlAudio.h"

#include "framework/companion/BinauralRateNotice.h"

#include "engine/core/Zv_SpeakerConfiguration.h"
#include "engine/spatial/ZEV_Core.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace ZEV {
namespace Audio {
namespace {

// Attempts at reading the orientation before a block keeps the last one.
constexpr int kOrientationReadTries = 4;
// Bounds the array of channel pointers in process(). Third order needs exactly 16, and a larger
// format would be refused there.
constexpr int kMaxAmbiChannels = 16;

} // namespace

RoomProperties makeRoomProperties(RoomSettings const& room)
{
    RoomProperties properties;
    properties.hfCutLevel = room.hf;
    // Decibels become a linear amplitude gain: 0 dB gives 1.0, -6 dB about 0.501 and +6 dB about
    // 1.995.
    properties.reflectionLevel = static_cast<float>(std::pow(10.0, double(room.ampDb) / 20.0));
    properties.levelSurface0 = 1.0f;
    properties.levelSurface5 = 1.0f;
    properties.levelSurface3 = 1.0f;
    properties.levelSurface2 = 1.0f;
    properties.levelSurface1 = 1.0f;
    properties.levelSurface4 = 1.0f;
    properties.detectionDistance = 10.0f;
    properties.occlusionLevel = kRoomOcclusionLevel;
    return properties;
}

float smoothLoudness(float published, float measured)
{
    // Tested first because a less-than comparison with NaN is false, so the next test would return
    // the NaN and publish it.
    if (std::isnan(measured))
        return 0.0f;
    // Written as a negated less-than so that a NaN already published is replaced by the next valid
    // measurement.
    if (!(measured < published))
        return measured;
    // A fall covers 2.5 percent of the gap: from 0.5 towards 0.1 the next value is 0.49. A step
    // under 0.0001 is dropped, which happens once the gap is below about 0.004, so 0.5 stays when
    // 0.497 is measured.
    float const smoothed = static_cast<float>(0.975 * double(published) + 0.025 * double(measured));
    return std::fabs(double(smoothed) - double(published)) < 1e-4 ? published : smoothed;
}

ControlAudio::Order orderForInputs(int totalInputs)
{
    // Ambisonic order n needs (n + 1) squared channels, hence 16 and 9. The larger test comes
    // first; 10 to 15 inputs still give second order, and 8 or fewer give none.
    if (totalInputs >= 16)
        return ControlAudio::Order::Third;
    if (totalInputs >= 9)
        return ControlAudio::Order::Second;
    return ControlAudio::Order::None;
}

ControlAudio::ControlAudio(PluginShellClient& shellClient) : shell(shellClient), listenerQuat(ZvQuat {}) {}

ControlAudio::~ControlAudio() = default;

void ControlAudio::coreUpdated(PluginShellClient::Data&& data, RoomSettings const& room)
{
    // Held to the end of the method, so no block that was granted the word sees the model being
    // replaced or the room half configured.
    const ProcessUpdateLock::ReconfigurationHold hold(processUpdateLock);
    // Stored under the word: a block checks its length against the objects
    // built for the old size, never against this one.
    blockSize.store(data.bufferSize, std::memory_order_relaxed);
    // A null model is accepted: updateRoom() then does nothing and process() leaves its blocks
    // untouched until a later callback brings one.
    physics = std::move(data.physics);
    if (physics != nullptr)
        (void)physics->addRoom(kGlobalRoomId);
    updateRoom(room);
}

// The result names the format the layout allows, not success: when the renderer or the
// transformation cannot be built, the same value comes back and capacity stays 0.
ControlAudio::Prepared ControlAudio::prepare(Preparation const& preparation, FocusSettings const& focus)
{
    const ProcessUpdateLock::ReconfigurationHold hold(processUpdateLock);
    // No shell callback changes it while the word is held.
    int const frames = blockSize.load(std::memory_order_relaxed);
    // builtFrames is part of the test, so after a failed build, which leaves it at 0, the same
    // preparation with a positive length tries again. The length is the shell's;
    // preparation.maximumBlockSize is not consulted.
    if (preparation.totalInputs == lastNumInputs && preparation.totalOutputs == lastNumOutputs
        && preparation.sampleRate == sampleRate && frames == builtFrames)
        return Prepared::Unchanged;
    lastNumInputs = preparation.totalInputs;
    lastNumOutputs = preparation.totalOutputs;
    sampleRate = preparation.sampleRate;

    if (preparation.order == Order::None)
        return Prepared::NoFormat;
    bool const third = preparation.order == Order::Third;
    AmbisonicsFormat const format = third ? AmbisonicsFormat::AmbiX3rd : AmbisonicsFormat::AmbiX2nd;
    Prepared const result = third ? Prepared::ThirdOrder : Prepared::SecondOrder;
    decodeThirdOrder.store(third, std::memory_order_relaxed);
    decodeSecondOrder = true;
    int const channels = third ? 16 : 9;
    numAmbiChannels.store(channels, std::memory_order_relaxed);

    // The old objects go first: no block may use objects of another size.
    capacity.store(0, std::memory_order_relaxed);
    // Stays 0 through the early returns below, so process() turns away blocks with samples even if
    // only some of the objects were replaced.
    builtFrames = 0;
    if (frames <= 0)
        return result;
    float const rate = static_cast<float>(sampleRate);
    CoreError error = CoreError::UnknownError;
    // The renderer gets the rate that binauralRendererRate() picks, while the transformation works
    // at the host rate.
    binauralRenderer = CreateAmbiBinauralRendererUptr(error, binauralRendererRate(sampleRate), frames, format);
    if (error != CoreError::Success)
        return result;
    transformation = CreateAmbiTransformationUPtr(error, format, format, rate, frames);
    if (error != CoreError::Success)
        return result;
    ambiBuffer = std::make_unique<AudioBufferList>(frames, channels);
    binauralBuffer = std::make_unique<AudioBufferList>(frames, 2);
    builtFrames = frames;
    capacity.store(frames, std::memory_order_relaxed);
    updateFocus(focus);

    // Built for the frames the block objects hold, which every block that
    // gets through is at most.
    analysis = CreateAmbiAnalysisUPtr(error, static_cast<int>(preparation.sampleRate), frames, format,
                                      SpeakerConfiguration::Icosahedron42);
    if (error != CoreError::Success || analysis == nullptr) {
        // Loudness is optional: without an analysis publishLoudness() returns early and decoding
        // goes on, since capacity is already set.
        analysis.reset();
        return result;
    }
    analysis->setAnalysisType(AnalysisType::Rms);
    numVertices = analysis->getNumVertices();
    publishDirections();
    return result;
}

void ControlAudio::publishDirections()
{
    constexpr float kPi = 3.1415927f;
    if (static_cast<int>(rmsValues.size()) < numVertices)
        rmsValues.resize(static_cast<size_t>(numVertices), 0.0f);
    // Directions are published once per processor: a later preparation
    // builds the same vertices.
    for (; publishedDirections < numVertices; ++publishedDirections) {
        ZvVector const v = analysis->getVertexCoords(publishedDirections);
        Aed direction;
        // Azimuth runs from +z towards +x and elevation from the horizontal plane towards +y: (1,
        // 0, 0) gives azimuth 90 and elevation 0, (0, 1, 0) gives elevation 90.
        direction.azimuth = std::atan2(v.x, v.z) * 180.0f / kPi;
        direction.elevation = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * 180.0f / kPi;
        direction.distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        shell.setRMSPosition(publishedDirections, direction);
    }
}

void ControlAudio::updateRoom(RoomSettings const& room)
{
    if (physics == nullptr)
        return;
    (void)physics->setRoomProperties(kGlobalRoomId, makeRoomProperties(room));
    (void)physics->setRoomCentre(kGlobalRoomId, ZvVector { 0.0f, 0.0f, 0.0f }, ZvVector { 0.0f, 0.0f, 1.0f },
                                 ZvVector { 0.0f, 1.0f, 0.0f }, ZvVector { room.width, room.height, room.length });
}

// Negating w alone gives the conjugate up to sign, and a quaternion and its negative are the same
// rotation, so for a unit quaternion the result is the inverse.
void ControlAudio::updateRotation()
{
    if (transformation == nullptr)
        return;
    ZvQuat latest;
    if (listenerQuat.tryLoad(latest, kOrientationReadTries))
        appliedQuat = latest;
    // The field turns by the inverse of the listener orientation.
    transformation->setRotation(ZvQuat { appliedQuat.x, appliedQuat.y, appliedQuat.z, -appliedQuat.w }, true);
}

void ControlAudio::updateFocus(FocusSettings const& focus)
{
    if (transformation == nullptr)
        return;
    // Switching the focus off has to be sent as well, as zeros; skipping the call would leave the
    // last focus in the transformation.
    if (focus.enabled)
        transformation->setFocusAziEle(focus.azimuth, focus.elevation, focus.levelDb, focus.size, true);
    else
        transformation->setFocusAziEle(0.0f, 0.0f, 0.0f, 0.0f, true);
}

void ControlAudio::process(float* const* channels, int numChannels, int numSamples, BlockSettings const& settings)
{
    // Until a build succeeds capacity is 0, so a block with samples leaves here without competing
    // for the word.
    if (numSamples < 0 || numSamples > capacity.load(std::memory_order_relaxed))
        return;
    const ProcessUpdateLock::AudioHold hold(processUpdateLock);
    if (!hold.isGranted())
        return;
    // Asked again under the word: a preparation in between may have
    // rebuilt the objects for fewer frames.
    int const ambiChannels = numAmbiChannels.load(std::memory_order_relaxed);
    if (numSamples > builtFrames || transformation == nullptr || binauralRenderer == nullptr || physics == nullptr
        || numChannels < ambiChannels || ambiChannels > kMaxAmbiChannels)
        return;

    // The room model keeps following the settings with decoding off; the return below skips only
    // loudness and decoding and leaves the host's channels as they came.
    updateRoom(settings.room);
    updateRotation();
    updateFocus(settings.focus);
    physics->update();
    if (!settings.decodeBinaural)
        return;

    // Must come before the clearing below, which wipes the field that the analysis reads.
    publishLoudness(numSamples);

    for (int c = 0; c < ambiBuffer->numChannels; ++c)
        std::memset(ambiBuffer->channels[c], 0, sizeof(float) * static_cast<size_t>(ambiBuffer->numFrames));
    // Holds channel pointers, not samples. The check above keeps ambiChannels within the array.
    std::array<float*, kMaxAmbiChannels> input {};
    std::copy(channels, channels + ambiChannels, input.begin());
    const AudioBufferList hostField(input.data(), numSamples, ambiChannels);
    transformation->process(*ambiBuffer, hostField, numSamples);

    chooseDecodeOrder(settings.rendererOrder);
    (void)binauralRenderer->process(*ambiBuffer, *binauralBuffer, numSamples);

    // The output is written only after the transformation has read the input, since both use the
    // host's channels. Channels from 2 on are silenced so that no ambisonic signal stays beside
    // the binaural pair.
    auto const bytes = sizeof(float) * static_cast<size_t>(numSamples);
    std::memcpy(channels[0], binauralBuffer->channels[0], bytes);
    std::memcpy(channels[1], binauralBuffer->channels[1], bytes);
    for (int c = 2; c < numChannels; ++c)
        std::memset(channels[c], 0, bytes);
}

void ControlAudio::publishLoudness(int numSamples)
{
    if (analysis == nullptr)
        return;
    // The buffer still holds the previous block's rotated field.
    (void)analysis->process(*ambiBuffer, numSamples);
    analysis->getVertexPowerValues(rmsValues.data());
    for (int i = 0; i < numVertices; ++i) {
        float const measured = i < static_cast<int>(rmsValues.size()) ? rmsValues[static_cast<size_t>(i)] : 0.0f;
        // The shell's table is also the memory of the smoothing: the value read back is the
        // starting point for the next one.
        shell.setRMS(i, smoothLoudness(shell.getRMS(i), measured));
    }
}

void ControlAudio::chooseDecodeOrder(int rendererOrder)
{
    // A 16-channel field can be decoded at either order. With 9 channels a request for 2 matches
    // neither branch, and the renderer keeps its format, as it does for values other than 1 and 2.
    if (decodeSecondOrder && rendererOrder == 1)
        (void)binauralRenderer->setAmbisonicsFormat(AmbisonicsFormat::AmbiX2nd);
    else if (decodeThirdOrder.load(std::memory_order_relaxed) && rendererOrder == 2)
        (void)binauralRenderer->setAmbisonicsFormat(AmbisonicsFormat::AmbiX3rd);
}

} // namespace Audio
} // namespace ZEV
