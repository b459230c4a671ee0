/*
 * Renders the sources as spheres around the listener with OpenGL, seen by a camera that turns and
 * zooms in animated steps. The control methods only set atomic flags and targets; renderOpenGL, on
 * JUCE's render thread, consumes them, moves the camera and clears them, so once the context is
 * attached the camera and the frame counters belong to that thread. The labels travel the other
 * way: the renderer marks them dirty, timerCallback redraws them and publishOverlay hands over a
 * copy under a lock. Frames are drawn on request, when repaintIfChanged finds a changed value or a
 * running animation.
 */
#include "spatialiser/editor/Panner3d.h"

#include "spatialiser/editor/Panner.h"
#include "spatialiser/processor/PluginProcessor.h"
#include "framework/base/Colours.h"

#include "shell/ZEV_PluginShell.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace ZEV {

using namespace juce::gl;

namespace {

constexpr float kQuarterTurn = juce::MathConstants<float>::halfPi;
// The camera reaches cameraDistance only if kZoomFrames of these steps add up to kDistanceStep, as
// 30 of them do for ten metres.
constexpr float kZoomStep = 1.0f / 3.0f; // metres per frame
constexpr float kDistanceStep = 10.0f;
// A recentring never takes more quarter turns than a full circle.
constexpr int kMaxRecenterTurns = 4;

glm::vec3 rotateAboutY(glm::vec3 p, float angle)
{
    return glm::vec3(glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0.0f, 1.0f, 0.0f)) * glm::vec4(p, 1.0f));
}

// OpenGL cameras look along negative z, so z is mirrored: 2 becomes -2.
glm::vec3 scenePosition(ZvVector const& p) { return { p.x, p.y, -p.z }; }

} // namespace

Panner3d::Panner3d(Audio::ZEVSpatialiser& owner)
    : processor(&owner), shellClient(PluginShell::get())
{
    camera = std::make_unique<Camera>(glm::vec2(static_cast<float>(getWidth()), static_cast<float>(getHeight())), 45.0f,
                                      0.1f, 1000.0f);
    camera->setPosition({ 0.0f, 10.0f * std::sin(kStartElevation), 10.0f * std::cos(kStartElevation) });
    camera->setRotation(glm::vec3(-kStartPitch, 0.0f, 0.0f));
    overlayImage = juce::Image(juce::Image::ARGB, 1000, 300, true);
    publishOverlay(overlayImage);

    // placeCameraAtStoredRotation turns this vector, so it has to be set before the call.
    rotationStart = camera->getPosition();
    placeCameraAtStoredRotation();
    auto const start = camera->getPosition();
    floorRadius.store(std::sqrt(start.x * start.x + start.z * start.z));

    setMouseClickGrabsKeyboardFocus(true);
    setWantsKeyboardFocus(true);
    setRepaintsOnMouseActivity(true);

    // Renderer and format have to be set before attachTo, after which the render thread may start
    // using the members prepared above.
    openGLContext.setRenderer(this);
    openGLContext.setMultisamplingEnabled(true);
    juce::OpenGLPixelFormat format(8, 8, 16, 0);
    format.multisamplingLevel = 8;
    openGLContext.setPixelFormat(format);
    // The view draws nothing through JUCE's component painting: rendering
    // then never waits for the message thread.
    openGLContext.setComponentPaintingEnabled(false);
    openGLContext.setContinuousRepainting(false);
    openGLContext.attachTo(*this);
    visibilityChanged();
}

void Panner3d::visibilityChanged()
{
    // A hidden view needs neither timer, and a running one is not started again, since that would
    // restart its interval.
    if (!isVisible()) {
        repaintTimer.stopTimer();
        stopTimer();
        return;
    }
    if (!isTimerRunning())
        startTimer(50);
    if (!repaintTimer.isTimerRunning())
        repaintTimer.startTimerHz(60);
}

Panner3d::~Panner3d()
{
    // Timers stop first so that no callback meets a half-destroyed view; detach then ends
    // rendering while the objects it uses still exist.
    repaintTimer.stopTimer();
    stopTimer();
    openGLContext.detach();
}

void Panner3d::placeCameraAtStoredRotation()
{
    float const angle = static_cast<float>(processor.load()->panner3dRotationDeg.load())
        * juce::MathConstants<float>::pi / 180.0f;
    camera->setPosition(rotateAboutY(rotationStart, angle));
    camera->pointAtOrigin();
}

