#pragma once
#include <atomic>
#include <memory>

#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_CbDoppler.h"
#include "engine/core/Zv_CircularBuffer.h"
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/core/Zv_Table.h"
#include "engine/spatial/Zv_AudioListenerImpl.h"
#include "engine/spatial/Zv_DirectionalFilter.h"
#include "engine/spatial/Zv_DistanceAttenuation.h"
#include "engine/spatial/Zv_Er.h"
#include "engine/spatial/Zv_ImagePointHandOver.h"
#include "engine/spatial/Zv_Panner.h"
#include "engine/spatial/Zv_PublishedValue.h"
#include "engine/spatial/Zv_Spatialiser.h"

namespace ZEV {

class PhysicsImpl;
class SharedDataImpl;

// The engine's spatialiser (see Spatialiser). Audio and parameter calls
// belong to the owner's audio thread. The room model reads the reflection
// parameters and the position from its own thread: those are published
// atomically; its image points arrive through a lock-free hand-over that
// the audio thread applies at the start of its reflections.
class SpatialiserImpl : public Spatialiser, public AudioListenerImpl::Listener {
public:
    // Throws BufferSizeException (bufferSize below 1), SampleRateException
    // (a rate not finite and above 0), HrtfTableNotGeneratedException (an
    // HRTF panner without its table) and BadAmbisonicsFormatException for
    // outputs that cannot be rendered: an ambisonic source format without
    // encoding gains or with fewer than two channels, a room panner type
    // outside 0..4, an ambisonic room format without encoding gains or with
    // more channels than the source's output.
    SpatialiserImpl(float sampleRate, int bufferSize, SharedDataImpl* sharedData, PannerType sourcePannerType,
                    PannerType roomPannerType, AmbisonicsFormat sourceFormat, AmbisonicsFormat roomFormat);
    // Leaves the room model it is still registered with: a forgotten
    // removeSpatialiser cannot leave the room model a dangling pointer.
    ~SpatialiserImpl() override;
    SpatialiserImpl(SpatialiserImpl const&) = delete;
    SpatialiserImpl& operator=(SpatialiserImpl const&) = delete;

    // -2 also for numInputChannels outside 1 .. in's channels, a channel that
    // is neither 100 nor an input channel, and blocks longer than the
    // buffer size or the lists.
    int preProcessing(AudioBufferList const& in, AudioBufferList& out, int numInputChannels, int numFrames,
                      Channel channel) override;
    int processSpatialisation(AudioBufferList& in, AudioBufferList& out, int numFrames) override;
    // -2 also for numInputChannels other than 1 or 2, more frames than the
    // buffer size and a channel preProcessing refuses (out is then untouched).
    int processInterleaved(float const* in, float* out, int numInputChannels, int numSamples,
                           Channel channel) override;
    int processAndSum(float const* in, float* out, int numFrames) override;
    void setRolloffParams(float minDistance, float maxDistance, float rolloffFactor, bool muteBeyondMax) override;
    void toggleReflections(bool on) override;
    bool areReflectionsOn() const override { return reflectionsOn.load(std::memory_order_relaxed); }
    ZvVector getPosition() const override { return publishedPosition.load(); }
    void toggleDoppler(bool on) override { dopplerOn = on; }
    void setSourcePannerType(PannerType type) override { sourcePannerType = type; }
    void setRoomPannerType(PannerType type) override { roomPannerType = type; }
    void setUseGlobalSourcePanner(bool use) override { useGlobalSourcePanner = use; }
    void setUseGlobalRoomPanner(bool use) override { useGlobalRoomPanner = use; }
    void setUseGlobalReflectionOrder(bool use) override { useGlobalReflectionOrder = use; }
    bool getUseGlobalReflectionOrder() override { return useGlobalReflectionOrder; }
    void setSourceAttenuationMode(AttenMode mode) override;
    void updatePosition(ZvVector newPosition) override;
    void forceUpdateListenerPosition(ZvVector p) override { onListenerPositionChange(p); }
    void forceUpdateListenerRotation(ZvQuat q) override { onListenerRotationChange(q); }
    void forceUpdateWorldScaleChange(float s) override { onWorldScaleChange(s); }
    void updatePosition(float azimuth, float elevation, float distance) override;
    Aed getPositionAed() override { return { azimuth, elevation, distance }; }
    void setCustomRolloffGain(float gain) override { distanceAttenuation.setCustomRolloffGain(gain); }
    void setGain(float gain) override;
    void setDopplerIntensity(float intensity) override { doppler->setDopplerLevel(intensity); }
    float getDistanceAttenuation() override { return distanceAttenuation.getDistanceGain(); }
    int getNumOutputChannels() override { return numOutputChannels; }
    // Clamped to 0..70, the voices the early reflections have.
    void setMaxNumReflections(int maxNum) override;
    int getMaxNumReflections() override { return maxNumReflections.load(std::memory_order_relaxed); }
    void setReflectionOrder(int order) override;
    int getReflectionOrder() override { return reflectionOrder.load(std::memory_order_relaxed); }
    void setSpread(float spread) override { getActivePanner()->setSpread(spread); }
    void setReflectionLevel(float level) override;
    float getReflectionLevel() override { return reflectionLevel.load(std::memory_order_relaxed); }
    void setReflectionLeveldB(float dB) override;
    float getReflectionLeveldB() override;
    void setHfReflectionCut(float cut) override;
    float getHfReflectionCut() override { return hfReflectionCut.load(std::memory_order_relaxed); }
    void setDirectionalFilterParams(float yaw, float pitch, float level, float coneAngle) override;
    void setDirectionalFilterParams(ZvQuat orientation, float level, float coneAngle) override;
    // Any thread: the last complete set, never a torn one.
    DirectionalFilterParams getDirectionalParams() const override { return publishedDirectionalParams.load(); }
    void toggleDirectionalFilter(bool on) override;

