#pragma once
#include "framework/gl/Camera.h"
#include "framework/gl/GlDrawables.h"
#include "spatialiser/video/RepaintGate.h"

#include "shell/PluginShellClient.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace ZEV {
namespace Audio {
class ZEVSpatialiser;
}

// The 3D view of one spatialiser's sources: coloured spheres around the
// listener seen from behind and above, a floor grid and compass, the
// listener's facing arrow and the selected source's directivity cone. The
// camera turns in animated quarter turns and zooms in 10-metre steps.
//
// The GL thread reads only what the processor publishes for views: the
// sources' snapshots, the selected source, input type and map size
// (atomics), and parameter values. The camera lives on the GL thread;
// requests from the message thread are atomics. A frame is drawn only when
// what it shows changed (see RepaintGate) or while the camera moves.
class Panner3d : public juce::Component, public juce::OpenGLRenderer, private juce::Timer {
public:
    enum Direction : int { Left = -1, Right = 1, In = -1, Out = 1 };

    static constexpr float kStartElevation = 0.2968011f; // radians
    static constexpr float kStartPitch = 17.0f; // degrees
    static constexpr int kRotationFrames = 60;
    static constexpr int kZoomFrames = 30;
    static constexpr float kMinDistance = 10.0f;
    static constexpr float kMaxDistance = 100.0f;

    explicit Panner3d(Audio::ZEVSpatialiser& processor);
    ~Panner3d() override;

    void paint(juce::Graphics&) override {}
    void resized() override;
    // The timers run only while the view is visible.
    void visibilityChanged() override;
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    bool zoomIn();
    bool zoomOut();
    void rotateLeft();
    void rotateRight();
    void recenter();
    bool currentlyAnimating() const { return animating.load(); }
    void bindToProcessor(Audio::ZEVSpatialiser& processor);
    void updateToCurrent2DPannerZoomLevel();
    void updateUiFromProcessor() {}
    static int sgn(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

    // GL thread.
    void render2D();
    void rotateAnimation(Direction direction);
    void zoomAnimation(Direction direction);

    juce::OpenGLContext& getContext() { return openGLContext; }
    // The camera distance the view moves to (metres).
    float getCameraDistance() const { return cameraDistance.load(); }

private:
    // Looks for a change at 60 Hz: the view draws at most at that rate.
    struct RepaintTimer : juce::Timer {
        explicit RepaintTimer(Panner3d& v) : view(v) {}
        void timerCallback() override { view.repaintIfChanged(); }
        Panner3d& view;
    };

    void timerCallback() override;
    void repaintIfChanged();
    // What a frame shows, read on the message thread.
    RepaintGate::Values shownValues() const;
    void redrawOverlay();
    void publishOverlay(juce::Image const& image);
    void placeCameraAtStoredRotation();
    void moveCameraToDistance(float distance);

    juce::OpenGLContext openGLContext;
    std::unique_ptr<Camera> camera;
    std::vector<std::unique_ptr<Sphere>> sourceSpheres;
    std::unique_ptr<Sphere> listenerSphere;
    std::unique_ptr<FloorGrid> floorGrid;
    std::unique_ptr<Compass> compass;
    std::atomic<bool> overlayDirty { true };
    juce::Image overlayImage; // message thread
    std::vector<std::unique_ptr<LightRayCone>> directivityCones;
    std::vector<std::unique_ptr<LightRayArrow>> directivityArrows;
    std::unique_ptr<LightRayArrow> listenerArrow;
    std::atomic<bool> rotatingLeft { false }, rotatingRight { false }, recentering { false }, zoomingIn { false },
        zoomingOut { false }, animating { false };
    std::atomic<float> viewportOffsetX { 0.0f }, viewportOffsetY { 0.0f };
    juce::Viewport* parentViewport = nullptr;
    int animationStep = 0;
    std::atomic<float> cameraDistance { 10.0f };
    glm::vec3 rotationStart { 0.0f };
    std::atomic<Audio::ZEVSpatialiser*> processor;

    // Hand-over of the overlay: the message thread publishes a new image,
    // the GL thread takes the latest one without waiting.
    std::mutex overlayLock;
    juce::Image publishedOverlay;
    juce::Image glOverlay; // GL thread
    std::atomic<int> overlayGeneration { 0 };
    std::atomic<int> viewWidth { 0 }, viewHeight { 0 };
    std::atomic<float> floorRadius { 10.0f }; // horizontal camera distance, for the labels
    std::atomic<bool> placementPending { false }, distancePending { false };
    int recenterTurns = 0; // GL thread
    RepaintGate repaintGate;
    RepaintTimer repaintTimer { *this };

    PluginShellClient shellClient;

    JUCE_DECLARE_NON_COPYABLE(Panner3d)
};

} // namespace ZEV