void Panner3d::moveCameraToDistance(float distance)
{
    glm::vec3 const p = camera->getPosition();
    // At the origin there is no direction to keep, and dividing by the length would fail.
    // Otherwise only the length changes: (0, 6, 8) with distance 20 becomes (0, 12, 16).
    float const length = glm::length(p);
    camera->setPosition(length < 1e-8f ? glm::vec3(0.0f) : p / length * distance);
}

void Panner3d::resized()
{
    // The render thread reads these copies, since component bounds belong to the message thread.
    viewWidth.store(getWidth());
    viewHeight.store(getHeight());
    float const s = static_cast<float>(openGLContext.getRenderingScale());
    int const w = static_cast<int>(static_cast<float>(getWidth()) * s);
    int const h = static_cast<int>(static_cast<float>(getHeight()) * s);
    if (w > 0 && h > 0) {
        overlayImage = overlayImage.rescaled(w, h, juce::Graphics::mediumResamplingQuality);
        publishOverlay(overlayImage);
    }
}

void Panner3d::publishOverlay(juce::Image const& image)
{
    // A copy of its own: the GL thread may still draw the previous one.
    auto copy = image.createCopy();
    {
        // The lock covers only the handover of a reference-counted handle; the slow pixel copy is
        // already done.
        std::lock_guard<std::mutex> guard(overlayLock);
        publishedOverlay = copy;
    }
    // shownValues includes this counter, so a new overlay alone is enough to request a frame.
    overlayGeneration.fetch_add(1);
}

bool Panner3d::zoomIn()
{
    // All animations share one frame counter, so a second one is refused while one runs. False
    // tells the caller that nothing was started, here or at the limit.
    if (animating.load() || std::fabs(cameraDistance.load() - kMinDistance) < 1e-6f)
        return false;
    zoomingIn.store(true);
    // The target changes at once, while zoomAnimation moves the camera in fixed steps without
    // reading it; the value serves the limit tests.
    cameraDistance.store(std::max(cameraDistance.load() - kDistanceStep, kMinDistance));
    animating.store(true);
    return true;
}

bool Panner3d::zoomOut()
{
    if (animating.load() || std::fabs(cameraDistance.load() - kMaxDistance) < 1e-6f)
        return false;
    animating.store(true);
    zoomingOut.store(true);
    cameraDistance.store(std::min(cameraDistance.load() + kDistanceStep, kMaxDistance));
    return true;
}

void Panner3d::rotateLeft()
{
    if (animating.load())
        return;
    rotatingLeft.store(true);
    animating.store(true);
}

void Panner3d::rotateRight()
{
    if (animating.load())
        return;
    rotatingRight.store(true);
    animating.store(true);
}

void Panner3d::recenter()
{
    if (animating.load())
        return;
    // renderOpenGL runs this as repeated left quarter turns until the camera's y rotation is zero.
    recentering.store(true);
    animating.store(true);
}

void Panner3d::bindToProcessor(Audio::ZEVSpatialiser& owner)
{
    // The pointer is stored before the flag, so a frame that sees the flag also sees the new
    // processor.
    processor.store(&owner);
    placementPending.store(true);
}

void Panner3d::updateToCurrent2DPannerZoomLevel()
{
    // No animation here: the next frame jumps to this distance. The value goes in before the flag
    // for the same reason as in bindToProcessor.
    cameraDistance.store(processor.load()->mapSize.load());
    distancePending.store(true);
}

void Panner3d::newOpenGLContextCreated()
{
    (void)openGLContext.setSwapInterval(0);
    sourceSpheres.clear();
    directivityCones.clear();
    directivityArrows.clear();
    for (int i = 0; i < PannerUI::kNumPucks; ++i) {
        sourceSpheres.push_back(std::make_unique<Sphere>(openGLContext, 0.15f, Colours::Palette[static_cast<size_t>(i)],
                                                         Sphere::kDefaultFragmentShader));
        directivityCones.push_back(
            std::make_unique<LightRayCone>(openGLContext, i, LightRayCone::kDefaultFragmentShader));
        directivityArrows.push_back(
            std::make_unique<LightRayArrow>(openGLContext, i, LightRayArrow::kDefaultFragmentShader));
        sourceSpheres.back()->initialise();
        directivityCones.back()->initialise();
        directivityArrows.back()->initialise();
    }
    listenerSphere = std::make_unique<Sphere>(openGLContext, 0.15f, juce::Colours::white, Sphere::kDefaultFragmentShader);
    listenerSphere->initialise();
    listenerSphere->position = glm::vec3(0.0f);
    listenerArrow = std::make_unique<LightRayArrow>(openGLContext, -1, LightRayArrow::kDefaultFragmentShader);
    listenerArrow->initialise();
    listenerArrow->position = { 0.0f, 0.0f, -0.02f };
    listenerArrow->setDirectionParams(DirectionalFilterParams {});

    // The size of the 2D map in metres serves as camera distance, so both views begin at a
    // matching zoom.
    cameraDistance.store(processor.load()->mapSize.load());
    moveCameraToDistance(cameraDistance.load());
    floorGrid = std::make_unique<FloorGrid>(openGLContext, Colours::boxGridLine, FloorGrid::kDefaultFragmentShader);
    floorGrid->initialise();
    floorGrid->setDistance(cameraDistance.load());
    compass = std::make_unique<Compass>(openGLContext, juce::Colours::grey, Compass::kDefaultFragmentShader);
    compass->initialise();
}

