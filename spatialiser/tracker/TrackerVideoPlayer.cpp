/*
 * Follows an object in the video by drawing the sphere, reading the picture back and turning the
 * tracker's rectangle into angles. The message thread queues a region in a ring of requests; the
 * GL thread takes it in renderOpenGL(), points the camera at it and starts a tracker. Each later
 * requested frame is drawn, read back and tracked, then the camera is turned towards the object
 * for the next one. Results go through a second ring to getTrackedRectangle(), which uses the
 * generation tag to skip those of replaced trackers.
 */
#include "spatialiser/tracker/TrackerVideoPlayer.h"
#include "spatialiser/video/GlTexture.h"

#include "BinaryData.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace ZEV {

const char* const kfragmentShader = "#version 120\nvarying vec2 uv;\nuniform sampler2D sampler;\nvoid main(void)\n{\n"
                                    "vec4 pixel = texture2D(sampler, uv)\n;gl_FragColor = vec4(pixel.z, pixel.y, "
                                    "pixel.x, pixel.w);}\n";

namespace {
using namespace juce::gl;

constexpr float kDegreesPerRadian = 57.29578f;

// The equirectangular mapping of a point of a view of W x H pixels.
Aed directionOfPoint(float px, float py, float W, float H)
{
    // The clamp keeps points outside the view on its edge. In a view of 800 x 400, the point (600,
    // 100) gives azimuth 0.75 * 360 - 180 = 90 and elevation -(0.25 * 180 - 90) = 45. W and H must
    // not be zero; initOnGlThread() checks that.
    return { juce::jlimit(0.0f, 1.0f, px / W) * 360.0f - 180.0f, -(juce::jlimit(0.0f, 1.0f, py / H) * 180.0f - 90.0f),
             0.0f };
}

std::unique_ptr<Mesh> makeSphere(juce::OpenGLContext& context)
{
    // The last argument tells the stream not to copy: it reads the embedded data in place, which
    // lives as long as the program.
    juce::MemoryInputStream stream(BinaryData::ProjectionSphereBlend_obj,
                                   size_t(BinaryData::ProjectionSphereBlend_objSize), false);
    return std::make_unique<Mesh>(stream, context, kfragmentShader);
}

bool finite(Aed const& a) { return std::isfinite(a.azimuth) && std::isfinite(a.elevation) && std::isfinite(a.distance); }
} // namespace

TrackerVideoPlayer::TrackerVideoPlayer(int width, int height, float fieldOfView, float zNear, float zFar)
    : viewWidth(width), viewHeight(height)
{
    // The GL context needs a component with a native window, so this one goes on the desktop, deaf
    // to mouse and keys.
    addToDesktop(juce::ComponentPeer::windowIgnoresMouseClicks | juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(true);
    setSize(width, height);
    setOpaque(true);
    // Puts the whole window left of and above the origin: a 400 x 300 view goes to (-600, -450)
    // and ends at (-200, -150).
    setTopLeftPosition(-width / 2 - width, -height / 2 - height);
    context.setComponentPaintingEnabled(false);
    // Four bytes a pixel, with room for a display scale of 2 in both directions; renderOpenGL()
    // enlarges it when the measured scale needs more.
    readBack.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 16u, 0);
    camera = std::make_unique<Camera>(glm::vec2(float(width), float(height)), fieldOfView, zNear, zFar);
    sphere = makeSphere(context);
    renderer = SharedGlRenderer::get();
    // JUCE wants the renderer set before the context is attached.
    context.setRenderer(this);
    // Registered only once the camera and sphere exist, because the client calls can attach the
    // context, and its GL thread uses both.
    if (renderer != nullptr)
        renderer->addClient(*this);
    context.setContinuousRepainting(false);
}

TrackerVideoPlayer::~TrackerVideoPlayer()
{
    // The order matters: rendering work is switched off, the shared renderer lets go of this
    // client, and then detach() ends the GL rendering while the sphere and camera still exist.
    glReady.exchange(false);
    if (renderer != nullptr)
        renderer->removeClient(*this);
    context.detach();
    removeFromDesktop();
}

// JUCE honours the shared context only when it is set before attaching. Sharing is what makes the
// video texture's name valid in this view's context.
void TrackerVideoPlayer::setGlSharedContext(void* nativeContext) { context.setNativeSharedContext(nativeContext); }
void TrackerVideoPlayer::attachGlContextToParentComponent() { context.attachTo(*this); }
void TrackerVideoPlayer::detachGlContextFromParentComponent() { context.detach(); }

