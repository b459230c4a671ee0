#pragma once
// What the video tests share: the scripted library's controls, clips made
// by Debian's ffmpeg, a GL client that reads the shared texture back, and
// a renderer made against a chosen library folder.
#include "video_locations.h"

#include "gui_test_support.h"
#include "spatialiser/video/SharedGlRenderer.h"

#include "shell/ZEV_PluginShell.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace video_test {

inline std::string variantFolder(const char* variant) { return std::string(ZEV_TEST_MEDIA_ROOT) + "/" + variant; }

// The instrumented library's controls, reached through the copy the renderer loaded.
struct Script {
    void* handle = nullptr;
    void (*reset)() = nullptr;
    void (*set)(std::int64_t, std::int64_t) = nullptr;
    void (*queue)(std::int64_t, int, int, std::uint32_t) = nullptr;
    int (*pending)() = nullptr;
    int (*logText)(char*, int) = nullptr;

    Script()
    {
        handle = dlopen((variantFolder("instrumented") + "/libOrvane-MediaServer.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "scripted_reset"));
        set = reinterpret_cast<void (*)(std::int64_t, std::int64_t)>(dlsym(handle, "scripted_set"));
        queue = reinterpret_cast<void (*)(std::int64_t, int, int, std::uint32_t)>(dlsym(handle, "scripted_queue_frame"));
        pending = reinterpret_cast<int (*)()>(dlsym(handle, "scripted_pending_frames"));
        logText = reinterpret_cast<int (*)(char*, int)>(dlsym(handle, "scripted_log"));
    }
    ~Script()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    bool ok() const { return reset && set && queue && pending && logText; }
    std::string log() const
    {
        std::vector<char> text(static_cast<size_t>(logText(nullptr, 0)) + 1);
        (void)logText(text.data(), static_cast<int>(text.size()));
        return text.data();
    }
    int countOf(const std::string& line) const
    {
        auto const all = log();
        int n = 0;
        for (size_t at = all.find(line + "\n"); at != std::string::npos; at = all.find(line + "\n", at + 1))
            if (at == 0 || all[at - 1] == '\n')
                ++n;
        return n;
    }
};

// A scratch folder, removed with the object.
struct ScratchFolder {
    std::string path;
    ScratchFolder()
    {
        char pattern[] = "/tmp/zev_video_XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path = pattern;
    }
    ~ScratchFolder()
    {
        if (!path.empty())
            (void)std::system(("rm -rf '" + path + "'").c_str());
    }
};

// An index clip: 64 x 16 pixels, 25 fps, `frames` frames, lossless; frame i
// shows i in binary as eight 8-pixel blocks (bit 0 leftmost) in the given
// colour over black.
inline bool makeIndexClip(const std::string& path, juce::Colour colour, int frames = 100)
{
    std::string const command = "timeout 60 ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgb24 "
                                "-s 64x16 -r 25 -i - -c:v ffv1 -pix_fmt bgr0 -g 10 '" + path + "'";
    FILE* pipe = popen(command.c_str(), "w");
    if (pipe == nullptr)
        return false;
    std::vector<unsigned char> frame(64 * 16 * 3);
    bool written = true;
    for (int i = 0; i < frames; ++i) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                bool const on = ((i >> (x / 8)) & 1) != 0;
                auto* p = &frame[static_cast<size_t>((y * 64 + x) * 3)];
                p[0] = on ? colour.getRed() : 0;
                p[1] = on ? colour.getGreen() : 0;
                p[2] = on ? colour.getBlue() : 0;
            }
        written = written && fwrite(frame.data(), frame.size(), 1, pipe) == 1;
    }
    return pclose(pipe) == 0 && written;
}

// What a client reads back from the shared texture: BGRA bytes as stored.
struct TextureImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
    bool valid() const { return width > 0 && height > 0; }
    // (r, g, b) of a texel: the store holds B, G, R, A.
    juce::Colour colourAt(int x, int y) const
    {
        auto const* p = &bytes[static_cast<size_t>((y * width + x) * 4)];
        return juce::Colour(p[2], p[1], p[0]);
    }
    // The index an index clip's frame shows, -1 when no texture.
    int index() const
    {
        if (!valid())
            return -1;
        int n = 0;
        for (int bit = 0; bit < 8; ++bit) {
            auto const c = colourAt((bit * 8 + 4) * width / 64, height / 2);
            if (c.getRed() + c.getGreen() + c.getBlue() > 200)
                n |= 1 << bit;
        }
        return n;
    }
};