void Panner3d::renderOpenGL()
{
    int const width = viewWidth.load(), height = viewHeight.load();
    auto* owner = processor.load();
    if (width <= 0 || height <= 0 || !floorGrid)
        return;
    float const s = static_cast<float>(openGLContext.getRenderingScale());
    camera->setScreenDimensions({ static_cast<float>(width), static_cast<float>(height) });
    // The viewport moves by what timerCallback measured, in physical pixels: 30 cut off on the
    // left at scale 2 gives x -60.
    glViewport(static_cast<GLint>(-(viewportOffsetX.load() * s)), static_cast<GLint>(viewportOffsetY.load() * s),
               static_cast<GLsizei>(static_cast<float>(width) * s), static_cast<GLsizei>(static_cast<float>(height) * s));
    juce::OpenGLHelpers::clear(Colours::CardBackground);
    // Set anew for each frame because render2D switches culling and dithering off.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DITHER);

    // exchange takes a request once and loses none that arrives later. Placement precedes
    // distance, because it sets the camera from rotationStart with that vector's length, which the
    // distance then corrects.
    if (placementPending.exchange(false)) {
        placeCameraAtStoredRotation();
        animationStep = 0;
    }
    if (distancePending.exchange(false)) {
        moveCameraToDistance(cameraDistance.load());
        floorGrid->setDistance(cameraDistance.load());
    }
    if (rotatingLeft.load())
        rotateAnimation(Left);
    if (rotatingRight.load())
        rotateAnimation(Right);
    if (zoomingIn.load())
        zoomAnimation(In);
    if (zoomingOut.load())
        zoomAnimation(Out);
    if (recentering.load())
        rotateAnimation(Left);

    camera->update();
    auto const& projection = camera->getProjection();
    auto const& view = camera->getView();
    auto const p = camera->getPosition();
    floorRadius.store(std::sqrt(p.x * p.x + p.z * p.z));
    floorGrid->updateAndDraw(projection, view);
    compass->updateAndDraw(projection, view);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);

    // A stored index outside the range is limited, 9 to 6 for example, so the lookups below stay
    // inside their arrays.
    int const selected = juce::jlimit(0, PannerUI::kNumPucks - 1, owner->selectedSource.load());
    auto& selectedSource = owner->getAudioSource(selected);
    if (selectedSource.getParameter(Audio::Source::DirectionalToggle)->getValue() != 0.0f) {
        auto const state = selectedSource.getViewState();
        if (state.hasSpatialiser != 0) {
            auto& cone = *directivityCones[static_cast<size_t>(selected)];
            auto& arrow = *directivityArrows[static_cast<size_t>(selected)];
            cone.position = arrow.position = scenePosition(state.position);
            cone.setDirectionParams(state.directivity);
            arrow.setDirectionParams(state.directivity);
            cone.updateAndDraw(projection, view);
            arrow.updateAndDraw(projection, view);
        }
    }
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);

    int const active = PannerUI::numActiveSources(owner->getInputType());
    for (int i = 0; i < active; ++i) {
        auto const state = owner->getAudioSource(i).getViewState();
        if (state.hasSpatialiser == 0)
            continue;
        auto& sphere = *sourceSpheres[static_cast<size_t>(i)];
        sphere.position = scenePosition(state.position);
        sphere.updateAndDraw(projection, view);
    }
    listenerSphere->updateAndDraw(projection, view);

    float const yaw = shellClient.getListenerYaw() * 0.017453292f;
    float const pitch = shellClient.getListenerPitch() * 0.017453292f;
    DirectionalFilterParams listener;
    // Quaternion of the pitch about x followed by the yaw about y, built from half angles in the
    // order x, y, z, w. Yaw 90 with pitch 0 gives (0, 0.707, 0, 0.707).
    listener.orientation = { std::sin(pitch / 2) * std::cos(yaw / 2), std::cos(pitch / 2) * std::sin(yaw / 2),
                             -std::sin(pitch / 2) * std::sin(yaw / 2), std::cos(pitch / 2) * std::cos(yaw / 2) };
    listener.level = 1.0f;
    listener.frequencyScale = 1.0f;
    listener.coneAngle = 150.01f;
    listener.toListener = { 0.0f, 0.0f, 1.0f };
    listener.forward = { 0.0f, 0.0f, 1.0f };
    listenerArrow->setDirectionParams(listener);
    listenerArrow->updateAndDraw(projection, view);

    render2D();
    repaintGate.frameDrawn();
}

