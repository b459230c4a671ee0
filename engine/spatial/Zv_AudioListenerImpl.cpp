/*
 * Stores the listener's state and passes changes on to registered objects through one broadcaster.
 * Setters store the new value first and then broadcast it, so a listener that calls back into a
 * getter sees the new state. Spatialisers and physics objects are registered by their Listener
 * side, which is the only type the broadcaster knows.
 */
#include "engine/spatial/Zv_AudioListenerImpl.h"

#include <cmath>

#include "engine/core/Zv_QuatMath.h"
#include "engine/spatial/Zv_BuildRevision.h"

namespace ZEV {

namespace {
// Also rejects NaN, since isfinite fails for it. The constructor falls back to 1 on a rejected
// scale, while setWorldScale keeps the old one.
bool isUsableScale(float s) { return std::isfinite(s) && s > 0.0f; }

// A null object has no listener side.
template <typename Object> AudioListenerImpl::Listener* sideOf(Object* object)
{
    return object ? listenerSideOf(object) : nullptr;
}
} // namespace

AudioListener::~AudioListener() = default;

// worldScale must stay declared before inverseWorldScale, whose initialiser reads the checked
// member and not the raw argument. The starting rotation is the identity quaternion.
AudioListenerImpl::AudioListenerImpl(float speedOfSoundIn, float worldScaleIn)
    : worldScale(isUsableScale(worldScaleIn) ? worldScaleIn : 1.0f)
    , inverseWorldScale(1.0f / worldScale)
    , speedOfSound(speedOfSoundIn)
    , inverseSpeedOfSound(1.0f / speedOfSoundIn)
    , position { 0.0f, 0.0f, 0.0f }
    , rotation { 0.0f, 0.0f, 0.0f, 1.0f }
    , globalSourcePannerType(PannerType::HrtfStandard)
    , globalRoomPannerType(PannerType::HrtfStandard)
{
}

AudioListenerImpl::~AudioListenerImpl() = default;

void AudioListenerImpl::updatePosition(ZvVector p)
{
    // Positions are stored and broadcast already scaled, so listeners must not apply the world
    // scale to them again.
    position = p * inverseWorldScale;
    notifyListenerPositionUpdate();
}

// The other two overloads convert and end here, so this is the one place that stores and
// broadcasts a rotation. The quaternion is stored as given, without normalising.
void AudioListenerImpl::updateRotation(ZvQuat q)
{
    rotation = q;
    notifyListenerRotationUpdate();
}

void AudioListenerImpl::updateRotation(ZvVector forward, ZvVector up)
{
    updateRotation(quatFromForwardUp(forward, up));
}

void AudioListenerImpl::updateRotation(ZvVector eulerDegrees)
{
    updateRotation(quatFromEuler(eulerDegrees));
}

void AudioListenerImpl::setWorldScale(float s)
{
    // 0 would send positions to infinity and a negative scale mirror them.
    if (!isUsableScale(s))
        return;
    worldScale = s;
    // Both scale fields change before the broadcast, so that they agree when a listener reads
    // them.
    inverseWorldScale = 1.0f / s;
    notifyWorldScaleChange();
}

void AudioListenerImpl::setSpeedOfSound(float c)
{
    // Positive infinity becomes 6000 here, while a NaN passes on to the next test.
    c = c > 6000.0f ? 6000.0f : c;
    c = c >= 10.0f ? c : 10.0f; // a NaN fails this test and becomes 10
    speedOfSound = c;
    inverseSpeedOfSound = 1.0f / c;
}

ZvVector AudioListenerImpl::getListenerForward() { return forwardOf(rotation); }
ZvVector AudioListenerImpl::getListenerUp() { return upOf(rotation); }

int AudioListenerImpl::getVersionMajor() { return 2; }
int AudioListenerImpl::getVersionMinor() { return 0; }
int AudioListenerImpl::getVersionPatch() { return 0; }
int AudioListenerImpl::getVersionDate() { return 20200205; }
char const* AudioListenerImpl::getVersionHash() { return buildRevision(); }

// Adds the object without sending it the current state from here; the notify methods resend stored
// values, but to all listeners.
void AudioListenerImpl::registerSpatialiser(Spatialiser* s)
{
    if (Listener* l = sideOf(s))
        addListener(l);
}

// Uses the same conversion as registration, because the broadcaster holds Listener pointers.
void AudioListenerImpl::deregisterSpatialiser(Spatialiser* s)
{
    if (Listener* l = sideOf(s))
        removeListener(l);
}

void AudioListenerImpl::registerPhysics(Physics* p)
{
    if (Listener* l = sideOf(p))
        addListener(l);
}

void AudioListenerImpl::deregisterPhysics(Physics* p)
{
    if (Listener* l = sideOf(p))
        removeListener(l);
}

// Broadcasts even when the type is unchanged.
void AudioListenerImpl::setGlobalSourcePannerType(PannerType type)
{
    globalSourcePannerType = type;
    broadcaster.call(&Listener::onGlobalSourcePannerChange, type);
}

void AudioListenerImpl::setGlobalRoomPannerType(PannerType type)
{
    globalRoomPannerType = type;
    broadcaster.call(&Listener::onGlobalRoomPannerChange, type);
}

void AudioListenerImpl::notifyListenerPositionUpdate()
{
    broadcaster.call(&Listener::onListenerPositionChange, position);
}

void AudioListenerImpl::notifyListenerRotationUpdate()
{
    broadcaster.call(&Listener::onListenerRotationChange, rotation);
}

// Sends the scale itself, not its inverse.
void AudioListenerImpl::notifyWorldScaleChange()
{
    broadcaster.call(&Listener::onWorldScaleChange, worldScale);
}

} // namespace ZEV
