/*
 * Renders one source block by block. preProcessing reduces the input to mono, applies pending
 * panner changes, writes the delay line and applies Doppler, gain and directivity;
 * processSpatialisation then pans the result through two crossfading panners and adds the
 * reflections. That order matters, because the reflections are built on the delay line that
 * preProcessing fills. processInterleaved chains the two steps, and processAndSum adds into a mix,
 * with a shorter path for ambisonic sources. The room search hands its image points in through
 * setImagePoints, and the next rendered block takes them up.
 */
#include "engine/spatial/Zv_SpatialiserImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_MakeUnique.h"
#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_AmbiPanner.h"
#include "engine/spatial/Zv_EncodeKernels.h"
#include "engine/spatial/Zv_PannerFactory.h"
#include "engine/spatial/Zv_PhysicsImpl.h"
#include "engine/spatial/Zv_SharedDataImpl.h"

namespace ZEV {

Spatialiser::~Spatialiser() = default;

// The listener side of a spatialiser, for the audio listener's broadcasts.
AudioListenerImpl::Listener* listenerSideOf(Spatialiser* spatialiser)
{
    // No run-time check backs the downcast: the pointer has to refer to a SpatialiserImpl. The
    // conversion to the listener base may change the address.
    return static_cast<SpatialiserImpl*>(spatialiser);
}

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kRadToDeg = 180.0f / kPi;
constexpr float kDegToRad = 0.0174532924f;
// This is 10^(-3/20), a drop of 3 dB, and not quite 1/sqrt(2), which is 0.7071.
constexpr float kMinusThreeDb = 0.707946f;
constexpr float kDelayLineMs = 500.0f;
constexpr int kFadeTableSize = 1024;

// Formats the ambisonic panner has encoding gains for.
bool hasEncodingGains(AmbisonicsFormat format)
{
    int const f = static_cast<int>(format);
    return f == 0 || f == 1 || (f >= 4 && f <= 11);
}

bool isRoomPannerType(PannerType type)
{
    int const t = static_cast<int>(type);
    return t >= 0 && t <= 4;
}

void clear(float* p, int n)
{
    // A negative count would turn into a huge size_t.
    if (n > 0)
        std::memset(p, 0, sizeof(float) * static_cast<size_t>(n));
}

// A NaN passes through, since both comparisons with it are false.
float clampFloat(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Refuses outputs the spatialiser cannot render: they would otherwise play
// silence or write past the output lists while reporting success.
void checkFormats(PannerType sourceType, PannerType roomType, AmbisonicsFormat sourceFormat,
                  AmbisonicsFormat roomFormat)
{
    int const outputChannels = sourceType == PannerType::Ambisonic ? AMBI::getNumChannels(sourceFormat) : 2;
    if (sourceType == PannerType::Ambisonic && !hasEncodingGains(sourceFormat))
        throw BadAmbisonicsFormatException(52, "SpatialiserImpl");
    if (!isRoomPannerType(roomType))
        throw BadAmbisonicsFormatException(57, "SpatialiserImpl");
    // The reflections render into a block with the source's channel count, so an ambisonic room
    // format may have fewer channels than the output but not more; beside a two-channel source, a
    // room format of four channels is refused.
    if (roomType == PannerType::Ambisonic
        && (!hasEncodingGains(roomFormat) || AMBI::getNumChannels(roomFormat) > outputChannels))
        throw BadAmbisonicsFormatException(62, "SpatialiserImpl");
}
} // namespace

SpatialiserImpl::SpatialiserImpl(float rate, int blockSize, SharedDataImpl* shared, PannerType sourceType,
                                 PannerType roomType, AmbisonicsFormat sourceFormatIn, AmbisonicsFormat roomFormatIn)
    : sampleRate(rate)
    , bufferSize(blockSize)
    , sourceFormat(sourceFormatIn)
    , roomFormat(roomFormatIn)
    , sourcePannerType(sourceType)
    , activeSourcePannerType(sourceType)
    , globalSourcePannerType(sourceType)
    , roomPannerType(roomType)
    , activeRoomPannerType(roomType)
    , globalRoomPannerType(roomType)
    , sharedData(shared)
    , distanceAttenuation(blockSize)
    , directionalFilter(rate)
{
    // The delay line and the Doppler reader refuse rates not above 0; an
    // infinite one would pass them.
    if (!(std::isfinite(rate) && rate > 0.0f))
        throw SampleRateException(47, "SpatialiserImpl");
    // Runs before the channel count sizes any block, so a refused format leaves the constructor
    // before the panners and buffers are made.
    checkFormats(sourceType, roomType, sourceFormat, roomFormat);

    if (activeSourcePannerType == PannerType::Ambisonic) {
        numOutputChannels = AMBI::getNumChannels(sourceFormat);
        reflectionsUseListener = false;
    } else {
        numOutputChannels = 2;
        reflectionsUseListener = true;
    }

    // The order of these steps is fixed: the Doppler reader and the reflections are both built on
    // the delay line, and the reflections also receive the fade table, filled by then.
    fadeTable = ZEV::make_unique<DSP::Table>(kFadeTableSize);
    fadeTable->generateEqualPower();
    delayLine = ZEV::make_unique<DSP::CircularBuffer>(kDelayLineMs, sampleRate, bufferSize);
    doppler = ZEV::make_unique<DSP::CbDoppler>(*delayLine, sampleRate);
    earlyReflections = ZEV::make_unique<Er>(sampleRate, bufferSize, sharedData, *delayLine, *fadeTable, true,
                                            activeRoomPannerType, roomFormat);

    monoBuffer = ZEV::make_unique<AudioBufferList>(bufferSize, 1);
    pannerOutputA = ZEV::make_unique<AudioBufferList>(bufferSize, numOutputChannels);
    pannerOutputB = ZEV::make_unique<AudioBufferList>(bufferSize, numOutputChannels);
    // Two channels whatever the output has, because processInterleaved accepts at most two inputs.
    inputBuffer = ZEV::make_unique<AudioBufferList>(bufferSize, 2);
    workBuffer = ZEV::make_unique<AudioBufferList>(bufferSize, numOutputChannels);
    // Holds one whole interleaved block for processAndSum: 512 frames of two channels make 1024
    // samples.
    interleavedScratch = ZEV::make_unique<FloatBuffer>(bufferSize * numOutputChannels, 0.0f);

    pannerA = createPannerBasedOnProperties();
    pannerB = createPannerBasedOnProperties();
    // pannerA fades in from silence. pannerB stays at rest, silent: it has no
    // direction yet, and a new source should be heard only from its own.
    pannerA->toggleDspState(true);

    // The toggles come after the construction steps because toggleDirectionalFilter forwards to
    // earlyReflections, which has to exist by then.
    toggleReflections(true);
    toggleDoppler(true);
    setDopplerIntensity(0.1f);
    toggleDirectionalFilter(false);
}

SpatialiserImpl::~SpatialiserImpl()
{
    // The room manager keeps a plain pointer to each registered spatialiser, so the registration
    // has to be undone before this object goes away.
    if (PhysicsImpl* physics = registeredPhysics.load())
        physics->removeSpatialiser(*this);
}

std::unique_ptr<Panner> SpatialiserImpl::createPannerBasedOnProperties() const
{
    int const type = static_cast<int>(activeSourcePannerType);
    // Any other type builds the standard HRTF panner.
    PannerType const known = type >= 0 && type <= 4 ? activeSourcePannerType : PannerType::HrtfStandard;
    return createPanner(known, sampleRate, bufferSize, sharedData, false, true, sourceFormat);
}

bool SpatialiserImpl::canBuildPanner(PannerType type) const
{
    // The HRTF panners need their full-rate table generated, and without shared data they are
    // refused; the other three need no table. The default case asks for the standard table because
    // createPannerBasedOnProperties builds the standard panner for a type it does not know.
    switch (type) {
    case PannerType::HrtfHq:
        return sharedData && sharedData->getHqHrtf().generated;
    case PannerType::Approx:
    case PannerType::Stereo:
    case PannerType::Ambisonic:
        return true;
    default:
        return sharedData && sharedData->getStandardHrtf().generated;
    }
}

// ---- position ------------------------------------------------------------

void SpatialiserImpl::updatePosition(ZvVector p)
{
    // A NaN component always differs, so it is stored too.
    if (!(p.x == position.x && p.y == position.y && p.z == position.z)) {
        position = p;
        publishedPosition.store(p);
    }
    // Recomputed even for an unchanged position, because the listener or the world scale may have
    // changed since. With a world scale of 2, a source at (4, 0, 0) and an unrotated listener at
    // the origin, r is (2, 0, 0): azimuth 90, elevation 0, distance 2.
    ZvVector const r = position * inverseWorldScale - listenerPosition;
    ZvVector const v = rotateInverse(listenerRotation, r);
    azimuth = std::atan2(v.x, v.z) * kRadToDeg;
    elevation = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * kRadToDeg;
    distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void SpatialiserImpl::updatePosition(float azimuthDeg, float elevationDeg, float distanceIn)
{
    // Angles are clamped, not wrapped: an azimuth of 200 becomes 180, not -160. A distance of
    // zero, below zero or NaN becomes 1e-8.
    float const a = clampFloat(azimuthDeg, -180.0f, 180.0f) * kDegToRad;
    float const e = clampFloat(elevationDeg, -90.0f, 90.0f) * kDegToRad;
    float const d = distanceIn > 1e-8f ? distanceIn : 1e-8f;
    ZvVector const p { d * std::cos(e) * std::sin(a) + listenerPosition.x, d * std::sin(e) + listenerPosition.y,
                       d * std::cos(e) * std::cos(a) + listenerPosition.z };
    updatePosition(p);
}

// ---- distance and gain -----------------------------------------------------

void SpatialiserImpl::setRolloffParams(float minDistance, float maxDistance, float rolloffFactor, bool muteBeyondMax)
{
    // With a world scale of 2, limits of 1 and 20 are stored as 0.5 and 10. The reflections take
    // the same curve but are never muted beyond the maximum. Both sets are stored even while
    // rolloff is off, for setSourceAttenuationMode to apply later.
    float const minScaled = minDistance * inverseWorldScale;
    float const maxScaled = maxDistance * inverseWorldScale;
    sourceRolloff = { minScaled, maxScaled, rolloffFactor, muteBeyondMax };
    reflectionRolloff = { minScaled, maxScaled, rolloffFactor, false };
    if (rolloffActive) {
        distanceAttenuation.setRolloffParams(sourceRolloff);
        earlyReflections->setRolloffParams(reflectionRolloff);
    }
}

void SpatialiserImpl::setSourceAttenuationMode(AttenMode mode)
{
    distanceAttenuation.setAttenuationMode(mode);
    if (mode == AttenMode::None) {
        rolloffActive = false;
        // The reflections get a fixed range here; the stored rolloff sets stay untouched and
        // return with the next mode other than None.
        earlyReflections->setRolloffParams({ 1.0f, 1000.0f, 1.0f, false });
    } else {
        rolloffActive = true;
        distanceAttenuation.setRolloffParams(sourceRolloff);
        earlyReflections->setRolloffParams(reflectionRolloff);
    }
}

void SpatialiserImpl::setGain(float gain)
{
    // The reflections need the gain separately: the delay line is written before
    // distanceAttenuation processes the block, so its signal does not carry the gain.
    distanceAttenuation.setGain(gain);
    earlyReflections->setGain(gain);
}

// ---- panners ---------------------------------------------------------------

Panner* SpatialiserImpl::getActivePanner() const { return pannerA->isDspStateActive() ? pannerA.get() : pannerB.get(); }

Panner* SpatialiserImpl::getInactivePanner() const
{
    return pannerA->isDspStateActive() ? pannerB.get() : pannerA.get();
}

void SpatialiserImpl::setAziEleDist(float azimuthDeg, float elevationDeg, float distanceIn)
{
    // Holds until the next preProcessing, which sets both again from the stored distance and
    // angles.
    distanceAttenuation.calculateDistanceRolloff(distanceIn);
    getActivePanner()->setAziEle(azimuthDeg, elevationDeg);
}

bool SpatialiserImpl::isSourcePannerChangeAllowed(PannerType from, PannerType to) const
{
    // The output blocks are sized once, in the constructor, for either two channels or an
    // ambisonic format, so a source never crosses between the two.
    return from != PannerType::Ambisonic && to != PannerType::Ambisonic && canBuildPanner(to);
}

int SpatialiserImpl::updateSourcePannerType()
{
    PannerType const requested = useGlobalSourcePanner ? globalSourcePannerType : sourcePannerType;
    if (requested == activeSourcePannerType)
        return 0;
    // A refused request leaves the active type alone, and preProcessing tries it again at every
    // block.
    if (!isSourcePannerChangeAllowed(activeSourcePannerType, requested))
        return -7;
    activeSourcePannerType = requested;
    // Marks the change and builds nothing: preProcessing makes the panner through
    // switchActivePanner, in the same block when the call came from there.
    pannerSwitchPending.exchange(true);
    return 0;
}

int SpatialiserImpl::updateRoomPannerType()
{
    PannerType const requested = useGlobalRoomPanner ? globalRoomPannerType : roomPannerType;
    if (requested == activeRoomPannerType)
        return 0;
    if (requested == PannerType::Ambisonic || activeRoomPannerType == PannerType::Ambisonic)
        return -7;
    activeRoomPannerType = requested;
    // Unlike a source change, this one goes to the reflections directly, with no pending flag.
    return earlyReflections->setPannerType(requested);
}

void SpatialiserImpl::switchActivePanner()
{
    // The new panner gets its direction before it is switched on, so its fade-in starts from where
    // the source is now. It takes the slot of the inactive panner, and the old one fades out in
    // its own slot while processSpatialisation sums the two.
    std::unique_ptr<Panner> fresh = createPannerBasedOnProperties();
    fresh->setAziEle(azimuth, elevation);
    if (pannerA->isDspStateActive()) {
        pannerB = std::move(fresh);
        pannerA->toggleDspState(false);
        pannerB->toggleDspState(true);
    } else {
        pannerA = std::move(fresh);
        pannerA->toggleDspState(true);
        pannerB->toggleDspState(false);
    }
}

// ---- reflections -----------------------------------------------------------

void SpatialiserImpl::toggleReflections(bool on) { reflectionsOn.store(on, std::memory_order_relaxed); }

void SpatialiserImpl::setMaxNumReflections(int maxNum)
{
    // No more reflections than there are voices to play them. Relaxed order is enough here and in
    // the setters below, because each value is read on its own.
    maxNumReflections.store(std::max(0, std::min(maxNum, Er::kNumVoices)), std::memory_order_relaxed);
}

void SpatialiserImpl::setReflectionOrder(int order)
{
    // Capped at 3: an order of 7 is stored as 3, a smaller one as given.
    reflectionOrder.store(order < 4 ? order : 3, std::memory_order_relaxed);
}

void SpatialiserImpl::setReflectionLevel(float level)
{
    reflectionLevel.store(clampFloat(level, 0.0f, 2.0f), std::memory_order_relaxed);
}

void SpatialiserImpl::setReflectionLeveldB(float dB)
{
    // The 6 dB limit gives 1.995, just within the upper bound of 2 in setReflectionLevel; -96 dB
    // gives about 0.000016, so this way never reaches exactly 0.
    setReflectionLevel(std::pow(10.0f, clampFloat(dB, -96.0f, 6.0f) / 20.0f));
}

// A level of 0 reads back as minus infinity.
float SpatialiserImpl::getReflectionLeveldB() { return 20.0f * std::log10(getReflectionLevel()); }

void SpatialiserImpl::setHfReflectionCut(float cut)
{
    hfReflectionCut.store(clampFloat(cut, 0.0f, 1.0f), std::memory_order_relaxed);
}

int SpatialiserImpl::setImagePoints(ReflectionInfo const* points, int count, float roomGain)
{
    // Publishes the set without touching earlyReflections, which the rendering calls update. Null
    // points are published as well, with a count limited like any other, and that is how the room
    // search clears the reflections when the source leaves a detected room; the -3 merely reports
    // it.
    int const n = std::max(0, std::min(count, getMaxNumReflections()));
    imagePoints.publish(points, n, roomGain);
    return points ? 0 : -3;
}

void SpatialiserImpl::applyNewestImagePoints()
{
    // Without a new set the reflections carry on with the points they have.
    ImagePointHandOver::Set const* set = imagePoints.takeNewest();
    if (!set)
        return;
    numImagePoints = set->count;
    // Level, high-frequency cut and directivity are read at this moment and travel with the set,
    // so a change to one of them gets through here together with the next published points.
    earlyReflections->setImagePoints(set->hasPoints ? set->points : nullptr, set->count, getReflectionLevel(),
                                     getHfReflectionCut(), set->roomGain, reflectionsUseListener,
                                     directionalParams);
}

void SpatialiserImpl::assignRoom(int id)
{
    // Id 0 is ignored, so an assigned room can be replaced through this call but not cleared; 0 is
    // also what the room search reports when no room is detected.
    if (id != 0)
        assignedRoomId.store(id, std::memory_order_relaxed);
}

// ---- directivity -----------------------------------------------------------

void SpatialiserImpl::setDirectionalFilterParams(ZvQuat orientation, float level, float coneAngle)
{
    directionalParams.orientation = orientation;
    directionalParams.level = level;
    directionalParams.coneAngle = coneAngle;
    directionalParams.toListener = listenerPosition - position;
    // Forward is +z turned by the orientation, so the identity gives (0, 0, 1).
    directionalParams.forward = rotate(orientation, ZvVector { 0.0f, 0.0f, 1.0f });
    directionalFilter.setFilterParams(directionalParams);
    publishedDirectionalParams.store(directionalParams);
}

void SpatialiserImpl::setDirectionalFilterParams(float yaw, float pitch, float level, float coneAngle)
{
    // Half angles in radians for a quaternion in x, y, z, w order that pitches about x first and
    // then yaws about y. A yaw of 90 and a pitch of 0 give (0, 0.7071, 0, 0.7071), which turns +z
    // to +x.
    float const h0 = yaw * 0.017453292f * 0.5f;
    float const h1 = pitch * 0.017453292f * 0.5f;
    float const s0 = std::sin(h0), c0 = std::cos(h0), s1 = std::sin(h1), c1 = std::cos(h1);
    setDirectionalFilterParams(ZvQuat { c0 * s1, s0 * c1, -s0 * s1, c0 * c1 }, level, coneAngle);
}

void SpatialiserImpl::toggleDirectionalFilter(bool on)
{
    directionalFilterOn = on;
    directionalFilter.enableFilter(on);
    earlyReflections->setDirectionalFilterToggle(on);
}

// ---- listener events -------------------------------------------------------

void SpatialiserImpl::onListenerPositionChange(ZvVector p)
{
    // The stored azimuth, elevation and distance are not recomputed in this handler;
    // updatePosition derives them from the new listener position.
    listenerPosition = p;
    earlyReflections->setListenerPosition(p);
}

void SpatialiserImpl::onListenerRotationChange(ZvQuat q)
{
    listenerRotation = q;
    earlyReflections->setListenerRotation(q);
}

void SpatialiserImpl::onWorldScaleChange(float s)
{
    worldScale = s;
    // updatePosition and setRolloffParams multiply by the inverse, so the scale has to be
    // non-zero.
    inverseWorldScale = 1.0f / s;
}

// ---- processing ------------------------------------------------------------

int SpatialiserImpl::processInterleaved(float const* in, float* out, int numInputChannels, int numSamples,
                                        Channel channel)
{
    if (!in || !out || numInputChannels < 1 || numInputChannels > 2 || numSamples < 0)
        return -2;
    // numSamples counts all channels together: 1024 stereo samples are 512 frames, and an odd
    // sample at the end is dropped.
    int const frames = numSamples / numInputChannels;
    if (frames > bufferSize)
        return -2;
    for (int c = 0; c < numInputChannels; ++c)
        DSP::deve(inputBuffer->channels[c], in, frames, numInputChannels, c);
    // Fails only for a channel that is neither 100 nor an input channel.
    int const status = preProcessing(*inputBuffer, *workBuffer, numInputChannels, frames, channel);
    if (status != 0)
        return status;
    // One buffer can serve as input and output, because both panners write to their own blocks
    // before the output is touched.
    processSpatialisation(*workBuffer, *workBuffer, frames);
    for (int c = 0; c < numOutputChannels; ++c)
        DSP::ieve(out, workBuffer->channels[c], frames, numOutputChannels, c);
    return 0;
}

int SpatialiserImpl::processAndSum(float const* in, float* out, int numFrames)
{
    if (!in || !out || numFrames < 0 || numFrames > bufferSize)
        return -2;
    if (activeSourcePannerType != PannerType::Ambisonic) {
        // processInterleaved overwrites its output, so the block is rendered aside and then added
        // to what the mix already holds.
        float* scratch = interleavedScratch->get();
        processInterleaved(in, scratch, 1, numFrames, Channel::Left);
        monoBuffer->dsp.add(out, scratch, out, static_cast<unsigned long>(numFrames) * numOutputChannels);
        return 0;
    }
    // Ambisonic sources (whose panners never change type) add straight into
    // the mix: a panner at full level encodes into it, only a fading one and
    // audible reflections go through a planar block first.
    std::memcpy(inputBuffer->channels[0], in, sizeof(float) * static_cast<size_t>(numFrames));
    int const status = preProcessing(*inputBuffer, *workBuffer, 1, numFrames, Channel::Left);
    if (status != 0)
        return status;
    float const* mono = workBuffer->channels[0];
    AudioBufferList* outputs[2] = { pannerOutputA.get(), pannerOutputB.get() };
    Panner* panners[2] = { pannerA.get(), pannerB.get() };
    for (int k = 0; k < 2; ++k) {
        auto* panner = static_cast<AmbiPanner*>(panners[k]);
        // Comes before the running test and the gain test, as in processPanner, so that both see
        // the state for this block.
        panner->checkDspState(panner->isDspStateActive(), numFrames);
        if (!panner->isRunning())
            continue;
        if (panner->crossFader.gain == 1.0f) {
            panner->encodeAndSumInterleaved(mono, out, numOutputChannels, numFrames);
        } else {
            panner->process(*workBuffer, *outputs[k], numFrames, 0);
            panner->applyXFadeGain(*outputs[k], numOutputChannels, numFrames);
            Encode::addPlanarToInterleaved(outputs[k]->channels, out, numOutputChannels, numOutputChannels, numFrames);
        }
    }
    // By now both panners have been added to the mix, so pannerOutputB is free to carry the
    // reflections.
    applyNewestImagePoints();
    if (earlyReflections->renderIfAudible(*pannerOutputB, numFrames, areReflectionsOn()))
        Encode::addPlanarToInterleaved(pannerOutputB->channels, out, numOutputChannels, numOutputChannels, numFrames);
    return 0;
}

int SpatialiserImpl::preProcessing(AudioBufferList const& in, AudioBufferList& out, int numInputChannels,
                                   int numFrames, Channel channel)
{
    // All checks come before the delay line, the panners or the mono buffer are touched, so a
    // refused block leaves the state as it was.
    if (numInputChannels < 1 || numInputChannels > in.numChannels || out.numChannels < 2 || numFrames < 0
        || numFrames > bufferSize || numFrames > in.numFrames || numFrames > out.numFrames)
        return -2;
    for (int c = 0; c < numInputChannels; ++c)
        if (!in.channels[c])
            return -2;
    if (!out.channels[0] || !out.channels[1])
        return -2;
    int const selected = static_cast<int>(channel);
    // The channel choice counts only with more than one input; a single input is used whatever
    // channel says.
    bool const mix = numInputChannels > 1 && channel == Channel::Mix;
    if (numInputChannels > 1 && !mix && (selected < 0 || selected >= numInputChannels))
        return -2;

    // 1. input selection
    float* mono = monoBuffer->channels[0];
    auto const n = static_cast<unsigned long>(numFrames);
    if (mix) {
        monoBuffer->dsp.add(in.channels[0], in.channels[1], mono, n);
        // Two equal inputs of 0.5 sum to 1.0 and leave as 0.708.
        monoBuffer->dsp.multiplyScalar(mono, kMinusThreeDb, mono, n);
    } else {
        std::memcpy(mono, in.channels[numInputChannels > 1 ? selected : 0], sizeof(float) * n);
    }

    // 2. panner types (never across type 4)
    updateSourcePannerType();
    PannerType const requestedRoom = useGlobalRoomPanner ? globalRoomPannerType : roomPannerType;
    if (requestedRoom != activeRoomPannerType && requestedRoom != PannerType::Ambisonic
        && activeRoomPannerType != PannerType::Ambisonic) {
        activeRoomPannerType = requestedRoom;
        earlyReflections->setPannerType(requestedRoom);
    }
    // Done before the direction is set below, so that the direction goes to the panner that has
    // just become active.
    if (pannerSwitchPending.load(std::memory_order_relaxed)) {
        switchActivePanner();
        pannerSwitchPending.exchange(false);
    }

    // 3. distance, direction, delay line, Doppler, gain and directivity
    distanceAttenuation.calculateDistanceRolloff(distance);
    getActivePanner()->setAziEle(azimuth, elevation);
    // Has to precede the Doppler reader, which takes its signal from this line, and the gain and
    // directivity stages, which change mono in place.
    delayLine->write(mono, numFrames);
    // Updated even while Doppler is off, so the reader already has the current distance when it is
    // switched on.
    doppler->updateDoppler(distance, bufferSize, inverseSpeedOfSound);
    if (dopplerOn)
        doppler->process(mono, numFrames);
    distanceAttenuation.process(mono, mono, numFrames);
    directionalFilter.process(mono, mono, numFrames);

    // The processed signal goes to channel 0, where processAndSum and processSpatialisation expect
    // their mono input.
    std::memcpy(out.channels[0], mono, sizeof(float) * n);
    return 0;
}

int SpatialiserImpl::processPanner(Panner* panner, AudioBufferList const& in, AudioBufferList& out, int numFrames,
                                   int numChannels)
{
    panner->checkDspState(panner->isDspStateActive(), numFrames);
    if (!panner->isRunning())
        return 0; // out is not read

    int const status = panner->process(in, out, numFrames, 0);
    // The fade is applied after panning, to all output channels alike, so a crossfade changes the
    // level and not the direction.
    panner->applyXFadeGain(out, numChannels, numFrames);
    return status;
}

int SpatialiserImpl::processSpatialisation(AudioBufferList& in, AudioBufferList& out, int numFrames)
{
    if (in.numChannels < 1 || !in.channels[0] || out.numChannels < numOutputChannels || numFrames < 0
        || numFrames > bufferSize || numFrames > in.numFrames || numFrames > out.numFrames)
        return -2;
    for (int c = 0; c < numOutputChannels; ++c)
        if (!out.channels[c])
            return -2;

    // Both panners run before either status is looked at, so both fades advance by the same number
    // of frames even when one of them fails.
    int const statusA = processPanner(pannerA.get(), in, *pannerOutputA, numFrames, numOutputChannels);
    int const statusB = processPanner(pannerB.get(), in, *pannerOutputB, numFrames, numOutputChannels);
    if (statusA != 0)
        return statusA;
    if (statusB != 0)
        return statusB;

    // A silent panner's output is all zeros: it is neither added nor copied.
    auto const n = static_cast<unsigned long>(numFrames);
    // The same test that made processPanner skip a panner, so the old contents of a skipped block
    // are never mixed in. During a switch both run and the sum is the crossfade.
    bool const runningA = pannerA->isRunning(), runningB = pannerB->isRunning();
    for (int c = 0; c < numOutputChannels; ++c) {
        if (runningA && runningB)
            out.dsp.add(pannerOutputA->channels[c], pannerOutputB->channels[c], out.channels[c], n);
        else if (runningA || runningB)
            std::memcpy(out.channels[c], (runningA ? pannerOutputA : pannerOutputB)->channels[c], sizeof(float) * n);
        else
            clear(out.channels[c], numFrames);
    }

    // Comes after the mixing loop because the reflections reuse pannerOutputB, whose panner signal
    // is already in out by then.
    applyNewestImagePoints();
    if (earlyReflections->renderIfAudible(*pannerOutputB, numFrames, areReflectionsOn()))
        for (int c = 0; c < numOutputChannels; ++c)
            out.dsp.add(out.channels[c], pannerOutputB->channels[c], out.channels[c], n);
    return 0;
}

} // namespace ZEV
