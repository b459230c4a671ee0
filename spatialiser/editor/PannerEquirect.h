#pragma once
// The panner over the project's 360-degree video in equirectangular
// projection (azimuth across, elevation up), with the source pucks on top.
// Tracking follows an object with a source: the tracker view reports the
// object's rectangle on every new frame and the panner moves the source.
// A frame is drawn for each new video frame, for the pucks' repaints and
// when a value drawn on the GL thread changed (see RepaintGate).
#include "spatialiser/video/EquirectRenderer.h"
#include "spatialiser/video/RepaintGate.h"
#include "spatialiser/editor/Panner.h"
#include "spatialiser/video/SharedGlRenderer.h"
#include "spatialiser/editor/SharedUi.h"
#include "spatialiser/tracker/TrackerVideoPlayer.h"
#include "framework/widgets/Gui.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace ZEV {

class PannerEquirect : public PannerUI,
                       public juce::OpenGLRenderer,
                       public Slider::Listener,
                       public SharedGlRenderer::Client,
                       public juce::ComponentListener,
                       public juce::ChangeBroadcaster,
                       public SharedEquirectUi,
                       public juce::Timer {
public:
    class VideoLoader;

    // The "Tracking Failed." card.
    class TrackerFailedDialog : public juce::Component, public juce::Button::Listener {
    public:
        TrackerFailedDialog();
        ~TrackerFailedDialog() override;
        void paint(juce::Graphics& g) override;
        void resized() override;
        void buttonClicked(juce::Button* button) override;

    private:
        CancelButton cancelButton { {} };
    };

    explicit PannerEquirect(Audio::ZEVSpatialiser& processor);
    ~PannerEquirect() override;

    void paint(juce::Graphics& g) override;
    bool keyPressed(juce::KeyPress const& key) override;
    void resized() override;

    juce::Point<float> getPixelPosition(Aed position) override;
    Aed getSourcePosition(juce::Point<float> point) override;
    // The direction of a tracked rectangle's centre; a rectangle whose right
    // edge lies left of its left edge spans the ±180° seam.
    Aed trackedDirection(juce::Point<float> topLeft, juce::Point<float> bottomRight);
    bool mustNotifyAzimuthParams() const override { return true; }
    bool mustNotifyElevationParams() const override { return true; }
    bool mustNotifyDistanceParams() const override { return false; }
    juce::String getBubbleDescriptionForHandle(Aed const& position) const override;
    void onUiUpdate() override;
    // The pucks show over a video only.
    bool showsPucks() const override { return videoShown(); }

    virtual void newOpenGLContextCreated() override;
    virtual void renderOpenGL() override;
    virtual void openGLContextClosing() override;
    virtual void timerCallback() override;
    virtual void onSliderValueChanged(Slider& slider) override;
    virtual void setGlSharedContext(void* nativeContext) override;
    virtual void attachGlContextToParentComponent() override;
    virtual void detachGlContextFromParentComponent() override;
    virtual void refreshFrame() override;
    virtual void componentVisibilityChanged(juce::Component& component) override;

    void enableTracking(bool on);
    bool displayingTrackerError() const { return trackingFailed.load(); }
    void showTrackerFailedDialog();

    bool isVideoLoaded() const;
    juce::Point<float> getPointOnScreen(float azimuth, float elevation) const;
    bool isSelectedPuckTracking() const;
    bool opacitySliderComponentContains(juce::Component* component, juce::Point<int> point);

    // The darkening over the video for an opacity in kEquirectOpacity units.
    static float veilAlpha(float opacity);
    // The size of a tracked rectangle in a panner of width W: one crossing
    // the left/right seam keeps its width; at least 15 pixels each way.
    static juce::Point<int> trackedSize(float x1, float y1, float x2, float y2, float W);

    VideoLoader& getVideoLoader() { return *videoLoader; }
    TrackerFailedDialog& getTrackerFailedDialog() { return failedDialog; }
    int getTrackedSourceIndex() const { return trackedSource; }

private:
    void updateTracker(PannerTracker& puck, std::unique_ptr<TrackerVideoPlayer> const& player);
    void render2D();
    bool videoShown() const;
    // What the GL thread draws from, read on the message thread.
    RepaintGate::Values shownValues() const;

    juce::OpenGLContext context;
    std::shared_ptr<SharedGlRenderer> renderer;
    EquirectRenderer equirectRenderer;
    std::atomic<bool> glReady { false };
    std::unique_ptr<TrackerVideoPlayer> videoPlayer;
    std::atomic<bool> trackingFailed { false };
    int trackedSource = -1;
    juce::Viewport* enclosingViewport = nullptr;
    std::atomic<float> clipOffset { 0.0f };
    TrackerFailedDialog failedDialog;
    std::unique_ptr<VideoLoader> videoLoader;
    EquirectGl2D gridOverlay;
    // Keeps re-caching the grid (message thread) apart from drawing it (GL thread).
    std::mutex gridLock;
    // isMediaLoaded is asked on the message thread only.
    std::atomic<bool> mediaLoaded { false };
    RepaintGate repaintGate;
};

} // namespace ZEV