// The view is never seen: it draws only for a tracker, running or asked for.
void TrackerVideoPlayer::refreshFrame()
{
    // A pending reset needs a frame too, since the tracker is dropped only inside renderOpenGL().
    if (!tracking.load() && requestsRead.load() == requestsWritten.load() && !resetRequested.load())
        return;
    // Counted before the repaint is triggered, so that the render it causes finds framesDone
    // behind and does the work.
    framesRequested.fetch_add(1);
    context.triggerRepaint();
}

void TrackerVideoPlayer::newOpenGLContextCreated()
{
    // Stays false until the sphere is initialised in the new context, so renderOpenGL() cannot
    // draw with it earlier.
    glReady.exchange(false);
    (void)context.setSwapInterval(0);
    if (renderer == nullptr)
        return;
    // Closing a context releases the sphere's data with its GL objects.
    if (sphere->getVertices().empty()) {
        sphere = makeSphere(context);
        textureFlipped = false;
    }
    // Done once for each loaded mesh: a mesh that outlives its context keeps its flipped
    // coordinates, and a reloaded one is flipped afresh.
    if (!textureFlipped) {
        sphere->flipTextureV();
        sphere->flipTextureU();
        textureFlipped = true;
    }
    sphere->initialise();
    // unproject() reads the depth buffer, so the sphere must write depth, and the range 0 to 1
    // must match the 2 * depth - 1 used there.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glReady.exchange(true);
}

void TrackerVideoPlayer::openGLContextClosing()
{
    glReady.exchange(false);
    sphere->shutdown();
}

void TrackerVideoPlayer::renderOpenGL()
{
    // Repaints that refreshFrame() did not ask for skip the work once framesDone has caught up,
    // and just clear the window.
    if (glReady.load() && renderer != nullptr && renderer->getVideoTexture() != nullptr
        && framesDone < framesRequested.load()) {
        ++framesDone;
        if (!scaleMeasured) {
            GLint viewport[4] = { 0, 0, 0, 0 };
            glGetIntegerv(GL_VIEWPORT, viewport);
            // The viewport counts physical pixels: 800 for a view 400 wide gives a scale of 2. It
            // is measured once and then kept.
            scale = viewport[2] > 0 ? float(viewport[2]) / float(viewWidth) : 1.0f;
            scaleMeasured = true;
            measuredScale.store(scale);
            // Whatever the display's scale, the read-back holds a whole frame.
            auto const needed = size_t(int(float(viewWidth) * scale)) * size_t(int(float(viewHeight) * scale)) * 4u;
            if (readBack.size() < needed)
                readBack.assign(needed, 0);
        }
        // The exchange takes each reset once. It comes before the requests, so a reset followed by
        // a new region drops the old tracker and not the new one.
        bool expected = true;
        if (resetRequested.compare_exchange_strong(expected, false))
            dropTracker();
        if (requestsRead.load() != requestsWritten.load())
            initOnGlThread();
        // The tracker learns its target from the first frame it sees: never
        // from the black of a video that shows no frame yet.
        if (tracker != nullptr && renderer->getShownFrameNumber() >= 0) {
            // Also wipes what initOnGlThread() drew with the same depth and colour buffers.
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (auto* texture = renderer->getVideoTexture(); texture != nullptr && texture->getName() != 0) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, texture->getName());
            }
            updateMeshAndCamera();
            updateTrackerFrame();
        }
        // A tracker that ended during this frame lowers the flag, and refreshFrame() then stops
        // asking for frames.
        tracking.store(tracker != nullptr);
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void TrackerVideoPlayer::updateMeshAndCamera()
{
    camera->update();
    sphere->updateAndDraw(camera->getProjection(), camera->getView());
}

void TrackerVideoPlayer::pointCamera(Aed direction)
{
    // Azimuth 0 gives a yaw of -180 degrees, azimuth 90 one of -270.
    camera->setRotation(glm::vec3(0.0f, -(direction.azimuth + 180.0f), 0.0f));
    camera->setRelativeRotation(direction.elevation, 0.0f, 0.0f, true);
}

void TrackerVideoPlayer::startTracker(RectRegion region)
{
    // The region is in view units, while the frame size is in physical pixels, the same size that
    // updateTrackerFrame() reads back.
    tracker = getTracker(TrackerType::Staple, scale, true);
    if (tracker != nullptr)
        tracker->initializeTrackerWithRegion(region, int(float(viewWidth) * scale), int(float(viewHeight) * scale));
}

void TrackerVideoPlayer::dropTracker() { tracker.reset(); }