void Panner3d::render2D()
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    {
        // The render thread never waits for this lock. If it is taken, the previous overlay is
        // drawn once more, and the counter raised after the handover brings another frame.
        std::unique_lock<std::mutex> guard(overlayLock, std::try_to_lock);
        if (guard.owns_lock())
            glOverlay = publishedOverlay;
    }
    float const s = static_cast<float>(openGLContext.getRenderingScale());
    float const w = static_cast<float>(viewWidth.load()), h = static_cast<float>(viewHeight.load());
    std::unique_ptr<juce::LowLevelGraphicsContext> context(
        juce::createOpenGLGraphicsContext(openGLContext, juce::roundToInt(w * s), juce::roundToInt(h * s)));
    if (context != nullptr && glOverlay.isValid()) {
        juce::Graphics g(*context);
        g.addTransform(juce::AffineTransform::scale(s));
        // The floor radius changes while the camera moves, so the labels go stale; the message
        // thread redraws them at its next timer tick.
        if (animating.load())
            overlayDirty.store(true);
        g.drawImage(glOverlay,
                    { static_cast<float>(-static_cast<int>(viewportOffsetX.load())),
                      static_cast<float>(-static_cast<int>(viewportOffsetY.load())), w, h });
    }
    context.reset();
    glEnable(GL_DEPTH_TEST);
}

void Panner3d::rotateAnimation(Direction direction)
{
    float const d = static_cast<float>(direction);
    // Each frame turns the remembered start position by the whole angle so far, so rounding errors
    // do not pile up.
    if (animationStep == 0)
        rotationStart = camera->getPosition();
    animationStep += recentering.load() ? 2 : 1;
    float const angle = static_cast<float>(animationStep) * d * kQuarterTurn / static_cast<float>(kRotationFrames);
    camera->setPosition(rotateAboutY(rotationStart, angle));
    camera->pointAtOrigin();
    if (animationStep < kRotationFrames)
        return;

    glm::vec3 const last = camera->getPosition();
    // The last position is computed from exactly a quarter turn, since steps of two may pass the
    // frame count. Residue such as 4e-7 is set to zero so that it does not carry into the next
    // turn.
    glm::vec3 end = rotateAboutY(rotationStart, d * kQuarterTurn);
    for (int c = 0; c < 3; ++c)
        if (std::fabs(last[c]) < 1e-6f)
            end[c] = 0.0f;
    camera->setPosition(end);
    animationStep = 0;
    (direction == Right ? rotatingRight : rotatingLeft).store(false);
    bool stillRecentering = false;
    if (recentering.load()) {
        ++recenterTurns;
        // A y rotation of zero means the camera is back in front. The turn limit ends the search
        // if rounding keeps the angle from ever matching.
        if (std::fabs(camera->getRotation().y) < 1e-6f || recenterTurns >= kMaxRecenterTurns) {
            recentering.store(false);
            recenterTurns = 0;
        } else {
            stillRecentering = true;
        }
    }
    // A recentring that goes on keeps the view busy: nothing else may use
    // the frame counter meanwhile.
    animating.store(stillRecentering);
}

void Panner3d::zoomAnimation(Direction direction)
{
    glm::vec3 p = camera->getPosition();
    float const length = glm::length(p);
    glm::vec3 const u = length < 1e-8f ? glm::vec3(0.0f) : p / length;
    p += static_cast<float>(direction) * kZoomStep * u;
    floorGrid->setDistance(glm::length(p));
    camera->setPosition(p);
    if (++animationStep < kZoomFrames)
        return;
    (direction == Out ? zoomingOut : zoomingIn).store(false);
    animationStep = 0;
    animating.store(false);
}

