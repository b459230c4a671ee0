#include "spatialiser/video/SharedGlRenderer.h"

#include "spatialiser/video/MediaLocations.h"
#include "spatialiser/video/VrPlayerCommand.h"

#include "shell/ZEV_PluginShell.h"

#include <sys/stat.h>

#include <cstring>

namespace ZEV {

using namespace juce::gl;

std::weak_ptr<SharedGlRenderer> SharedGlRenderer::instance_;
std::mutex SharedGlRenderer::singletonLock_;

namespace {

constexpr std::size_t kStoreBytes = sizeof(VideoFrame::pixels);
// How long the last holder waits for the message thread to destroy the
// renderer (a busy message thread finishes it later).
constexpr int kDestroyWaitMs = 5000;
constexpr int kNoWindowFlags = juce::ComponentPeer::windowIgnoresMouseClicks | juce::ComponentPeer::windowIgnoresKeyPresses;

// A frame the store can hold.
bool fitsTheStore(const VideoFrame& frame)
{
    return frame.width > 0 && frame.height > 0
        && std::int64_t(frame.width) * std::int64_t(frame.height) * 4 <= std::int64_t(kStoreBytes);
}

// Only an absolute path to a regular file is a video (a saved project may
// name a FIFO or a device).
bool isRegularFile(const juce::String& path)
{
    if (!juce::File::isAbsolutePath(path))
        return false;
    struct stat info {};
    return stat(path.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// ---- the process-wide object ---------------------------------------------

std::shared_ptr<SharedGlRenderer> SharedGlRenderer::get()
{
    std::lock_guard<std::mutex> guard(singletonLock_);
    if (auto living = instance_.lock())
        return living;
    std::shared_ptr<SharedGlRenderer> made(new SharedGlRenderer(), &SharedGlRenderer::destroy);
    instance_ = made;
    return made;
}

std::shared_ptr<SharedGlRenderer> SharedGlRenderer::getWithoutCreating()
{
    std::lock_guard<std::mutex> guard(singletonLock_);
    return instance_.lock();
}

// The renderer detaches contexts and deletes components: a holder that lets
// go last on another thread hands the destruction to the message thread and
// waits for it. That holder is the last processor, which a host may destroy
// on any thread and unload the bundle right after: an LV2 instance stops its
// bundle's message thread as soon as its processor has gone, so a deletion
// merely posted would never run, and the renderer's threads (the DNS-SD
// browse among them) would run on in unmapped code.
void SharedGlRenderer::destroy(SharedGlRenderer* renderer)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread()) {
        delete renderer;
        return;
    }
    auto deleted = std::make_shared<juce::WaitableEvent>(true);
    if (!juce::MessageManager::callAsync([renderer, deleted] {
            delete renderer;
            deleted->signal();
        })) {
        delete renderer;
        return;
    }
    // A thread holding the message manager's lock would only wait out the
    // bound: the message thread cannot run until it lets go.
    if (messages->currentThreadHasLockedMessageManager())
        return;
    (void)deleted->wait(kDestroyWaitMs);
}

SharedGlRenderer::SharedGlRenderer() : shell(PluginShell::get())
{
    frameStore.unused = 0;
    frameStore.frameNumber = -1;
    frameStore.width = 0;
    frameStore.height = 0;

    try {
        library = std::make_unique<LibMediaServer>(mediaServerFolder().c_str());
    } catch (...) {
        library.reset();
    }
    if (library != nullptr) {
        if (library->getVersion == nullptr || library->getVersion() != MediaServer::kVersion) {
            library.reset();
        } else {
            if (library->createServer != nullptr)
                mediaServer.reset(library->createServer());
            if (library->createClient != nullptr)
                mediaClient.reset(library->createClient());
        }
    }

    // Repainted by a 60 Hz timer once attached; never paints components, so
    // a frame step never waits for the message thread.
    masterContext.setRenderer(this);
    masterContext.setContinuousRepainting(false);
    masterContext.setComponentPaintingEnabled(false);

    videoWindow = makeVideoWindow();
}

SharedGlRenderer::~SharedGlRenderer()
{
    repaintTimer.stopTimer();
    masterContext.detach();
    {
        std::lock_guard<std::mutex> guard(clientLock);
        stopVrPlayer();
    }
    if (auto* const window = videoWindow->getWindow())
        window->removeComponentListener(&windowWatcher);
}

// ---- clients and contexts ------------------------------------------------

void SharedGlRenderer::addClient(Client& client)
{
    std::lock_guard<std::mutex> guard(clientLock);
    clients.push_back(&client);
    reuploadRequested.store(true);
    // Acts on the living renderer only: never builds one for a late call.
    juce::MessageManager::callAsync([] {
        if (auto renderer = getWithoutCreating())
            renderer->reattachMaster();
    });
}

void SharedGlRenderer::removeClient(Client& client)
{
    std::lock_guard<std::mutex> guard(clientLock);
    auto const found = std::find(clients.begin(), clients.end(), &client);
    if (found != clients.end())
        clients.erase(found);
}

std::vector<SharedGlRenderer::Client*> SharedGlRenderer::copyClients() const
{
    std::lock_guard<std::mutex> guard(clientLock);
    return clients;
}

void SharedGlRenderer::reconfigureGlContexts()
{
    auto renderer = get();
    renderer->reattachMaster();
}

// Detaching and attaching take JUCE's render lock: done on a copy of the
// list, with no mutex held (clients come and go on this thread only).
void SharedGlRenderer::reattachMaster()
{
    if (!isOnDesktop()) {
        // A processor without an editor runs with no window of ours: the
        // master context and its window wait for the first view.
        if (copyClients().empty() && videoWindow->getWindow() == nullptr)
            return;
        makeMasterWindow();
    }
    for (auto* client : copyClients())
        client->detachGlContextFromParentComponent();
    masterContext.detach();
    masterNativeContext.store(nullptr);
    masterContext.attachTo(*this);
    sharePending = true;
    if (!repaintTimer.isTimerRunning())
        repaintTimer.startTimerHz(60);
    masterContext.triggerRepaint();
    shareWithClients();
}

// The hidden window that hosts the master context: off the usual screen
// area, no mouse or keyboard input.
void SharedGlRenderer::makeMasterWindow()
{
    addToDesktop(kNoWindowFlags, nullptr);
    setTopLeftPosition(-700, -500);
    setVisible(true);
    setSize(100, 100);
}

// The master's native context exists once the render thread has set it up;
// until then the timer tries again.
void SharedGlRenderer::shareWithClients()
{
    void* const native = masterNativeContext.load();
    if (!sharePending || native == nullptr)
        return;
    sharePending = false;
    auto const list = copyClients();
    for (auto* client : list)
        client->setGlSharedContext(native);
    for (auto* client : list)
        client->attachGlContextToParentComponent();
    refreshAllClients();
}

// Steps at 60 Hz while a video is loaded (following the host's playback
// time); with none there is nothing to step, and the timer only looks for
// a video now and then. Until the context is up and shared it is asked
// again, so that a context whose start was put off still comes up.
void SharedGlRenderer::RepaintTimer::timerCallback()
{
    renderer.shareWithClients();
    bool const stepping = renderer.isMediaLoaded() || renderer.masterNativeContext.load() == nullptr
        || renderer.sharePending;
    if (stepping)
        renderer.masterContext.triggerRepaint();
    int const interval = stepping ? kSteppingMs : kLookingMs;
    if (getTimerInterval() != interval)
        startTimer(interval);
}

void SharedGlRenderer::refreshAllClients()
{
    std::lock_guard<std::mutex> guard(clientLock);
    for (auto* client : clients)
        client->refreshFrame();
}

void SharedGlRenderer::resetFrameCountAndRefresh() { refreshAllClients(); }

std::unique_ptr<std::uint8_t[]> SharedGlRenderer::generateTestPixels(int w, int h)
{
    std::size_t const count = std::size_t(std::max(0, w)) * std::size_t(std::max(0, h));
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[count * 4]);
    std::uint32_t const pixel = 0xff00007fu;
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(pixels.get() + i * 4, &pixel, 4);
    return pixels;
}

// ---- the master context --------------------------------------------------

void SharedGlRenderer::newOpenGLContextCreated()
{
    // One render thread serves every context of the bundle: vsync on each
    // would divide the frame rate.
    (void)masterContext.setSwapInterval(0);
    videoTexture = std::make_unique<GlTexture>();
    publishedTexture.store(videoTexture.get(), std::memory_order_release);
    takeBlankRequest();
    if (frameStore.frameNumber != -1) {
        upload(frameStore.pixels, frameStore.width, frameStore.height);
        refreshAllClients();
    }
    masterNativeContext.store(masterContext.getRawContext());
}

void SharedGlRenderer::openGLContextClosing()
{
    masterNativeContext.store(nullptr);
    publishedTexture.store(nullptr, std::memory_order_release);
    videoTexture.reset();
}

void SharedGlRenderer::upload(const std::uint8_t* pixels, int width, int height)
{
    if (videoTexture != nullptr)
        uploadVideoFrame(*videoTexture, pixels, width, height);
}

void SharedGlRenderer::handStoreToPlayer()
{
    videoWindow->frameStored(&frameStore);
}

// A new video empties the store; the texture is made anew by the re-attach
// that follows.
void SharedGlRenderer::takeBlankRequest()
{
    if (!blankRequested.exchange(false))
        return;
    std::memset(frameStore.pixels, 0, kStoreBytes);
    frameStore.frameNumber = -1;
    shownFrameNumber.store(-1);
    blanked = false;
}

void SharedGlRenderer::renderOpenGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    takeBlankRequest();
    renderFormat = videoFormat.load();
    frameStep();
}

