// The breakout player's camera and the listener orientation it exchanges
// with the shell: the camera's q = (x, y, z, w) is the shell's (x, y, -z, -w)
// in both directions.
#include "spatialiser/breakout/BreakoutPlayer.h"

namespace ZEV {

namespace {
constexpr float kDegreesPerPixel = 0.1f;
} // namespace

bool BreakoutPlayer::hasCamera() const
{
    std::lock_guard<std::mutex> guard(cameraLock);
    return camera != nullptr;
}

// Falls back to the identity rotation while there is no camera. glm's constructor takes w first,
// so 1, 0, 0, 0 means w = 1.
glm::quat BreakoutPlayer::getCameraRotation() const
{
    std::lock_guard<std::mutex> guard(cameraLock);
    return camera != nullptr ? camera->getRotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void BreakoutPlayer::resetCameraRotation()
{
    {
        std::lock_guard<std::mutex> guard(cameraLock);
        if (camera != nullptr)
            camera->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    // Must stay outside the block above: it takes cameraLock itself, and std::mutex is not
    // recursive, so calling it with the lock held would deadlock. turnCamera keeps the same order.
    sendOrientationQuat();
}

void BreakoutPlayer::turnCamera(float x, float y, bool localSide)
{
    {
        std::lock_guard<std::mutex> guard(cameraLock);
        if (camera != nullptr)
            camera->setRelativeRotation(x, y, 0.0f, localSide);
    }
    sendOrientationQuat();
}

void BreakoutPlayer::rotateCameraX(float degrees) { turnCamera(0.0f, degrees, false); }

void BreakoutPlayer::rotateCameraY(float degrees) { turnCamera(degrees, 0.0f, true); }

void BreakoutPlayer::sendOrientationQuat()
{
    if (shellClient.getOrientationSourceType() != PluginShell::OrientationSourceType::Video || !sending.load())
        return;
    glm::quat q;
    {
        std::lock_guard<std::mutex> guard(cameraLock);
        if (camera == nullptr)
            return;
        q = camera->getRotation();
    }
    // The identity, w = 1, goes out as w = -1, and followShellOrientation negates it back to 1.
    shellClient.setListenerQuat({ q.x, q.y, -q.z, -q.w });
}

// Runs in each rendered frame. While the player is sending, the camera is the source and must not
// be overwritten by values read back from the shell.
void BreakoutPlayer::followShellOrientation()
{
    if (sending.load())
        return;
    auto const l = shellClient.getListenerQuat();
    // The shell starts at {0, 0, 0, 0}: no rotation to follow.
    if (l.x * l.x + l.y * l.y + l.z * l.z + l.w * l.w <= 0.0f)
        return;
    std::lock_guard<std::mutex> guard(cameraLock);
    if (camera != nullptr)
        camera->setRotation(glm::quat(-l.w, l.x, l.y, -l.z));
}

void BreakoutPlayer::mouseDown(juce::MouseEvent const&)
{
    if (mode.load() == Flat)
        for (auto* label : labels)
            label->repaint();
    // Drag distances count from the press, so a total left from the previous drag would make the
    // first step jump.
    lastDragX = lastDragY = 0.0f;
}

void BreakoutPlayer::mouseDrag(juce::MouseEvent const& e)
{
    if (!hasCamera() || !sending.load() || mode.load() != Sphere)
        return;
    float const dx = (float)e.getDistanceFromDragStartX(), dy = (float)e.getDistanceFromDragStartY();
    // Only the change since the last event turns the camera: totals of 30 and then 50 pixels give
    // a second step of 20 * 0.1 = 2 degrees.
    turnCamera(0.0f, (dx - lastDragX) * kDegreesPerPixel, false);
    turnCamera((dy - lastDragY) * kDegreesPerPixel, 0.0f, true);
    lastDragX = dx;
    lastDragY = dy;
}

} // namespace ZEV
