#pragma once
// The OpenGL player of the breakout window: the project's 360-degree video
// inside a sphere seen by a camera, or laid flat with a darkening veil, the
// grid, the loudness veil and the pucks of every spatialiser instance of the
// process (one mirror per instance, a name label under each puck).
//
// The camera is the listener orientation's "video" source: drags and the
// view's keys turn it and write it to the shell as (x, y, -z, -w); while an
// OSC tracker is the source the camera follows the shell's quaternion.
//
// Threads: the GL thread draws; the message thread turns the camera, owns
// mirrors, pucks and labels and handles the per-frame call the GL thread
// posts. The renderer's frame step publishes the frame store with
// frameStored; the upload reads it on the same render thread.
#include "spatialiser/breakout/BreakoutPuckLabel.h"
#include "spatialiser/video/EquirectLoudness.h"
#include "spatialiser/breakout/EquirectPannerUiClient.h"
#include "spatialiser/video/EquirectRenderer.h"
#include "spatialiser/video/GlTexture.h"
#include "spatialiser/video/MediaServer.h"
#include "spatialiser/editor/SharedUi.h"
#include "spatialiser/video/SpatialiserState.h"
#include "framework/gl/Camera.h"
#include "framework/gl/Mesh.h"

#include "shell/MPMCQ.h"
#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace ZEV {

