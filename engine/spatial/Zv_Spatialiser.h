#pragma once
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"
#include "engine/spatial/Zv_AttenMode.h"
#include "engine/spatial/Zv_Channel.h"
#include "engine/spatial/Zv_DirectionalFilterParams.h"
#include "engine/spatial/Zv_PannerType.h"

namespace ZEV {

// One spatialised sound source: renders a mono signal, for the source's
// position relative to the listener, into the output format of the mix with
// distance attenuation, Doppler, directivity and the early reflections of
// the room it is in. Parameter calls take effect at the next block.
class ZEV_EXPORT Spatialiser {
public:
    virtual ~Spatialiser();

    // Status: 0, or -2 for a missing buffer or channel or a block that does
    // not fit (see SpatialiserImpl).
    virtual int preProcessing(AudioBufferList const& in, AudioBufferList& out, int numInputChannels, int numFrames,
                              Channel channel) = 0;
    virtual int processSpatialisation(AudioBufferList& in, AudioBufferList& out, int numFrames) = 0;
    virtual int processInterleaved(float const* in, float* out, int numInputChannels, int numSamples,
                                   Channel channel) = 0;
    virtual int processAndSum(float const* in, float* out, int numFrames) = 0;
    virtual void setRolloffParams(float minDistance, float maxDistance, float rolloffFactor, bool muteBeyondMax) = 0;
    virtual void toggleReflections(bool on) = 0;
    virtual bool areReflectionsOn() const = 0;
    virtual ZvVector getPosition() const = 0;
    virtual void toggleDoppler(bool on) = 0;
    virtual void setSourcePannerType(PannerType type) = 0;
    virtual void setRoomPannerType(PannerType type) = 0;
    virtual void setUseGlobalSourcePanner(bool use) = 0;
    virtual void setUseGlobalRoomPanner(bool use) = 0;
    virtual void setUseGlobalReflectionOrder(bool use) = 0;
    virtual bool getUseGlobalReflectionOrder() = 0;
    virtual void setSourceAttenuationMode(AttenMode mode) = 0;
    virtual void updatePosition(ZvVector position) = 0;
    virtual void forceUpdateListenerPosition(ZvVector position) = 0;
    virtual void forceUpdateListenerRotation(ZvQuat rotation) = 0;
    virtual void forceUpdateWorldScaleChange(float worldScale) = 0;
    virtual void updatePosition(float azimuth, float elevation, float distance) = 0;
    virtual Aed getPositionAed() = 0;
    virtual void setCustomRolloffGain(float gain) = 0;
    virtual void setGain(float gain) = 0;
    virtual void setDopplerIntensity(float intensity) = 0;
    virtual float getDistanceAttenuation() = 0;
    virtual int getNumOutputChannels() = 0;
    virtual void setMaxNumReflections(int maxNumReflections) = 0;
    virtual int getMaxNumReflections() = 0;
    virtual void setReflectionOrder(int order) = 0;
    virtual int getReflectionOrder() = 0;
    virtual void setSpread(float spread) = 0;
    virtual void setReflectionLevel(float level) = 0;
    virtual float getReflectionLevel() = 0;
    virtual void setReflectionLeveldB(float dB) = 0;
    virtual float getReflectionLeveldB() = 0;
    virtual void setHfReflectionCut(float cut) = 0;
    virtual float getHfReflectionCut() = 0;
    virtual void setDirectionalFilterParams(float yaw, float pitch, float level, float coneAngle) = 0;
    virtual void setDirectionalFilterParams(ZvQuat orientation, float level, float coneAngle) = 0;
    virtual DirectionalFilterParams getDirectionalParams() const = 0;
    virtual void toggleDirectionalFilter(bool on) = 0;
};

} // namespace ZEV
