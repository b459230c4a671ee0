// The breakout player's GL side: the set-up of each context, one frame in
// either projection, the upload of new frames and the per-frame call to the
// message thread.
#include "spatialiser/breakout/BreakoutPlayer.h"
#include "spatialiser/video/SharedGlRenderer.h"
#include "spatialiser/processor/SpatialiserParameters.h"
#include "spatialiser/tracker/TrackerVideoPlayer.h"

#include "BinaryData.h"

#include <glm/gtc/quaternion.hpp>

namespace ZEV {

namespace {
using namespace juce::gl;

constexpr int kRepaintHz = 60;
constexpr float kFieldOfView = 45.0f;
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 1.1f;
constexpr float kMostVeil = 0.7f;
} // namespace

BreakoutPlayer::BreakoutPlayer() : opacity(float(kEquirectOpacity.defaultValue))
{
    addChildComponent(getOpacitySliderPopup());
    context.setRenderer(this);
    context.setContinuousRepainting(false);
    // JUCE's painting of components on the shared render thread crashes
    // Mesa when the window hides while other contexts render: the pucks
    // and labels are painted on the message thread into an overlay image
    // that the flat projection draws.
    context.setComponentPaintingEnabled(false);
    context.attachTo(*this);
    addMouseListener(this, true);
    self = this;
    followShowing();
}

void BreakoutPlayer::followShowing()
{
    if (!isShowing())
        stopTimer();
    else if (!isTimerRunning())
        startTimerHz(kRepaintHz);
}

BreakoutPlayer::~BreakoutPlayer()
{
    ready = false;
    stopTimer();
    context.detach();
    // A per-frame call still queued finds no player.
    masterReference.clear();
    removeMouseListener(this);
    for (int index = labels.size(); --index >= 0;)
        removeChildComponent(labels[index]);
    labels.clear(true);
    for (auto& mirror : mirrors) {
        removeMouseListener(mirror.get());
        mirror->removePucksFromComponent(*this);
    }
    mirrors.clear();
}

void BreakoutPlayer::attachGlContextToParentComponent()
{
    context.attachTo(*this);
}

float BreakoutPlayer::veilAlpha(float percent) { return kMostVeil * juce::jlimit(0.0f, 1.0f, percent / 100.0f); }

void BreakoutPlayer::frameStored(const VideoFrame* store)
{
    frameStepThread.store(std::this_thread::get_id());
    frame.store(store);
    (void)newFrame.exchange(true);
}

void BreakoutPlayer::launchVRMode()
{
    if (auto renderer = SharedGlRenderer::get())
        renderer->launchVRPlayer();
}

void BreakoutPlayer::resized()
{
    {
        std::lock_guard<std::mutex> guard(cameraLock);
        if (camera != nullptr)
            camera->setScreenDimensions({ float(getWidth()), float(getHeight()) });
    }
    drawWidth = getWidth();
    drawHeight = getHeight();
    for (auto& mirror : mirrors)
        mirror->setBounds(getLocalBounds());
    getOpacitySliderPopup().applyDefaultBounds(*this);
    std::lock_guard<std::mutex> guard(gridLock);
    grid.cacheGraphics(float(getWidth()), float(getHeight()));
}

void BreakoutPlayer::newOpenGLContextCreated()
{
    ready = false;
    // One render thread serves every context of the bundle: vsync on each
    // would divide the frame rate. The timer paces the frames.
    (void)context.setSwapInterval(0);
    {
        auto made = std::make_unique<Camera>(glm::vec2(float(drawWidth.load()), float(drawHeight.load())),
                                             kFieldOfView, kNearPlane, kFarPlane);
        std::lock_guard<std::mutex> guard(cameraLock);
        camera = std::move(made);
    }
    juce::MemoryInputStream stream(BinaryData::ProjectionSphereBlend_obj,
                                   size_t(BinaryData::ProjectionSphereBlend_objSize), false);
    sphere = std::make_unique<Mesh>(stream, context, kfragmentShader);
    sphere->flipTextureV();
    sphere->flipTextureU();
    // Stereo video: the sphere samples one eye's half. Read at each context
    // start only; never builds a renderer on this thread.
    auto const renderer = SharedGlRenderer::getWithoutCreating();
    int const format = renderer != nullptr ? renderer->getVideoFormat() : VideoFileInfo::Mono;
    if (format == VideoFileInfo::OverUnder)
        for (auto& uv : sphere->uvs)
            uv.y = uv.y * 0.5f + 0.5f;
    else if (format == VideoFileInfo::SideBySide)
        for (auto& uv : sphere->uvs)
            uv.x = uv.x * 0.5f;
    sphere->initialise();
    sphere->rotation = glm::quat(-4.371139e-8f, 0.0f, 1.0f, 0.0f);

    if (!loudnessRenderer.initialise(context))
        return;
    juce::Array<Aed> directions;
    for (int index = 0; index < LoudnessRenderer::kDirections; ++index)
        directions.add(shellClient.getRMSPos(index));
    loudnessRenderer.setLoudnessPos(directions);
    videoTexture = std::make_unique<GlTexture>();
    (void)newFrame.exchange(true);
    if (videoRenderer.initialise(context)) {
        glThread = std::this_thread::get_id();
        ready = true;
    }
}

void BreakoutPlayer::openGLContextClosing()
{
    ready = false;
    if (sphere != nullptr)
        sphere->shutdown();
    videoRenderer.shutDown();
    loudnessRenderer.shutDown();
    videoTexture.reset();
    shownOverlay = {};
}

void BreakoutPlayer::postFrameUpdate()
{
    // One call at a time: a busy message thread gets no pile of them.
    if (framePosted.exchange(true))
        return;
    juce::MessageManager::callAsync([player = self] {
        if (auto* target = player.get()) {
            target->updateComponentForMode(target->updateClientConnections());
            target->paintOverlay();
            target->framePosted = false;
        }
    });
}

void BreakoutPlayer::renderOpenGL()
{
    postFrameUpdate();
    followShellOrientation();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ready.load() || frame.load() == nullptr)
        return;
    uploadNewFrame();
    int const current = mode.load();
    if (current == Flat)
        renderFlat();
    else if (current == Sphere)
        renderSphere();
}

