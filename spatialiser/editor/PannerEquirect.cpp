/*
 * Draws a flat map of directions, azimuth across and elevation up, with video, a darkening veil, a
 * grid and a border painted by OpenGL. A 50 ms timer on the message thread publishes layout and
 * media state as atomics and asks the repaint gate whether a new frame is due; the GL callbacks
 * read those atomics and draw. Tracking results take the opposite way: refreshFrame polls the
 * video player, updateTracker turns the rectangle into a direction and a size, and a posted
 * message applies both to the source. The context must have its renderer, and any shared native
 * context, set before it is attached.
 */
#include "spatialiser/editor/PannerEquirect.h"
#include "spatialiser/processor/PluginProcessor.h"
#include "spatialiser/editor/VideoLoader.h"
#include "spatialiser/video/VideoProjection.h"

#include "Icons.h"

#include <cmath>

namespace ZEV {

namespace {
using namespace juce::gl;
// Window flags for the failure card: a temporary window that leaves key presses to the window
// beneath it.
constexpr int kTemporaryIgnoringKeys = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;
// Smallest width and height, in pixels, that a tracked source's puck is given.
constexpr int kSmallestTrackedSize = 15;
} // namespace

// ---- The failure card ----

PannerEquirect::TrackerFailedDialog::TrackerFailedDialog()
{
    setAlwaysOnTop(true);
    addAndMakeVisible(cancelButton);
    cancelButton.addListener(this);
}

PannerEquirect::TrackerFailedDialog::~TrackerFailedDialog() { cancelButton.removeListener(this); }

void PannerEquirect::TrackerFailedDialog::paint(juce::Graphics& g)
{
    int const w = getWidth(), h = getHeight();
    g.fillAll(Colours::CardTitle);
    auto const icon = juce::ImageCache::getFromMemory(Icons::warning_icon_png, Icons::warning_icon_pngSize);
    // At the height of 30 used by showTrackerFailedDialog, integer division gives a 15 pixel icon
    // at 7, 7, and the text starts at x = 30, just past the icon's square.
    g.drawImage(icon, juce::Rectangle<float>(float(h / 4), float(h / 4), float(h / 2), float(h / 2)),
                juce::RectanglePlacement::centred);
    g.setColour(Colours::PrimaryOne);
    g.setFont(juce::Font("Arial", 13.0f, juce::Font::plain));
    g.drawText("Tracking Failed.", juce::Rectangle<int>(2 * (h / 2), h / 4, w, h / 2), juce::Justification::centredLeft,
               true);
}

void PannerEquirect::TrackerFailedDialog::resized()
{
    int const h = getHeight();
    // Keeps room for the icon and the button, each one height wide. setSize calls resized again,
    // but the width is then exactly 2 * h, so the nesting stops after one level.
    if (getWidth() < 2 * h)
        setSize(2 * h, h);
    cancelButton.setBounds(getWidth() - h, 0, h, h);
}

// Hiding the card is enough: the panner listens for its visibility and clears the failure state in
// componentVisibilityChanged.
void PannerEquirect::TrackerFailedDialog::buttonClicked(juce::Button*) { setVisible(false); }

// ---- The panner ----

PannerEquirect::PannerEquirect(Audio::ZEVSpatialiser& owner)
    : PannerUI(&owner, true), videoLoader(std::make_unique<VideoLoader>())
{
    gridOverlay.setOpacity(70.0f);
    gridOverlay.showGrid(true);
    addChildComponent(getOpacitySliderPopup());
    getOpacitySliderPopup().getSlider().addListener(this);
    setOpaque(true);
    setMouseClickGrabsKeyboardFocus(true);
    setWantsKeyboardFocus(true);
    setRepaintsOnMouseActivity(true);
    // May be null, so each use of the renderer is guarded and the view then shows a plain
    // background without video.
    renderer = SharedGlRenderer::get();
    addChildComponent(*videoLoader);
    setPucksToWraparound(true);
    failedDialog.addComponentListener(this);
    context.setRenderer(this);
    if (renderer != nullptr)
        renderer->addClient(*this);
    videoPlayer = std::make_unique<TrackerVideoPlayer>(400, 400, TrackerVideoPlayer::kFov, TrackerVideoPlayer::kZNear,
                                                       TrackerVideoPlayer::kZFar);
    // When the latch changes on a source being tracked, the tracker starts again from that puck,
    // so it follows the new place and not the old one. The callback captures this and uses
    // videoPlayer, so the destructor has to clear it before the player goes.
    for (auto* puck : pucks)
        puck->setLatchStateChangeCallback([this](PannerTracker& released) {
            if (isTrackerEnabled(released.getIndex()))
                videoPlayer->initialise(&released);
        });
    refreshFrame();
    startTimer(50);
}

PannerEquirect::~PannerEquirect()
{
    // Teardown runs from the outside in: no more timer ticks, then no more video drawing, then no
    // calls from the shared renderer, and last the context. The members the GL callbacks use are
    // still alive while detach waits for the rendering to end.
    stopTimer();
    glReady.exchange(false);
    if (renderer != nullptr)
        renderer->removeClient(*this);
    context.detach();
    // A tracked source's host gestures stay open while it is tracked; the
    // host must not be left with them once the view goes.
    for (auto* puck : pucks)
        if (isTrackerEnabled(puck->getIndex()))
            handleDragEnded(*puck);
    for (auto* puck : pucks)
        puck->setLatchStateChangeCallback({});
    failedDialog.removeComponentListener(this);
    getOpacitySliderPopup().getSlider().removeListener(this);
    videoPlayer.reset();
}

juce::Point<float> PannerEquirect::getPixelPosition(Aed position) { return getPointOnScreen(position.azimuth, position.elevation); }

juce::Point<float> PannerEquirect::getPointOnScreen(float azimuth, float elevation) const
{
    // Linear in both axes, with elevation +90 at the top. In a 720 x 360 view, azimuth 90 and
    // elevation 45 give x = 720 * 270 / 360 = 540 and y = 45 / 180 * 360 = 90. Values out of range
    // stick to the edge and do not wrap.
    float const W = float(getWidth()), H = float(getHeight());
    return { W * (juce::jlimit(-180.0f, 180.0f, azimuth) + 180.0f) / 360.0f,
             (juce::jlimit(-90.0f, 90.0f, -elevation) + 90.0f) / 180.0f * H };
}

Aed PannerEquirect::getSourcePosition(juce::Point<float> point)
{
    // The inverse of getPointOnScreen. A view without area returns a default position instead of
    // dividing by zero, and points outside the view are pulled to its edge. A screen point holds
    // no distance, so the third value is 0.
    auto const bounds = getLocalBounds().toFloat();
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return {};
    return { juce::jlimit(0.0f, 1.0f, point.x / bounds.getWidth()) * 360.0f - 180.0f,
             -(juce::jlimit(0.0f, 1.0f, point.y / bounds.getHeight()) * 180.0f - 90.0f), 0.0f };
}

Aed PannerEquirect::trackedDirection(juce::Point<float> topLeft, juce::Point<float> bottomRight)
{
    float const W = float(getWidth());
    if (W <= 0.0f)
        return {};
    // A right edge left of the left edge means the rectangle crosses the ±180 seam. With W = 720,
    // edges 700 and 20 give a width of 40 and a centre of 720, which fmod brings to 0, azimuth
    // -180. A plain average would give 360, the opposite direction.
    float const width = bottomRight.x < topLeft.x ? W + bottomRight.x - topLeft.x : bottomRight.x - topLeft.x;
    float centreX = std::fmod(topLeft.x + width / 2.0f, W);
    // fmod keeps the sign of its first argument, so a negative centre needs one more turn.
    if (centreX < 0.0f)
        centreX += W;
    return getSourcePosition({ centreX, (topLeft.y + bottomRight.y) / 2.0f });
}

juce::String PannerEquirect::getBubbleDescriptionForHandle(Aed const& position) const
{
    // The casts cut towards zero: -12.7 is shown as -12.
    return juce::String(int(position.azimuth)) + ", " + juce::String(int(position.elevation));
}

bool PannerEquirect::isVideoLoaded() const { return videoShown(); }

bool PannerEquirect::videoShown() const
{
    // Read from both threads. mediaLoaded is refreshed by the timer, so a change in the media can
    // show up here one tick late.
    return mediaLoaded.load() && glReady.load() && renderer != nullptr && renderer->getVideoTexture() != nullptr;
}

float PannerEquirect::veilAlpha(float opacity)
{
    // Maps the slider's range onto 0 to 0.7, so the video still shows through at the highest
    // setting. A value halfway along the range gives 0.35.
    auto const low = float(kEquirectOpacity.minValue), high = float(kEquirectOpacity.maxValue);
    float const a = juce::jlimit(0.0f, 1.0f, (juce::jlimit(low, high, opacity) - low) / (high - low));
    return a * 0.7f;
}

juce::Point<int> PannerEquirect::trackedSize(float x1, float y1, float x2, float y2, float W)
{
    // Uses the same seam rule as trackedDirection: edges 700 and 20 in a 720 wide view are 40
    // pixels apart. A height of 8 is raised to 15.
    int const width = int((x2 < x1 ? W + x2 : x2) - x1);
    int const height = int(y2 - y1);
    return { std::max(width, kSmallestTrackedSize), std::max(height, kSmallestTrackedSize) };
}

void PannerEquirect::timerCallback()
{
    // The constructor runs before the view has a parent, so the search is repeated on each tick
    // until a viewport is found.
    if (enclosingViewport == nullptr)
        enclosingViewport = findParentComponentOfClass<juce::Viewport>();
    // Pixels of the view hidden to the left of the viewport, 0 when none are. The GL thread takes
    // this from the atomic instead of asking components for their positions.
    if (enclosingViewport != nullptr)
        clipOffset.store(float(std::max(0, enclosingViewport->getScreenX() - getScreenX())));
    mediaLoaded.store(renderer != nullptr && renderer->isMediaLoaded());

    // The loader is reset just when it goes from hidden to shown, so later ticks do not disturb it
    // while in use. It stays up until the video can be drawn, which may be later than the media
    // being loaded.
    if (!mediaLoaded.load() && !videoLoader->isVisible()) {
        videoLoader->reset();
        videoLoader->centreWithSize(300, 200);
        videoLoader->setVisible(true);
    } else if (videoShown()) {
        videoLoader->setVisible(false);
    }

    if (!isShowing())
        repaintGate.forget();
    else if (repaintGate.wantsFrame(shownValues()))
        context.triggerRepaint();
}

RepaintGate::Values PannerEquirect::shownValues() const
{
    // Whatever changes the look of a frame has to be listed here; a new input to the drawing that
    // is left out would not cause a redraw from the timer.
    RepaintGate::Values values;
    values.add({ float(getWidth()), float(getHeight()), float(context.getRenderingScale()), clipOffset.load(),
                 float(videoShown()), float(isGridVisible()), float(hasKeyboardFocus(true)) });
    if (videoShown())
        values.add({ float(renderer->getVideoFormat()), float(renderer->getShownFrameNumber()),
                     Audio::ZEVSpatialiser::equirectOpacity.load() });
    return values;
}

void PannerEquirect::newOpenGLContextCreated()
{
    // Stays false if there is no renderer or initialise fails, and renderOpenGL then clears to the
    // card colour.
    glReady.exchange(false);
    (void)context.setSwapInterval(0);
    if (renderer != nullptr && equirectRenderer.initialise(context))
        glReady.exchange(true);
    // JUCE leaves a context it has just set up current on the shared render
    // thread when it then drops the frame because the message thread is
    // busy, as it is while detaching a context. Detached in that state, this
    // context would be destroyed while still current there, and the
    // thread's next makeActive would unbind a freed context. JUCE makes it
    // current again for each frame it draws.
    juce::OpenGLContext::deactivateCurrentContext();
}

void PannerEquirect::openGLContextClosing()
{
    // Lowered before the GL objects are released, so videoShown stops reporting a drawable video
    // first. JUCE calls this with the context still current, which the release needs.
    glReady.exchange(false);
    equirectRenderer.shutDown();
}

void PannerEquirect::renderOpenGL()
{
    auto const s = float(context.getRenderingScale());
    // Component sizes are logical and the viewport is in physical pixels. With 100 pixels clipped
    // and a scale of 2, the viewport starts at x = -200, which lines the picture up with the
    // visible part.
    glViewport(int(-(clipOffset.load() * s)), 0, int(float(getWidth()) * s), int(float(getHeight()) * s));
    auto* texture = renderer != nullptr ? renderer->getVideoTexture() : nullptr;
    if (videoShown() && texture != nullptr) {
        equirectRenderer.render(*texture, projectionForFormat(renderer->getVideoFormat()));
    } else {
        auto const c = Colours::CardBackground;
        glClearColor(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    render2D();
    repaintGate.frameDrawn();
}

void PannerEquirect::render2D()
{
    if (!glReady.load() || renderer == nullptr)
        return;
    auto const s = float(context.getRenderingScale());
    // The drawing surface is sized in physical pixels, while the transform below lets the painting
    // code go on using logical coordinates.
    std::unique_ptr<juce::LowLevelGraphicsContext> glContext(createOpenGLGraphicsContext(
        context, juce::roundToInt(float(getWidth()) * s), juce::roundToInt(float(getHeight()) * s)));
    if (glContext == nullptr)
        return;
    juce::Graphics g(*glContext);
    g.addTransform(juce::AffineTransform::scale(s));
    if (videoShown() && processor != nullptr) {
        float const opacity = Audio::ZEVSpatialiser::equirectOpacity.load();
        gridOverlay.setOpacity(opacity);
        g.setColour(juce::Colours::black.withAlpha(veilAlpha(opacity)));
        g.fillRect(getLocalBounds());
    }
    // The GL thread does not wait for resized to rebuild the cached grid; if the lock is taken,
    // this frame goes out without the grid.
    if (std::unique_lock<std::mutex> lock(gridLock, std::try_to_lock); lock.owns_lock()) {
        gridOverlay.showGrid(isGridVisible());
        gridOverlay.paint(g, *this);
    }
    PannerUI::paintBorder(g, this);
}

void PannerEquirect::paint(juce::Graphics&)
{
    // The picture comes from renderOpenGL, so nothing is drawn here. Without a video, the repaint
    // is used to hide the pucks and their wraparound twins.
    if (videoShown())
        return;
    for (auto* puck : pucks)
        puck->setVisible(false);
    for (auto* twin : twinPucks)
        twin->setVisible(false);
}

void PannerEquirect::resized()
{
    getOpacitySliderPopup().setBounds(int(float(getWidth()) - 150.0f - 2.0f), 10, 150, 30);
    getOpacitySliderPopup().toFront(false);
    {
        // Waiting is acceptable on the message thread, and render2D merely tries this lock, so the
        // rebuild does not stall drawing.
        std::lock_guard<std::mutex> lock(gridLock);
        gridOverlay.cacheGraphics(float(getWidth()), float(getHeight()));
    }
    // Handles sit at pixel positions derived from the view's size, so they must be placed again
    // after it changes.
    updateHandlesFromAudioParameters();
}

void PannerEquirect::onSliderValueChanged(Slider& slider)
{
    if (&slider == &getOpacitySliderPopup().getSlider() && processor != nullptr)
        Audio::ZEVSpatialiser::equirectOpacity.store(float(slider.getValue()));
}

void PannerEquirect::onUiUpdate()
{
    if (processor != nullptr) {
        // Without dontSendNotification, this refresh would come back through onSliderValueChanged
        // as if the user had moved the slider.
        getOpacitySliderPopup().getSlider().setValue(Audio::ZEVSpatialiser::equirectOpacity.load(),
                                                     juce::dontSendNotification);
        showGrid(processor->equirectGridVisible.load());
    }
}

bool PannerEquirect::keyPressed(juce::KeyPress const& key)
{
    // The description includes modifiers, so a plain G matches and Ctrl+G does not. The result is
    // false even when the grid was toggled, so the key also travels on to other handlers.
    if (key.getTextDescription() == "G" && processor != nullptr)
        processor->equirectGridVisible.exchange(!processor->equirectGridVisible.load());
    return false;
}

void PannerEquirect::setGlSharedContext(void* nativeContext) { context.setNativeSharedContext(nativeContext); }
// Despite the name, the context is attached to this component itself.
void PannerEquirect::attachGlContextToParentComponent() { context.attachTo(*this); }
void PannerEquirect::detachGlContextFromParentComponent() { context.detach(); }

void PannerEquirect::refreshFrame()
{
    for (auto* puck : pucks)
        if (isTrackerEnabled(puck->getIndex()))
            updateTracker(*puck, videoPlayer);
    // Requests a frame without asking the repaint gate, unlike the timer.
    context.triggerRepaint();
}

void PannerEquirect::updateTracker(PannerTracker& puck, std::unique_ptr<TrackerVideoPlayer> const& player)
{
    if (player == nullptr)
        return;
    auto const result = player->getTrackedRectangle();
    if (result.status == TrackerResultsAed::kNothingNew)
        return;
    if (result.status == TrackerResultsAed::kFailed) {
        // Its rectangle is not applied: a failed tracker's zeros would move the source to 0, 0.
        // Nothing moves the source now, so its host gestures end here.
        handleDragEnded(puck);
        trackingFailed.exchange(true);
        sendChangeMessage();
        return;
    }
    if (result.status != TrackerResultsAed::kTracked)
        return;
    // The tracker reports corners as angles. They are converted to pixels because the puck's size
    // is in pixels and the seam test compares x positions.
    auto const p1 = getPixelPosition(result.rectangle.topLeft);
    auto const p2 = getPixelPosition(result.rectangle.bottomRight);
    auto const size = trackedSize(p1.x, p1.y, p2.x, p2.y, float(getWidth()));
    auto const direction = trackedDirection(p1, p2);
    // Parameters and components are changed on the message thread. The view or the puck may be
    // deleted before the message runs, so both are held by safe pointers and checked.
    juce::MessageManager::callAsync([panner = juce::Component::SafePointer<PannerEquirect>(this),
                                     target = juce::Component::SafePointer<PannerTracker>(&puck), direction, size] {
        if (panner == nullptr || target == nullptr)
            return;
        if (target->isTracking() && panner->getProcessor() != nullptr)
            panner->handleDragStarted(*target);
        panner->updateAziEleParams(target->getIndex(), direction.azimuth, direction.elevation);
        target->setTrackingSize(size.x, size.y);
    });
}

void PannerEquirect::enableTracking(bool on)
{
    if (on) {
        // Picks the first highlighted puck that is not tracked yet and stops there; if there is
        // none, nothing changes.
        for (auto* puck : pucks) {
            int const i = puck->getIndex();
            if (!puck->isHighlighted() || i == trackedSource || trackerEnabled[i].load() != 0)
                continue;
            // Ends a gesture that a manual drag may have left open, so that the one opened for
            // tracking has its own matching end.
            handleDragEnded(*puck);
            handleDragStarted(*puck);
            trackerEnabled[i].store(1);
            trackedSource = i;
            videoPlayer->initialise(puck);
            return;
        }
        return;
    }
    // Switching off with no tracked source, marked by -1, does nothing; the check also guards the
    // array accesses below.
    if (trackedSource < 0 || trackedSource >= kNumPucks)
        return;
    // Cleared first, so refreshFrame stops polling this source before its gesture is closed and
    // the tracker is reset.
    trackerEnabled[trackedSource].store(0);
    handleDragEnded(*pucks[trackedSource]);
    videoPlayer->resetTracker();
    trackedSource = -1;
}

void PannerEquirect::showTrackerFailedDialog()
{
    auto const screen = getScreenBounds();
    // Screen coordinates, since the card becomes its own desktop window. For a view whose right
    // edge is at 1000, it spans 865 to 1010, reaching 10 pixels past the edge.
    failedDialog.setBounds(screen.getX() + screen.getWidth() - 135, screen.getY() + 150, 145, 30);
    failedDialog.setOpaque(true);
    failedDialog.setVisible(true);
    failedDialog.addToDesktop(kTemporaryIgnoringKeys);
}

void PannerEquirect::componentVisibilityChanged(juce::Component& component)
{
    // Showing the card also triggers this callback, so the visibility test lets just the hiding
    // clear the failure.
    if (&component == &failedDialog && !failedDialog.isVisible()) {
        trackingFailed.exchange(false);
        sendChangeMessage();
    }
}

bool PannerEquirect::isSelectedPuckTracking() const
{
    // The first highlighted puck decides the answer; later ones are not looked at.
    for (auto* puck : pucks)
        if (puck->isHighlighted())
            return isTrackerEnabled(puck->getIndex());
    return false;
}

bool PannerEquirect::opacitySliderComponentContains(juce::Component* component, juce::Point<int> point)
{
    if (component == nullptr)
        return false;
    auto& popup = getOpacitySliderPopup();
    // The point arrives in the given component's coordinates and is converted to the popup's own
    // before the test. Whether the popup is visible plays no part.
    return popup.getLocalBounds().contains(popup.getLocalPoint(component, point));
}

} // namespace ZEV