void SharedGlRenderer::frameStep()
{
    std::lock_guard<std::mutex> guard(mediaLock);
    if (mediaServer != nullptr)
        mediaServer->setTransportTime(static_cast<float>(shell->getPlaybackTime().seconds()));

    if (mediaClient == nullptr) {
        if (library != nullptr && library->createClient != nullptr)
            mediaClient.reset(library->createClient());
        refreshAllClients();
        return;
    }
    (void)mediaClient->syncFormat(&renderFormat);

    std::int64_t wanted = 0;
    if (mediaClient->getCurrentFrameNumber(&wanted) == MediaServer::kDisconnected) {
        mediaClient.reset();
        refreshAllClients();
        return;
    }
    if (wanted == frameStore.frameNumber)
        return; // already shown

    std::int64_t count = 0;
    (void)mediaClient->getFrameCount(&count);
    // Outside the video: black at the last size, uploaded once.
    if (count > 0 && (wanted < 0 || wanted >= count) && !blanked) {
        std::memset(frameStore.pixels, 0, kStoreBytes);
        upload(frameStore.pixels, frameStore.width, frameStore.height);
        frameStore.frameNumber = -1;
        shownFrameNumber.store(-1);
        blanked = true;
        handStoreToPlayer();
        refreshAllClients();
    }

    if (frameStore.width != 0 && reuploadRequested.exchange(false)) {
        upload(frameStore.pixels, frameStore.width, frameStore.height);
        refreshAllClients();
    }

    // Frames before or after the wanted one are read and dropped until it
    // arrives or none is ready.
    bool taken = false;
    auto const receive = [&](VideoFrame& frame) {
        if (frame.frameNumber != wanted || !fitsTheStore(frame))
            return;
        taken = true;
        upload(frame.pixels, frame.width, frame.height);
        std::memcpy(frameStore.pixels, frame.pixels, kStoreBytes);
        frameStore.width = frame.width;
        frameStore.height = frame.height;
        frameStore.frameNumber = frame.frameNumber;
        shownFrameNumber.store(frame.frameNumber);
        blanked = false;
        handStoreToPlayer();
        refreshAllClients();
    };
    for (;;) {
        int const result = mediaClient->readFrame(receive);
        if (result == MediaServer::kDisconnected) {
            if (library != nullptr && library->createClient != nullptr)
                mediaClient.reset(library->createClient());
            else
                mediaClient.reset();
            refreshAllClients();
            return;
        }
        if (result == MediaServer::kNoFrameReady || taken)
            return;
    }
}