class BreakoutPlayer : public juce::Component,
                       public juce::OpenGLRenderer,
                       public SharedEquirectUi,
                       private juce::Timer {
public:
    using PuckLabel = BreakoutPuckLabel;
    enum SphericalProj : int { Sphere = 1, Flat = 2 };

    BreakoutPlayer();
    ~BreakoutPlayer() override;

    // The renderer's frame step, each time it stores a frame or blanks the
    // store: the pointer is published before the new-frame flag.
    void frameStored(const VideoFrame* store);
    bool hasNewFrame() const { return newFrame.load(); }

    // Any thread; dropped when kQueuedEvents events wait. Handled on the
    // message thread by updateClientConnections.
    void onSpatialiserStateUpdate(SpatialiserState event)
    {
        (void)events.enqueue([&](SpatialiserState& slot) { slot = event; });
    }

    // Message thread: handles every queued instance event; true when a
    // mirror was added or removed.
    bool updateClientConnections();
    void updateComponentForMode(bool force);
    void setMode(int projection);
    int getMode() const { return mode.load(); }
    // The flat projection shows the mirrors' pucks; the sphere hides them.
    void showEquirectPannerPucks(bool show);
    std::list<std::unique_ptr<EquirectPannerUiClient>> const& getMirrors() const { return mirrors; }
    juce::OwnedArray<PuckLabel> const& getLabels() const { return labels; }

    void setOpacity(float percent) { opacity = percent; }
    float getOpacity() const { return opacity.load(); }
    // The darkening of the flat projection: 0.7 x opacity / 100, within 0 and 0.7.
    static float veilAlpha(float opacity);
    void showGrid(bool shown) { gridShown = shown; }
    bool isGridShown() const { return gridShown.load(); }
    void showLoudness(bool shown) { loudnessShown = shown; }
    bool isLoudnessShown() const { return loudnessShown.load(); }
    // The GL set-up of the current context succeeded.
    bool isReady() const { return ready.load(); }

    // Makes the tracker at the (dotted) address the listener orientation's
    // source; the shell subscribes to it.
    void setListenToOsc(juce::String const& address, unsigned short port)
    {
        shellClient.setListenToOsc(address.toRawUTF8(), port);
    }
    // True: the player is the orientation's writer (source type Video).
    void setSendOrientation(bool on)
    {
        sending = on;
        if (on)
            shellClient.setOrientationSourceType(PluginShell::OrientationSourceType::Video);
    }
    bool isSendingOrientation() const { return sending.load(); }
    PluginShellClient& getShellClient() { return shellClient; }
    // Message thread: the renderer starts the VR player.
    void launchVRMode();

    // The camera of the sphere view, made when the GL context starts; its
    // rotation crosses threads under a small lock.
    bool hasCamera() const;
    glm::quat getCameraRotation() const;
    void resetCameraRotation();
    void rotateCameraX(float degrees); // turn about the vertical axis
    void rotateCameraY(float degrees); // tilt about the horizontal axis
    // Writes the camera's rotation to the shell as (x, y, -z, -w), when the
    // camera is the orientation's source (Video) and sending is on.
    void sendOrientationQuat();
    // Per frame, while not sending: the camera takes the shell's quaternion
    // (x, y, -z, -w), when that has a non-zero norm.
    void followShellOrientation();

    // Called by nothing: the context shares objects with another one, or is
    // attached to / detached from the player by hand.
    void setGlSharedContext(void* nativeContext) { context.setNativeSharedContext(nativeContext); }
    void attachGlContextToParentComponent();
    void detachGlContextFromParentComponent() { context.detach(); }

    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void paint(juce::Graphics&) override {}
    void resized() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

private:
    void turnCamera(float x, float y, bool localSide);
    void postFrameUpdate();
    void uploadNewFrame();
    void renderFlat();
    void renderSphere();
    void render2D();
    // Message thread: the pucks, labels and popup of the flat projection,
    // painted for the GL thread to draw.
    void paintOverlay();
    void timerCallback() override { context.triggerRepaint(); }
    // Message thread: the repaint timer runs only while the player is on screen.
    void followShowing();
    void addMirror(SpatialiserState event);
    void removeMirror(std::list<std::unique_ptr<EquirectPannerUiClient>>::iterator mirror);

    juce::OpenGLContext context;
    std::atomic<bool> ready { false };
    std::atomic<bool> loudnessShown { false };
    mutable std::mutex cameraLock;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<Mesh> sphere;
    std::thread::id glThread;
    std::atomic<int> mode { Sphere };
    int lastMode = Sphere;
    PluginShellClient shellClient { PluginShell::get() };
    float lastDragX = 0.0f, lastDragY = 0.0f;
    EquirectRenderer videoRenderer;
    LoudnessRenderer loudnessRenderer;
    std::list<std::unique_ptr<EquirectPannerUiClient>> mirrors;
    static constexpr unsigned long kQueuedEvents = 500;
    MPMCQ<SpatialiserState, kQueuedEvents> events { kQueuedEvents,
                                                    [](SpatialiserState* slot) { *slot = { 2, -1 }; } };
    EquirectGl2D grid;
    // Keeps re-caching the grid (message thread) apart from drawing it (GL thread).
    std::mutex gridLock;
    std::atomic<float> opacity;
    std::atomic<bool> gridShown { false };
    std::unique_ptr<GlTexture> videoTexture;
    std::atomic<const VideoFrame*> frame { nullptr };
    std::atomic<bool> newFrame { true };
    std::atomic<std::thread::id> frameStepThread {};
    std::atomic<bool> sending { true };
    juce::OwnedArray<PuckLabel> labels;
    // Set while a per-frame call waits on the message thread.
    std::atomic<bool> framePosted { false };
    // Made on the message thread and only copied on the GL thread: a weak
    // reference made there after the destructor cleared them would dangle.
    juce::WeakReference<BreakoutPlayer> self;
    // Children painted on the message thread and handed over under the
    // lock; the GL thread draws (and alone lets go of) the shown one.
    juce::Image pendingOverlay, shownOverlay;
    float pendingOverlayScale = 1.0f, shownOverlayScale = 1.0f;
    std::mutex overlayLock;
    std::atomic<float> renderingScale { 1.0f };
    // The GL thread's copy of the player's size, for the 2D layer.
    std::atomic<int> drawWidth { 0 }, drawHeight { 0 };

    // Tells the player when it comes on screen or leaves it (its window
    // shown, hidden or made).
    class ShowingWatcher : public juce::ComponentMovementWatcher {
    public:
        explicit ShowingWatcher(BreakoutPlayer& p) : juce::ComponentMovementWatcher(&p), player(p) {}
        void componentMovedOrResized(bool, bool) override { player.followShowing(); }
        void componentPeerChanged() override { player.followShowing(); }
        void componentVisibilityChanged() override { player.followShowing(); }
        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;

    private:
        BreakoutPlayer& player;
    };
    ShowingWatcher showingWatcher { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE(BreakoutPlayer)
};

} // namespace ZEV
