#pragma once
#include "engine/spatial/Zv_AudioListener.h"
#include "engine/spatial/Zv_EventBroadcaster.h"
#include "engine/spatial/Zv_PannerType.h"

namespace ZEV {

class AudioListenerImpl : public AudioListener {
public:
    // What a registered object hears. Spatialisers and the physics object
    // implement it as their second base.
    class Listener {
    public:
        virtual void onListenerPositionChange(ZvVector position) = 0;
        virtual void onListenerRotationChange(ZvQuat rotation) = 0;
        virtual void onWorldScaleChange(float worldScale) {}
        virtual void onGlobalSourcePannerChange(PannerType type) {}
        virtual void onGlobalRoomPannerChange(PannerType type) {}
        virtual ~Listener() = default;
    };

    // A world scale that is not finite and positive is taken as 1.
    AudioListenerImpl(float speedOfSound, float worldScale);
    ~AudioListenerImpl() override;

    void updatePosition(ZvVector position) override;
    void updateRotation(ZvVector forward, ZvVector up) override;
    void updateRotation(ZvVector eulerDegrees) override;
    void updateRotation(ZvQuat rotation) override;
    // Ignores a scale that is not finite and positive.
    void setWorldScale(float worldScale) override;
    // Clamped to 10..6000 m/s; not broadcast.
    void setSpeedOfSound(float speedOfSound) override;
    float getInverseWorldScale() override { return inverseWorldScale; }
    float getWorldScale() override { return worldScale; }
    float getSpeedOfSound() override { return speedOfSound; }
    float getInverseSpeedOfSound() override { return inverseSpeedOfSound; }
    ZvVector getListenerPosition() override { return position; }
    ZvQuat getListenerRotation() override { return rotation; }
    ZvVector getListenerForward() override;
    ZvVector getListenerUp() override;
    int getVersionMajor() override;
    int getVersionMinor() override;
    int getVersionPatch() override;
    int getVersionDate() override;
    char const* getVersionHash() override;
    void registerSpatialiser(Spatialiser* spatialiser) override;
    void deregisterSpatialiser(Spatialiser* spatialiser) override;
    void registerPhysics(Physics* physics) override;
    void deregisterPhysics(Physics* physics) override;

    void addListener(Listener* listener) { broadcaster.addListener(listener); }
    void removeListener(Listener* listener) { broadcaster.removeListener(listener); }

    void setGlobalSourcePannerType(PannerType type);
    PannerType getGlobalSourcePannerType() const { return globalSourcePannerType; }
    void setGlobalRoomPannerType(PannerType type);
    PannerType getGlobalRoomPannerType() const { return globalRoomPannerType; }

    // Send the stored value to every listener again.
    void notifyListenerPositionUpdate();
    void notifyListenerRotationUpdate();
    void notifyWorldScaleChange();

    float worldScale;
    float inverseWorldScale;
    float speedOfSound;
    float inverseSpeedOfSound;
    ZvVector position;
    ZvQuat rotation;
    PannerType globalSourcePannerType;
    PannerType globalRoomPannerType;
    EventBroadcaster<Listener> broadcaster;
};

// The listener side of a spatialiser or a physics object. The spatialiser and
// physics implementations each define their overload in the file of their
// constructor (their objects are Listeners too).
AudioListenerImpl::Listener* listenerSideOf(Spatialiser* spatialiser);
AudioListenerImpl::Listener* listenerSideOf(Physics* physics);

} // namespace ZEV