// ---- video ---------------------------------------------------------------

namespace {
// Request numbers are never reused, not even by a later renderer: an answer
// that arrives after its renderer went finds no request.
std::atomic<std::uint64_t> nextOpenRequest { 1 };
} // namespace

void SharedGlRenderer::openVideoFile(juce::File file, VideoFileInfo::Format format, OpenDone done)
{
    if (mediaServer == nullptr) {
        if (library == nullptr)
            return;
        if (library->createServer != nullptr) {
            std::shared_ptr<IServer> made(library->createServer());
            std::lock_guard<std::mutex> guard(mediaLock);
            mediaServer = std::move(made);
        }
    }
    std::shared_ptr<IServer> const server = mediaServer;
    // The layout is what the user chose; a refusal gives it back to the
    // loaded video (see openFinished).
    videoFormat.store(format);
    std::uint64_t const request = nextOpenRequest.fetch_add(1);
    auto const path = file.getFullPathName();
    openRequests[request] = { serverNumber, path.toStdString(), format, std::move(done) };
    if (server == nullptr || !isRegularFile(path)) {
        openFinished(request, false);
        return;
    }
    mediaJobs->post([server, request, utf8 = path.toStdString(), format] {
        bool const opened = server->openFile(utf8.c_str(), format) == MediaServer::kSuccess;
        juce::MessageManager::callAsync([request, opened] {
            if (auto renderer = getWithoutCreating())
                renderer->openFinished(request, opened);
        });
    });
}