void TrackerVideoPlayer::initOnGlThread()
{
    Request request;
    // Empties the ring and keeps the last request. Each slot is copied before requestsRead is
    // raised, because raising it frees the slot for the message thread.
    for (auto read = requestsRead.load(); read != requestsWritten.load(); read = requestsRead.load()) {
        request = requests[read % kSlots];
        requestsRead.fetch_add(1);
    }
    // The tracker being replaced stops, even when the request has no place to track.
    tracker.reset();
    trackerGeneration = request.generation;

    float const W = float(request.parentWidth), H = float(request.parentHeight);
    auto const& b = request.bounds;
    if (W <= 0.0f || H <= 0.0f)
        return;
    Aed const centre = directionOfPoint(float(b.getX() + b.getWidth() / 2), float(b.getY() + b.getHeight() / 2), W, H);
    SphericalCoordinatesRectangle corners { directionOfPoint(float(b.getX()), float(b.getY()), W, H),
                                            directionOfPoint(float(b.getRight()), float(b.getY()), W, H),
                                            directionOfPoint(float(b.getX()), float(b.getBottom()), W, H),
                                            directionOfPoint(float(b.getRight()), float(b.getBottom()), W, H) };
    orientation.setCameraLookAt(centre);
    pointCamera(centre);
    // Drawn for its matrices: the projection of the corners below needs sphere->mvp for the new
    // camera direction.
    updateMeshAndCamera();
    startTracker(getTrackerRectangleCoordinates(corners, 1.0f));
}

RectRegion TrackerVideoPlayer::getTrackerRectangleCoordinates(SphericalCoordinatesRectangle& rectangle, float radius)
{
    float const W = float(viewWidth), H = float(viewHeight);
    auto screen = [&](Aed const& corner) {
        // The 90 degrees added here are taken off again in unproject(), so both use the same
        // azimuth.
        float const a = glm::radians(corner.azimuth + 90.0f), e = glm::radians(corner.elevation);
        glm::vec4 const clip = sphere->mvp
            * glm::vec4(radius * std::cos(a) * std::cos(e), radius * std::sin(e), radius * std::sin(a) * std::cos(e), 1.0f);
        // Clip coordinates run from -1 to 1 with y upwards, the view from its top-left corner: in
        // a view 400 wide, 0.5 lands at x = 1.5 * 400 * 0.5 = 300.
        return juce::Point<float>(float(int((clip.x / clip.w + 1.0f) * W * 0.5f)),
                                  float(int(H - (clip.y / clip.w + 1.0f) * H * 0.5f)));
    };
    auto const tl = screen(rectangle.topLeft), tr = screen(rectangle.topRight);
    auto const bl = screen(rectangle.bottomLeft), br = screen(rectangle.bottomRight);
    // Perspective bends the region, so its upright bounding box is taken from the outermost
    // corners.
    float const x = std::min(tl.x, bl.x), y = std::min(tl.y, tr.y);
    return { x, y, std::max(tr.x, br.x) - x, std::max(bl.y, br.y) - y };
}

void TrackerVideoPlayer::updateTrackerFrame()
{
    int const pw = int(float(viewWidth) * scale), ph = int(float(viewHeight) * scale);
    // Rows of four-byte pixels always meet this alignment, so they lie without padding, as the
    // buffer's size assumes. GL delivers the bottom row first.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, pw, ph, GL_BGRA, GL_UNSIGNED_BYTE, readBack.data());
    IPuckTracker::VideoFrame frame { pw, ph, readBack.data() };
    RectInfo info = tracker->getTrackerLocation(frame);
    // The angles come before the camera moves: unproject() needs the matrices and depth buffer of
    // the frame just drawn.
    TrackerResultsAed result = getEquirectAnglesFromTrackerRectangle(info);
    if (!updateVideoPlayerViewport(info))
        result.status = TrackerResultsAed::kFailed;
    writeTrackerResultToBuffer(result);
}