void BreakoutPlayer::uploadNewFrame()
{
    if (!newFrame.exchange(false) || videoTexture == nullptr)
        return;
    // The store is read in place: only the frame step's render thread writes it.
    jassert(frameStepThread.load() == std::thread::id {} || frameStepThread.load() == std::this_thread::get_id());
    auto const* store = frame.load();
    uploadVideoFrame(*videoTexture, store->pixels, store->width, store->height);
}

void BreakoutPlayer::renderFlat()
{
    auto const renderer = SharedGlRenderer::getWithoutCreating();
    if (renderer == nullptr || videoTexture == nullptr)
        return;
    auto const projection = projectionForFormat(renderer->getVideoFormat());
    videoRenderer.render(*videoTexture, projection);
    if (loudnessShown.load()) {
        juce::Array<float> levels;
        int const count = shellClient.getSpatRMSArraySize();
        for (int index = 0; index < count; ++index)
            levels.add(shellClient.getRMS(index));
        loudnessRenderer.setLoudnessValues(levels);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        loudnessRenderer.render(*videoTexture, projection);
        glDisable(GL_BLEND);
    }
    render2D();
}

void BreakoutPlayer::render2D()
{
    auto const s = float(context.getRenderingScale());
    renderingScale = s;
    int const w = drawWidth.load(), h = drawHeight.load();
    std::unique_ptr<juce::LowLevelGraphicsContext> glContext(
        createOpenGLGraphicsContext(context, juce::roundToInt(float(w) * s), juce::roundToInt(float(h) * s)));
    if (glContext == nullptr)
        return;
    juce::Graphics g(*glContext);
    g.addTransform(juce::AffineTransform::scale(s));
    g.setColour(juce::Colours::black.withAlpha(veilAlpha(opacity.load())));
    g.fillRect(0, 0, w, h);
    if (std::unique_lock<std::mutex> lock(gridLock, std::try_to_lock); lock.owns_lock()) {
        grid.showGrid(gridShown.load());
        grid.paint(g, *this);
    }
    {
        // A drawn image is let go only here, where the context is current:
        // the GL renderer keeps a texture per image.
        std::lock_guard<std::mutex> lock(overlayLock);
        if (pendingOverlay.isValid()) {
            shownOverlay = std::move(pendingOverlay);
            shownOverlayScale = pendingOverlayScale;
        }
    }
    if (shownOverlay.isValid())
        g.drawImageTransformed(shownOverlay, juce::AffineTransform::scale(1.0f / shownOverlayScale));
}

void BreakoutPlayer::paintOverlay()
{
    if (mode.load() != Flat || getWidth() <= 0 || getHeight() <= 0)
        return;
    float const s = juce::jmax(1.0f, renderingScale.load());
    juce::Image painted(juce::Image::ARGB, juce::roundToInt(float(getWidth()) * s),
                        juce::roundToInt(float(getHeight()) * s), true, juce::SoftwareImageType());
    {
        juce::Graphics g(painted);
        g.addTransform(juce::AffineTransform::scale(s));
        paintEntireComponent(g, true);
    }
    // The image replaced here was never drawn.
    std::lock_guard<std::mutex> lock(overlayLock);
    pendingOverlay = std::move(painted);
    pendingOverlayScale = s;
}

void BreakoutPlayer::renderSphere()
{
    if (videoTexture != nullptr && videoTexture->getName() != 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, videoTexture->getName());
    }
    glm::mat4 projection, view;
    {
        std::lock_guard<std::mutex> guard(cameraLock);
        // A resize racing the camera's making must not leave it at the old size.
        camera->setScreenDimensions({ float(drawWidth.load()), float(drawHeight.load()) });
        camera->update();
        projection = camera->getProjection();
        view = camera->getView();
    }
    sphere->updateAndDraw(projection, view);
}

} // namespace ZEV
