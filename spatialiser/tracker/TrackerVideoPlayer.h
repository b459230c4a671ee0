#pragma once
// The object tracker's view of the 360-degree video: a small off-screen
// window that draws the shared video texture on the inside of the
// projection sphere, seen by a perspective camera that keeps the tracked
// object in its middle. Each new video frame is read back and handed to the
// tracker; its rectangle goes back to the panner as azimuth and elevation.
#include "spatialiser/video/SharedGlRenderer.h"
#include "spatialiser/tracker/TrackerCameraOrientation.h"
#include "spatialiser/tracker/TrackerResults.h"
#include "framework/gl/Camera.h"
#include "framework/gl/Mesh.h"

#include "staple_tracker/PuckTracker.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ZEV {

// Draws the sphere in true colour: the shared texture holds B, G, R, A bytes.
extern const char* const kfragmentShader;

class TrackerVideoPlayer : public juce::Component, public juce::OpenGLRenderer, public SharedGlRenderer::Client {
public:
    static constexpr float kFov = 75.0f;
    static constexpr float kZNear = 0.1f;
    static constexpr float kZFar = 1.1f;

    // Message thread.
    TrackerVideoPlayer(int width, int height, float fieldOfView, float zNear, float zFar);
    ~TrackerVideoPlayer() override;

    void paint(juce::Graphics&) override {}
    void resized() override {}

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    void setGlSharedContext(void* nativeContext) override;
    void attachGlContextToParentComponent() override;
    void detachGlContextFromParentComponent() override;
    void refreshFrame() override;

    // Message thread: queues the region the puck covers in its parent (the
    // last of several pending requests wins); dropped when five are pending.
    void initialise(juce::Component* puck);
    // Message thread: the tracker and the unread results go.
    void resetTracker();
    // The reader of results (the panner under the renderer's client mutex):
    // the oldest unread result of the current tracker, else status 1.
    TrackerResultsAed getTrackedRectangle();

    // The rendering scale measured on the first worked frame; 0 before.
    float getMeasuredScale() const { return measuredScale.load(); }
    // The camera's look-at direction; read after the GL thread is idle.
    Aed getCameraLookAt() const { return orientation.getCameraLookAt(); }
    bool isGlReady() const { return glReady.load(); }

private:
    struct Request {
        juce::Rectangle<int> bounds; // of the puck in its parent
        int parentWidth = 0;
        int parentHeight = 0;
        std::uint64_t generation = 0; // raised for it when it was made
    };
    struct Result {
        TrackerResultsAed record;
        std::uint64_t generation = 0;
    };
    static constexpr std::uint64_t kSlots = 5;

    void initOnGlThread();
    void updateTrackerFrame();
    void updateMeshAndCamera();
    void pointCamera(Aed direction);
    void startTracker(RectRegion region);
    RectRegion getTrackerRectangleCoordinates(SphericalCoordinatesRectangle& rectangle, float radius);
    TrackerResultsAed getEquirectAnglesFromTrackerRectangle(RectInfo& info);
    bool updateVideoPlayerViewport(RectInfo& info);
    Aed unproject(float px, float py);
    void writeTrackerResultToBuffer(TrackerResultsAed const& result);
    void dropTracker();

    juce::OpenGLContext context;
    std::shared_ptr<SharedGlRenderer> renderer;
    std::atomic<bool> glReady { false };
    int const viewWidth;
    int const viewHeight;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<Mesh> sphere;
    bool textureFlipped = false;
    TrackerCameraOrientation orientation { Aed {} };
    int framesDone = 0;
    std::atomic<int> framesRequested { 0 };
    // B, G, R, A bytes of the view; sized again when the scale is measured.
    std::vector<unsigned char> readBack;
    float scale = 1.0f;
    bool scaleMeasured = false;
    std::atomic<float> measuredScale { 0.0f };
    std::unique_ptr<IPuckTracker> tracker;
    std::atomic<bool> tracking { false }; // a tracker runs; written by the GL thread
    std::uint64_t trackerGeneration = 0; // GL thread: the request the tracker follows
    std::atomic<bool> resetRequested { false };

    // Results: written on this view's GL thread, read by the panner, each
    // tagged with its tracker's generation. Each request and reset raises the
    // generation on the message thread, before the panner can read again, so
    // the reader skips whatever an earlier tracker wrote or still writes.
    std::array<Result, kSlots> results {};
    std::atomic<std::uint64_t> resultsWritten { 0 };
    std::atomic<std::uint64_t> resultsRead { 0 };
    std::atomic<std::uint64_t> generation { 0 };

    // Requests: written on the message thread, read on this view's GL thread.
    std::array<Request, kSlots> requests {};
    std::atomic<std::uint64_t> requestsWritten { 0 };
    std::atomic<std::uint64_t> requestsRead { 0 };
};

} // namespace ZEV