void SharedGlRenderer::openFinished(std::uint64_t request, bool opened)
{
    auto const found = openRequests.find(request);
    if (found == openRequests.end())
        return;
    auto const asked = std::move(found->second);
    openRequests.erase(found);
    auto result = OpenResult::Refused;
    if (asked.server != serverNumber) {
        result = OpenResult::Dropped;
    } else if (opened) {
        result = OpenResult::Opened;
        loadedVideoPath = asked.path;
        videoFormat.store(asked.format);
        loadedFormat = asked.format;
        restoredPath.clear();
        restoredUnplayable = false;
        publishPaths();
        blankRequested.store(true);
        // A running master context goes on with the new video: re-attaching
        // it would hold the message thread until the render thread ended
        // its frame. One not attached yet (no view so far) is attached now.
        if (!masterContext.isAttached())
            reattachMaster();
    } else {
        if (!loadedVideoPath.empty())
            videoFormat.store(loadedFormat);
        if (loadedVideoPath.empty() && asked.path == restoredPath)
            restoredUnplayable = true;
    }
    sendChangeMessage();
    if (asked.done)
        asked.done(result);
}

bool SharedGlRenderer::isMediaLoaded() const
{
    return mediaServer != nullptr && mediaServer->getState() != MediaServer::kNothingLoaded
        && !getLoadedVideoPath().empty();
}

std::string SharedGlRenderer::getUnplayableVideoPath() const
{
    return loadedVideoPath.empty() && restoredUnplayable ? restoredPath : std::string();
}

void SharedGlRenderer::clear()
{
    std::shared_ptr<IServer> old;
    {
        std::lock_guard<std::mutex> guard(mediaLock);
        old = std::move(mediaServer);
    }
    ++serverNumber; // opens still under way answer Dropped
    // The server joins its threads when it goes: the job thread holds the
    // only reference.
    if (old != nullptr)
        mediaJobs->post([last = std::move(old)] {});
    showVideoWindow(false);
    loadedVideoPath.clear();
    restoredPath.clear();
    restoredUnplayable = false;
    publishPaths();
    sendChangeMessage();
}

// A restored video replaces the loaded one only when it plays; while none is
// loaded it is the saved video, played or not, so that a file missing for
// now does not vanish from the project. A state without a video drops the
// one an earlier restore left unplayed.
void SharedGlRenderer::restoreVideo(const juce::String& path, VideoFileInfo::Format format)
{
    auto const utf8 = path.toStdString();
    if (utf8.empty() && !restoredPath.empty()) {
        restoredPath.clear();
        restoredUnplayable = false;
        publishPaths();
    }
    if (utf8.empty() || utf8 == loadedVideoPath || utf8 == restoredPath)
        return;
    if (loadedVideoPath.empty()) {
        restoredPath = utf8;
        restoredUnplayable = false;
        publishPaths();
    }
    // Only an absolute path to a regular file is opened (a saved project may
    // name a FIFO or a device).
    if (isRegularFile(path))
        openVideoFile(juce::File(path), format);
    else if (loadedVideoPath.empty())
        restoredUnplayable = true;
}

void SharedGlRenderer::publishPaths()
{
    std::lock_guard<std::mutex> guard(savedPathLock);
    publishedLoadedPath = loadedVideoPath;
    savedPath = loadedVideoPath.empty() ? restoredPath : loadedVideoPath;
}

std::string SharedGlRenderer::getLoadedVideoPath() const
{
    std::lock_guard<std::mutex> guard(savedPathLock);
    return publishedLoadedPath;
}

// ---- the video window ----------------------------------------------------

void SharedGlRenderer::showVideoWindow(bool show)
{
    auto* window = videoWindow->getWindow();
    if (window == nullptr) {
        window = &videoWindow->makeWindow([this] { videoWindowClosed(); });
        placeRestoredWindow();
        window->addComponentListener(&windowWatcher);
        // The player's frames come from the master context.
        if (!isOnDesktop())
            reattachMaster();
    }
    if (show) {
        window->setVisible(true);
        window->toFront(true);
    } else {
        window->setVisible(false);
        if (window->isMinimised()) {
            window->removeComponentListener(&windowWatcher);
            videoWindow->destroyWindow();
        }
    }
    publishWindowSettings();
    sendChangeMessage();
}

bool SharedGlRenderer::isWindowVisible() const
{
    auto const* const window = videoWindow->getWindow();
    return window != nullptr && window->isVisible();
}

