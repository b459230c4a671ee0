#pragma once
// The one video renderer of a host process. It binds the media-server
// library, follows the host's playback time on its master GL context,
// uploads each new frame into one texture that every video view shares and
// keeps a copy of it for the video window's player. It also owns the video
// window (see VideoWindow.h), forwards instance events to its player, starts
// the VR player and keeps its part of each processor's saved state.
//
// Videos are opened, and servers let go, on a job thread of their own: the
// message thread never waits for the library reading a file, and the result
// comes back to the message thread, where the path and the video change
// together.
//
// Threads and locks: windows and contexts are made, attached and detached
// on the message thread only, and never while the client or the media
// mutex is held (JUCE renders every context of the bundle on one thread and
// takes its render lock for each of those changes). The frame step runs on
// that render thread and holds the media mutex, then the client mutex for
// each refresh: lock order media, then client. Only the render thread
// writes the frame store. Only the message thread replaces the media
// server, and it takes the media mutex for that alone: it reads the server
// without it, so it never waits for a frame step (a slow texture upload).
#include "spatialiser/video/GlTexture.h"
#include "spatialiser/video/LibMediaServer.h"
#include "spatialiser/video/MediaJobQueue.h"
#include "spatialiser/video/MediaServer.h"
#include "spatialiser/video/SpatialiserState.h"
#include "spatialiser/video/VideoWindow.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ZEV {

class PluginShell;

class SharedGlRenderer : public juce::OpenGLRenderer, private juce::Component, public juce::ChangeBroadcaster {
public:
    // A GL view that draws from the shared texture in a context of its own.
    class Client {
    public:
        virtual ~Client() = default;
        // Makes the client's context share objects with the given native context.
        virtual void setGlSharedContext(void* nativeContext) = 0;
        virtual void attachGlContextToParentComponent() = 0;
        virtual void detachGlContextFromParentComponent() = 0;
        // A new frame or a new texture: called on the render thread with the
        // client mutex held; must not add or remove clients, wait for
        // another thread, or ask the renderer anything that takes the media
        // mutex.
        virtual void refreshFrame() = 0;
    };

    // Message thread: the renderer, built on first use.
    static std::shared_ptr<SharedGlRenderer> get();
    // Any thread: the living renderer or nothing; never builds one.
    static std::shared_ptr<SharedGlRenderer> getWithoutCreating();
    // Message thread: re-attaches the master context and re-shares every
    // client's context with it.
    static void reconfigureGlContexts();

    ~SharedGlRenderer() override;

    // Message thread; a client adds itself once when built and removes
    // itself before it is destroyed.
    void addClient(Client& client);
    void removeClient(Client& client);

    juce::OpenGLContext& getContext() { return masterContext; }
    // Null while the master context is not running; read on the render thread.
    GlTexture* getVideoTexture() const { return publishedTexture.load(std::memory_order_acquire); }

    enum class OpenResult {
        Opened,
        Refused, // not a video the library plays: the loaded video stays
        Dropped, // cleared before the open finished
    };
    using OpenDone = std::function<void(OpenResult)>;

    // Message thread. Opens the file on the job thread and answers done on
    // the message thread (at once when there is nothing to open). Only a
    // video that opened becomes the loaded video. The format is taken at
    // once (the layout chosen) and goes back to the loaded video's when the
    // open is refused. A change message follows every answer. Without a
    // library nothing happens.
    void openVideoFile(juce::File file, VideoFileInfo::Format format, OpenDone done = {});
    void clear();
    // Message thread: a server exists and has the loaded video open.
    bool isMediaLoaded() const;
    // Message thread: the video a restored state names that could not be
    // played (missing or refused) while no video is loaded; empty otherwise.
    // It stays the saved video until another is loaded, a state without a
    // video is restored or clear is called.
    std::string getUnplayableVideoPath() const;
    // Message thread: runs fn with the media server (null when none); the
    // server must not be kept beyond the call.
    template <typename Fn>
    auto withMediaServer(Fn&& fn) const
    {
        return fn(mediaServer.get());
    }
    // Any thread: the loaded video's full path (UTF-8), empty when none.
    std::string getLoadedVideoPath() const;
    // Any thread: the video's VideoFileInfo::Format.
    int getVideoFormat() const { return videoFormat.load(); }
    // Any thread: the number of the frame in the shared texture, -1 when none.
    std::int64_t getShownFrameNumber() const { return shownFrameNumber.load(); }

    // Message thread.
    void showVideoWindow(bool show);
    bool isWindowVisible() const;
    void videoWindowClosed();

    // Any thread: never blocks.
    void onSpatialiserStateUpdate(SpatialiserState event);

    // Message thread.
    void loadSettings(juce::XmlElement* xml);
    // Any thread (the host's state request): writes the settings the
    // message thread last published; touches no component.
    void saveSettings(juce::XmlElement* xml) const;

    // Message thread: starts the VR player, stopping a running one first.
    void launchVRPlayer();
    void killProcessAndCleanup();