Aed TrackerVideoPlayer::unproject(float px, float py)
{
    float const W = float(viewWidth), H = float(viewHeight);
    // The tracker's rectangle may overhang the view: read inside it, and keep
    // the far plane when the read gives nothing.
    GLint const rx = juce::jlimit(0, viewWidth - 1, int(px));
    // GL counts rows from the bottom, the tracker's rectangle from the top.
    GLint const ry = juce::jlimit(0, viewHeight - 1, int(H - py));
    float depth = 1.0f;
    glReadPixels(rx, ry, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glm::mat4 const modelView = camera->getView() * sphere->model;
    glm::mat4 const inverse = glm::inverse(camera->getProjection() * modelView);
    // Takes the point back from the view to the mesh's own space; the division by w below undoes
    // the perspective.
    glm::vec4 const p = inverse * glm::vec4(2.0f * px / W - 1.0f, 2.0f * (H - py) / H - 1.0f, 2.0f * depth - 1.0f, 1.0f);
    float const x = p.x / p.w, y = p.y / p.w, z = p.z / p.w;
    // The result lies between -270 and 90, and the wrap brings it into -180 to 180: x = z = -1
    // gives -135 - 90 = -225, which becomes 135.
    float azimuth = std::atan2(z, x) * kDegreesPerRadian - 90.0f;
    if (azimuth < -180.0f)
        azimuth += 360.0f;
    return { azimuth, std::atan2(y, std::sqrt(x * x + z * z)) * kDegreesPerRadian, std::sqrt(x * x + y * y + z * z) };
}

TrackerResultsAed TrackerVideoPlayer::getEquirectAnglesFromTrackerRectangle(RectInfo& info)
{
    TrackerResultsAed result;
    result.status = info.status;
    // Every status but tracked ends the tracker, and the record goes out with that status and
    // empty corners.
    if (info.status != TrackerResultsAed::kTracked) {
        tracker.reset();
        return result;
    }
    auto const& r = info.region;
    result.rectangle.topLeft = unproject(r.x, r.y);
    result.rectangle.bottomRight = unproject(r.x + r.width, r.y + r.height);
    // A w of zero makes the angles or distance infinite or NaN; the record is emptied so that none
    // of it reaches the panner.
    if (!finite(result.rectangle.topLeft) || !finite(result.rectangle.bottomRight)) {
        result = TrackerResultsAed {};
        result.status = TrackerResultsAed::kFailed;
        tracker.reset();
    }
    return result;
}

bool TrackerVideoPlayer::updateVideoPlayerViewport(RectInfo& info)
{
    float const W = float(viewWidth), H = float(viewHeight);
    auto const& r = info.region;
    float const u = (r.x + r.width * 0.5f) / W, v = (r.y + r.height * 0.5f) / H;
    float const fov = camera->getFov();
    // In a 400 x 300 view with a field of 75 degrees this is 100. A centre at u = 0.55, v = 0.4
    // then gives a step of 5 degrees in azimuth and 7.5 up.
    float const horizontalField = W * fov / H;
    Aed const step { horizontalField * juce::jlimit(0.0f, 1.0f, u) - horizontalField / 2.0f,
                     -(fov * juce::jlimit(0.0f, 1.0f, v) - fov / 2.0f), 0.0f };
    auto const [status, direction] = orientation.getUpdatedCameraLookAt(step);
    if (status == TrackerCameraOrientation::kLost) {
        tracker.reset();
        return false;
    }
    pointCamera(direction);
    // Past a pole the camera looks from the other side, so the old position no longer applies: a
    // new tracker starts on a rectangle of the same size in the middle of the view.
    if (status == TrackerCameraOrientation::kTurnedAtPole)
        startTracker({ (W - r.width) * 0.5f, (H - r.height) * 0.5f, r.width, r.height });
    return true;
}

void TrackerVideoPlayer::writeTrackerResultToBuffer(TrackerResultsAed const& result)
{
    auto const written = resultsWritten.load();
    // With five results unread the new one is dropped, since writing would overwrite a slot the
    // reader may be copying.
    if (written - resultsRead.load() >= kSlots)
        return;
    // The slot is filled before the count is raised, so the reader never sees a half-written
    // result.
    results[written % kSlots] = { result, trackerGeneration };
    resultsWritten.fetch_add(1);
}

TrackerResultsAed TrackerVideoPlayer::getTrackedRectangle()
{
    for (auto read = resultsRead.load(); read != resultsWritten.load(); read = resultsRead.load()) {
        // Copied before resultsRead is raised, which hands the slot back to the writer. Results of
        // an older generation are consumed and skipped.
        Result const slot = results[read % kSlots];
        resultsRead.fetch_add(1);
        if (slot.generation == generation.load())
            return slot.record;
    }
    return {};
}

void TrackerVideoPlayer::initialise(juce::Component* puck)
{
    auto* parent = puck != nullptr ? puck->getParentComponent() : nullptr;
    if (parent == nullptr)
        return;
    auto const written = requestsWritten.load();
    // Tested before the generation is raised, so a dropped request leaves the current tracker's
    // results valid.
    if (written - requestsRead.load() >= kSlots)
        return;
    // From here on the panner reads nothing of the tracker being replaced.
    std::uint64_t const requestGeneration = generation.fetch_add(1) + 1;
    requests[written % kSlots] = { puck->getBounds(), parent->getWidth(), parent->getHeight(), requestGeneration };
    requestsWritten.fetch_add(1);
}

void TrackerVideoPlayer::resetTracker()
{
    // Makes unread results stale at once, although the tracker itself runs until the GL thread
    // takes the reset.
    generation.fetch_add(1);
    resetRequested.exchange(true);
}

} // namespace ZEV