// A client of the renderer in a window of its own: counts refreshes and
// reads the shared texture back through its shared context.
class TextureProbe : public juce::Component, public ZEV::SharedGlRenderer::Client, public juce::OpenGLRenderer {
public:
    TextureProbe() : renderer(ZEV::SharedGlRenderer::get())
    {
        context.setRenderer(this);
        context.setComponentPaintingEnabled(false);
        context.setContinuousRepainting(false);
        setBounds(10, 10, 64, 32);
        addToDesktop(0);
        setVisible(true);
        renderer->addClient(*this);
    }
    ~TextureProbe() override
    {
        renderer->removeClient(*this);
        context.detach();
        removeFromDesktop();
    }

    void setGlSharedContext(void* native) override { context.setNativeSharedContext(native); }
    void attachGlContextToParentComponent() override { context.attachTo(*this); }
    void detachGlContextFromParentComponent() override { context.detach(); }
    void refreshFrame() override
    {
        refreshes.fetch_add(1);
        context.triggerRepaint();
    }
    void newOpenGLContextCreated() override { (void)context.setSwapInterval(0); }
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    bool ready() const { return context.isAttached() && context.getRawContext() != nullptr; }
    bool waitReady(int ms = 5000)
    {
        return gui_test::pumpUntil([&] { return ready() && renderer->getVideoTexture() != nullptr; }, ms);
    }

    TextureImage read()
    {
        TextureImage image;
        if (!ready())
            return image;
        context.executeOnGLThread(
            [&](juce::OpenGLContext&) {
                using namespace juce::gl;
                auto* texture = renderer->getVideoTexture();
                if (texture == nullptr || texture->getName() == 0)
                    return;
                glBindTexture(GL_TEXTURE_2D, texture->getName());
                GLint w = 0, h = 0;
                glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
                if (w > 0 && h > 0) {
                    image.width = w;
                    image.height = h;
                    image.bytes.resize(static_cast<size_t>(w * h * 4));
                    glPixelStorei(GL_PACK_ALIGNMENT, 1);
                    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.bytes.data());
                }
                glBindTexture(GL_TEXTURE_2D, 0);
            },
            true);
        return image;
    }
    // Runs the message loop until the texture satisfies done.
    bool waitFor(const std::function<bool(const TextureImage&)>& done, int ms = 5000)
    {
        return gui_test::pumpUntil([&] { return done(read()); }, ms);
    }

    std::shared_ptr<ZEV::SharedGlRenderer> renderer;
    std::atomic<int> refreshes { 0 };

private:
    juce::OpenGLContext context;
};

// The playback time the renderer passes to the media server.
inline void setPlaybackSeconds(double seconds)
{
    ZEV::PluginShell::get()->setPlaybackTime(ZEV::Duration { static_cast<std::int64_t>(seconds * 48000.0), 48000 });
}

// Opens a video and runs the message loop until the renderer answers (the
// library opens it on the renderer's job thread); false when it did not open.
inline bool openAndWait(ZEV::SharedGlRenderer& renderer, const juce::File& file, ZEV::VideoFileInfo::Format format,
                        int ms = 10000)
{
    auto answer = std::make_shared<int>(-1);
    renderer.openVideoFile(file, format, [answer](ZEV::SharedGlRenderer::OpenResult result) { *answer = int(result); });
    bool const answered = gui_test::pumpUntil([&] { return *answer >= 0; }, ms);
    EXPECT_TRUE(answered) << "no answer to opening " << file.getFullPathName();
    return answered && *answer == int(ZEV::SharedGlRenderer::OpenResult::Opened);
}

// Lets the message thread finish what a released renderer posted.
inline void settle() { gui_test::pump(30); }

} // namespace video_test