    // Refreshes every client (nothing in the plug-in calls it; tests do).
    void resetFrameCountAndRefresh();
    // Called by nothing: w x h pixels of 0xff00007f.
    static std::unique_ptr<std::uint8_t[]> generateTestPixels(int w, int h);

private:
    SharedGlRenderer();
    static void destroy(SharedGlRenderer* renderer);

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    void frameStep();
    void takeBlankRequest();
    void upload(const std::uint8_t* pixels, int width, int height);
    void refreshAllClients();
    void handStoreToPlayer();
    std::vector<Client*> copyClients() const;
    void makeMasterWindow();
    void reattachMaster();
    void shareWithClients();
    void stopVrPlayer();
    void placeRestoredWindow();
    void publishWindowSettings();
    void publishPaths();
    void openFinished(std::uint64_t request, bool opened);
    void restoreVideo(const juce::String& path, VideoFileInfo::Format format);

    class RepaintTimer : public juce::Timer {
    public:
        static constexpr int kSteppingMs = 16; // 60 Hz
        static constexpr int kLookingMs = 100;

        explicit RepaintTimer(SharedGlRenderer& r) : renderer(r) {}
        void timerCallback() override;

    private:
        SharedGlRenderer& renderer;
    };
    class WindowWatcher : public juce::ComponentListener {
    public:
        explicit WindowWatcher(SharedGlRenderer& r) : renderer(r) {}
        void componentMovedOrResized(juce::Component&, bool, bool) override { renderer.publishWindowSettings(); }
        void componentVisibilityChanged(juce::Component&) override { renderer.publishWindowSettings(); }

    private:
        SharedGlRenderer& renderer;
    };

    static std::weak_ptr<SharedGlRenderer> instance_;
    static std::mutex singletonLock_;

    const juce::Identifier loadedVideoId { "loadedVideo" };
    const juce::Identifier loadedVideoFormatId { "loadedVideoFormat" };
    const juce::Identifier windowXId { "windowX" };
    const juce::Identifier windowYId { "windowY" };
    const juce::Identifier windowVisibleId { "windowVisible" };

    juce::OpenGLContext masterContext;
    std::unique_ptr<GlTexture> videoTexture; // render thread (and the closing detach)
    std::atomic<GlTexture*> publishedTexture { nullptr };
    std::vector<Client*> clients;
    mutable std::mutex clientLock;
    std::string loadedVideoPath; // message thread
    std::string restoredPath; // message thread: a restored video not (yet) loaded while none is
    bool restoredUnplayable = false; // message thread
    VideoFileInfo::Format loadedFormat = VideoFileInfo::Mono; // message thread: the loaded video's
    std::atomic<int> videoFormat { VideoFileInfo::Mono };
    int renderFormat = VideoFileInfo::Mono; // the render thread's copy handed to the library

    // Guards the three library handles below; the message thread reads
    // mediaServer, which only it replaces, without it.
    mutable std::mutex mediaLock;
    std::unique_ptr<LibMediaServer> library;
    std::shared_ptr<IServer> mediaServer; // shared with the job that opens a video on it
    std::unique_ptr<IClient> mediaClient;

    // Message thread: the opens not answered yet, by request number, and the
    // server they were asked of (a new number after clear).
    struct OpenRequest {
        std::uint64_t server;
        std::string path;
        VideoFileInfo::Format format;
        OpenDone done;
    };
    std::map<std::uint64_t, OpenRequest> openRequests;
    std::uint64_t serverNumber = 0;
    // Declared after the library objects: its thread ends before they go.
    std::unique_ptr<MediaJobQueue> mediaJobs { std::make_unique<MediaJobQueue>() };

    std::unique_ptr<VideoWindow> videoWindow;
    // Message thread: where a restored window goes once it is made.
    std::optional<juce::Point<int>> restoredWindowPlace;

    VideoFrame frameStore; // 33.2 MB, written on the render thread only
    std::atomic<bool> reuploadRequested { false };
    std::atomic<bool> blankRequested { false };
    bool blanked = false; // render thread: black is up until a frame is taken or the file changes
    std::atomic<std::int64_t> shownFrameNumber { -1 };
    juce::ChildProcess vrPlayer;

    PluginShell* const shell;
    std::atomic<void*> masterNativeContext { nullptr };
    bool sharePending = false; // message thread: clients wait for the master's native context
    RepaintTimer repaintTimer { *this };
    WindowWatcher windowWatcher { *this };

    // What saveSettings writes and getLoadedVideoPath answers, published on
    // the message thread.
    mutable std::mutex savedPathLock;
    std::string savedPath;
    std::string publishedLoadedPath;
    std::atomic<bool> savedWindowExists { false };
    std::atomic<bool> savedWindowVisible { false };
    std::atomic<int> savedWindowX { 0 };
    std::atomic<int> savedWindowY { 0 };

    JUCE_DECLARE_NON_COPYABLE(SharedGlRenderer)
};

} // namespace ZEV