void SharedGlRenderer::videoWindowClosed()
{
    if (auto* const window = videoWindow->getWindow())
        window->setVisible(false);
    sendChangeMessage();
}

void SharedGlRenderer::placeRestoredWindow()
{
    if (!restoredWindowPlace.has_value())
        return;
    videoWindow->getWindow()->setTopLeftPosition(*restoredWindowPlace);
    restoredWindowPlace.reset();
}

void SharedGlRenderer::publishWindowSettings()
{
    auto const* const window = videoWindow->getWindow();
    if (window == nullptr) {
        // A restored window not made yet keeps its place in the saved state.
        savedWindowExists.store(restoredWindowPlace.has_value());
        savedWindowVisible.store(false);
        if (restoredWindowPlace.has_value()) {
            savedWindowX.store(restoredWindowPlace->x);
            savedWindowY.store(restoredWindowPlace->y);
        }
        return;
    }
    savedWindowExists.store(true);
    savedWindowVisible.store(window->isVisible());
    auto const position = window->getScreenPosition();
    savedWindowX.store(position.x);
    savedWindowY.store(position.y);
}

// ---- processors and saved state ------------------------------------------

void SharedGlRenderer::onSpatialiserStateUpdate(SpatialiserState event)
{
    videoWindow->onSpatialiserStateUpdate(event);
}

void SharedGlRenderer::loadSettings(juce::XmlElement* xml)
{
    if (xml == nullptr)
        return;
    // The window is always restored hidden, where it was when it still
    // lies on a display, else centred on the main one. A restore never makes
    // it (a host may restore a project without opening an editor): the
    // window takes the place when it is first shown.
    if (xml->hasAttribute(windowVisibleId)) {
        videoWindow->loadViewSettings(xml);
        int const x = xml->getIntAttribute(windowXId), y = xml->getIntAttribute(windowYId);
        int const w = videoWindow->getViewWidth(), h = videoWindow->getViewHeight();
        auto const& displays = juce::Desktop::getInstance().getDisplays();
        juce::Point<int> place(x, y);
        if (!displays.getRectangleList(true).containsPoint(juce::Point<int>(x + w / 2, y + h / 2))) {
            auto const* main = displays.getPrimaryDisplay();
            auto const area = main != nullptr ? main->userArea : juce::Rectangle<int>();
            place = { area.getCentreX() - w / 2, area.getCentreY() - h / 2 };
        }
        restoredWindowPlace = place;
        if (auto* const window = videoWindow->getWindow()) {
            window->setVisible(false);
            placeRestoredWindow();
        }
        publishWindowSettings();
    }
    restoreVideo(xml->getStringAttribute(loadedVideoId),
                 static_cast<VideoFileInfo::Format>(xml->getIntAttribute(loadedVideoFormatId)));
    sendChangeMessage();
}

void SharedGlRenderer::saveSettings(juce::XmlElement* xml) const
{
    if (xml == nullptr)
        return;
    std::string path;
    {
        std::lock_guard<std::mutex> guard(savedPathLock);
        path = savedPath;
    }
    xml->setAttribute(loadedVideoId, juce::String::fromUTF8(path.c_str()));
    xml->setAttribute(loadedVideoFormatId, videoFormat.load());
    if (!savedWindowExists.load())
        return;
    videoWindow->saveViewSettings(xml);
    xml->setAttribute(windowVisibleId, savedWindowVisible.load() ? 1 : 0);
    xml->setAttribute(windowXId, savedWindowX.load());
    xml->setAttribute(windowYId, savedWindowY.load());
}

// ---- the VR player -------------------------------------------------------

void SharedGlRenderer::launchVRPlayer()
{
    auto const executable = vrPlayerExecutable(juce::String::fromUTF8(vrPlayerRoot().c_str()));
    auto const commandLine = vrPlayerCommandLine(executable, videoFormat.load());
    if (vrPlayer.isRunning())
        stopVrPlayer();
    // Arguments as a list (the path holds spaces); output to /dev/null, as
    // nobody reads it and a full pipe would stop the player.
    if (isExecutableRegularFile(executable))
        (void)vrPlayer.start(commandLine, 0);
}

void SharedGlRenderer::killProcessAndCleanup() { stopVrPlayer(); }

void SharedGlRenderer::stopVrPlayer()
{
    if (!vrPlayer.isRunning())
        return;
    (void)vrPlayer.kill();
    for (int poll = 0; poll < 100 && vrPlayer.isRunning(); ++poll)
        juce::Thread::sleep(100);
}

} // namespace ZEV