void Panner3d::openGLContextClosing()
{
    for (size_t i = 0; i < sourceSpheres.size(); ++i) {
        // GL resources can only be released while the context is still active, so shutdown comes
        // before the objects are deleted.
        sourceSpheres[i]->shutdown();
        directivityCones[i]->shutdown();
        directivityArrows[i]->shutdown();
    }
    sourceSpheres.clear();
    directivityCones.clear();
    directivityArrows.clear();
    for (Object3D* o : { static_cast<Object3D*>(floorGrid.get()), static_cast<Object3D*>(listenerSphere.get()),
                         static_cast<Object3D*>(listenerArrow.get()), static_cast<Object3D*>(compass.get()) })
        if (o != nullptr)
            o->shutdown();
    animationStep = 0;
}

void Panner3d::timerCallback()
{
    if (parentViewport == nullptr)
        parentViewport = findParentComponentOfClass<juce::Viewport>();
    if (parentViewport != nullptr) {
        auto const view = getScreenBounds();
        auto const port = parentViewport->getScreenBounds();
        int const dx = view.getX() - port.getX();
        // Only the parts cut off on the left and at the bottom count: a view at x 70 in a viewport
        // at 100 gives offset 30, and a bottom edge 40 below gives -40.
        viewportOffsetX.store(static_cast<float>(-std::min(dx, 0)));
        int const bottom = view.getBottom() - port.getBottom();
        viewportOffsetY.store(static_cast<float>(-std::max(bottom, 0)));
    }
    if (overlayDirty.exchange(false))
        redrawOverlay();
}

RepaintGate::Values Panner3d::shownValues() const
{
    // Everything a still frame depends on belongs in this list; a value left out could change
    // without the picture following.
    RepaintGate::Values values;
    auto* owner = processor.load();
    values.add({ float(viewWidth.load()), float(viewHeight.load()), float(openGLContext.getRenderingScale()),
                 viewportOffsetX.load(), viewportOffsetY.load(), float(overlayGeneration.load()),
                 shellClient.getListenerYaw(), shellClient.getListenerPitch() });
    int const selected = juce::jlimit(0, PannerUI::kNumPucks - 1, owner->selectedSource.load());
    int const active = PannerUI::numActiveSources(owner->getInputType());
    values.add({ float(selected), float(active),
                 owner->getAudioSource(selected).getParameter(Audio::Source::DirectionalToggle)->getValue() });
    for (int i = 0; i < PannerUI::kNumPucks; ++i) {
        // The selected source stays in even when its sphere is not drawn, because its cone may be.
        // Stereo with source 5 selected lists 0, 1 and 5.
        if (i >= active && i != selected)
            continue;
        auto const state = owner->getAudioSource(i).getViewState();
        auto const& d = state.directivity;
        values.add({ float(state.hasSpatialiser), state.position.x, state.position.y, state.position.z });
        if (i == selected)
            values.add({ d.orientation.x, d.orientation.y, d.orientation.z, d.orientation.w, d.level, d.frequencyScale,
                         d.coneAngle, d.toListener.x, d.toListener.y, d.toListener.z, d.forward.x, d.forward.y,
                         d.forward.z });
    }
    return values;
}

void Panner3d::repaintIfChanged()
{
    if (!isShowing()) {
        repaintGate.forget();
        return;
    }
    // The camera is not among the shown values, so its pending and running moves are reported
    // separately.
    bool const moving = animating.load() || placementPending.load() || distancePending.load();
    if (repaintGate.wantsFrame(shownValues(), moving))
        openGLContext.triggerRepaint();
}

void Panner3d::redrawOverlay()
{
    if (!overlayImage.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;
    overlayImage.clear(overlayImage.getBounds());
    juce::Graphics g(overlayImage);
    // Half the floor radius, cut to whole metres: 9 gives 4.
    int const metres = static_cast<int>(floorRadius.load() * 0.5f);
    g.setFont(juce::Font("Arial", 12.0f, juce::Font::plain));
    g.setColour(juce::Colours::grey);
    int const y0 = static_cast<int>(static_cast<float>(getHeight()) * 0.5f - 8.0f);
    g.drawText("-" + juce::String(metres) + "m", 5, y0, 60, 16, juce::Justification::centredLeft, true);
    g.drawText(juce::String(metres) + "m", getWidth() - 35, y0, 30, 16, juce::Justification::centredRight, true);
    juce::Rectangle<int> const spacing(getWidth() - 105, getHeight() - 20, 100, 15);
    g.setColour(Colours::Background);
    g.fillRect(spacing);
    g.setColour(Colours::boxGridLine);
    g.drawText("Grid Spacing: 1m", spacing, juce::Justification::centred, true);
    // Component painting is switched off for this view, so its border has to be part of the
    // overlay.
    PannerUI::paintBorder(g, this);
    publishOverlay(overlayImage);
}

} // namespace ZEV
