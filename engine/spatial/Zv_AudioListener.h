/*
 * Abstract interface through which the shell moves the listener and connects the objects that
 * follow it. Updates go in through the setters, and registered objects are told of position,
 * rotation and scale changes, so they need not poll.
 */
#pragma once
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"

namespace ZEV {

class Spatialiser;
class Physics;

// The listener of the scene: position, orientation, world scale and speed
// of sound, broadcast to the spatialisers and the physics registered with it.
class ZEV_EXPORT AudioListener {
public:
    virtual ~AudioListener();

    virtual void updatePosition(ZvVector position) = 0;
    // The three overloads set the same orientation; the last one received wins.
    virtual void updateRotation(ZvVector forward, ZvVector up) = 0;
    virtual void updateRotation(ZvVector eulerDegrees) = 0;
    virtual void updateRotation(ZvQuat rotation) = 0;
    virtual void setWorldScale(float worldScale) = 0;
    virtual void setSpeedOfSound(float speedOfSound) = 0;
    virtual float getInverseWorldScale() = 0;
    virtual float getWorldScale() = 0;
    virtual float getSpeedOfSound() = 0;
    virtual float getInverseSpeedOfSound() = 0;
    // Returns the position after division by the world scale: with scale 2, an update to x = 4
    // reads back as x = 2.
    virtual ZvVector getListenerPosition() = 0;
    virtual ZvQuat getListenerRotation() = 0;
    virtual ZvVector getListenerForward() = 0;
    virtual ZvVector getListenerUp() = 0;
    virtual int getVersionMajor() = 0;
    virtual int getVersionMinor() = 0;
    virtual int getVersionPatch() = 0;
    virtual int getVersionDate() = 0;
    virtual char const* getVersionHash() = 0;
    virtual void registerSpatialiser(Spatialiser* spatialiser) = 0;
    virtual void deregisterSpatialiser(Spatialiser* spatialiser) = 0;
    virtual void registerPhysics(Physics* physics) = 0;
    virtual void deregisterPhysics(Physics* physics) = 0;
};

} // namespace ZEV