    void onListenerPositionChange(ZvVector p) override;
    void onListenerRotationChange(ZvQuat q) override;
    void onWorldScaleChange(float s) override;
    void onGlobalSourcePannerChange(PannerType t) override { globalSourcePannerType = t; }
    void onGlobalRoomPannerChange(PannerType t) override { globalRoomPannerType = t; }

    // Called by the room model from its own thread: publishes a set that the
    // audio thread takes at its next block. The count is clamped to
    // 0..maxNumReflections. 0, or -3 for a null array.
    int setImagePoints(ReflectionInfo const* points, int count, float roomGain);

    // Room assignment, read and written by the room model.
    bool isAutoDetectOn() const { return autoDetectRoom.load(std::memory_order_relaxed); }
    void toggleAutoDetectRoom(bool on) { autoDetectRoom.store(on, std::memory_order_relaxed); }
    int getAssignedRoomId() const { return assignedRoomId.load(std::memory_order_relaxed); }
    void assignRoom(int id);
    void assignDetectedRoom(int id) { autoDetectedRoomId.store(id, std::memory_order_relaxed); }
    int getAutoDetectRoomId() const { return autoDetectedRoomId.load(std::memory_order_relaxed); }

    Panner* getActivePanner() const;
    Panner* getInactivePanner() const;
    void setAziEleDist(float azimuth, float elevation, float distance);
    // Apply the requested types at once: 0, or -7 for a change to or from
    // type 4 or to an HRTF type whose table the shared data lacks; the room
    // variant returns the early reflections' answer (-1) for a change.
    int updateSourcePannerType();
    int updateRoomPannerType();

    void toggleReverb(bool on) { reverbOn = on; }
    void setReverbLevel(float level) { reverbLevel = level; }
    float getReverbLevel() const { return reverbOn ? reverbLevel : 0.0f; }

    // Moves the panner's fade; a panner that is not running leaves out as it is.
    int processPanner(Panner* panner, AudioBufferList const& in, AudioBufferList& out, int numFrames,
                      int numChannels);
    void switchActivePanner();
    std::unique_ptr<Panner> createPannerBasedOnProperties() const;
    // Whether a panner of this type can be built on the shared data.
    bool canBuildPanner(PannerType type) const;

    float sampleRate;
    int bufferSize;
    int numOutputChannels = 2;
    std::atomic<int> maxNumReflections { 70 };
    std::atomic<int> reflectionOrder { 1 };
    int numImagePoints = 0;
    std::atomic<int> autoDetectedRoomId { 0 };
    std::atomic<int> assignedRoomId { 0 };
    std::atomic<float> reflectionLevel { 1.0f };
    std::atomic<float> hfReflectionCut { 1.0f };
    float reverbLevel = 0.0f;
    float inverseSpeedOfSound = 1.0f / 340.0f;
    float worldScale = 1.0f;
    float inverseWorldScale = 1.0f;
    std::atomic<bool> reflectionsOn { true };
    bool dopplerOn = true;
    std::atomic<bool> autoDetectRoom { true };
    bool useGlobalSourcePanner = false;
    bool useGlobalRoomPanner = false;
    bool useGlobalReflectionOrder = false;
    bool reflectionsUseListener = true;
    bool reverbOn = false;
    bool rolloffActive = true;
    std::atomic<bool> pannerSwitchPending { false };
    RolloffParams sourceRolloff { 1.0f, 1000.0f, 1.0f, false };
    RolloffParams reflectionRolloff { 1.0f, 1000.0f, 1.0f, false };
    AmbisonicsFormat sourceFormat;
    AmbisonicsFormat roomFormat;
    PannerType sourcePannerType, activeSourcePannerType, globalSourcePannerType;
    PannerType roomPannerType, activeRoomPannerType, globalRoomPannerType;
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float distance = 1.0f;
    ZvVector position { 0.0f, 0.0f, 1.0f };
    PublishedValue<ZvVector> publishedPosition { ZvVector { 0.0f, 0.0f, 1.0f } };
    ZvVector listenerPosition { 0.0f, 0.0f, 0.0f };
    ZvQuat listenerRotation { 0.0f, 0.0f, 0.0f, 1.0f };
    SharedDataImpl* sharedData; // not owned
    DistanceAttenuation distanceAttenuation;
    std::unique_ptr<DSP::Table> fadeTable;
    std::unique_ptr<DSP::CircularBuffer> delayLine;
    std::unique_ptr<DSP::CbDoppler> doppler;
    std::unique_ptr<Er> earlyReflections;
    DirectionalFilter directionalFilter;
    DirectionalFilterParams directionalParams;
    PublishedValue<DirectionalFilterParams> publishedDirectionalParams { directionalParams };
    bool directionalFilterOn = false;
    std::unique_ptr<AudioBufferList> monoBuffer;
    std::unique_ptr<AudioBufferList> pannerOutputA, pannerOutputB;
    std::unique_ptr<AudioBufferList> inputBuffer;
    std::unique_ptr<AudioBufferList> workBuffer;
    std::unique_ptr<FloatBuffer> interleavedScratch;
    std::unique_ptr<Panner> pannerA, pannerB;
    ImagePointHandOver imagePoints;
    // Set and cleared by the room model under its mutex.
    std::atomic<PhysicsImpl*> registeredPhysics { nullptr };

private:
    void applyNewestImagePoints();
    bool isSourcePannerChangeAllowed(PannerType from, PannerType to) const;
};

} // namespace ZEV
