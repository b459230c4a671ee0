#pragma once
// The stand-in library loaded from the build tree, and the clips its tests
// play, made by Debian's ffmpeg into a temporary folder once per program.
#include "spatialiser/video/MediaServer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <string>
#include <thread>

namespace MediaServerTest {

struct Library {
    void* handle = nullptr;
    ZEV::CreateMediaServer createServer = nullptr;
    ZEV::CreateMediaClient createClient = nullptr;
    ZEV::GetMediaServerVersion version = nullptr;

    Library()
    {
        // Kept mapped after dlclose: what FFmpeg's dependencies allocate when they load
        // stays reachable, so the leak check sees only what the library loses.
        handle = dlopen(ZEV_MEDIA_SERVER_SO, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr)
            return;
        createServer = reinterpret_cast<ZEV::CreateMediaServer>(dlsym(handle, ZEV::kCreateMediaServerSymbol));
        createClient = reinterpret_cast<ZEV::CreateMediaClient>(dlsym(handle, ZEV::kCreateMediaClientSymbol));
        version = reinterpret_cast<ZEV::GetMediaServerVersion>(dlsym(handle, ZEV::kMediaServerVersionSymbol));
    }
    ~Library()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    bool complete() const { return createServer && createClient && version; }
};

// The clips, each made by ffmpeg when a test first asks for it (CTest runs
// every test in its own process): index.mkv (lossless ffv1, 64 x 16, 25 fps,
// 100 frames, a key frame every 10; frame i shows i in binary as eight
// 8-pixel blocks, bit 0 leftmost), h264.mp4 (30 frames), prores.mov (10
// frames), wide.mkv (one 7680 x 200 frame). Other names are plain paths in
// the clips' folder.
class Clips : public ::testing::Environment {
public:
    static constexpr int kIndexFrames = 100;
    static constexpr double kIndexFps = 25.0;

    static std::string file(const char* name)
    {
        std::string const path = folder + "/" + name;
        std::string const made = "timeout 60 ffmpeg -nostdin -hide_banner -loglevel error -y ";
        if (std::strcmp(name, "index.mkv") == 0)
            makeOnce(path, [&] { return makeIndexClip(path); });
        else if (std::strcmp(name, "h264.mp4") == 0)
            makeOnce(path, [&] {
                return run(made + "-f lavfi -i testsrc2=size=320x180:rate=30 -frames:v 30 -c:v libx264 "
                                  "-pix_fmt yuv420p '" + path + "'");
            });
        else if (std::strcmp(name, "prores.mov") == 0)
            makeOnce(path, [&] {
                return run(made + "-f lavfi -i testsrc2=size=320x180:rate=25 -frames:v 10 -c:v prores_ks "
                                  "-profile:v 3 '" + path + "'");
            });
        else if (std::strcmp(name, "wide.mkv") == 0)
            makeOnce(path, [&] {
                return run(made + "-f lavfi -i color=c=white:size=7680x200:rate=25 -frames:v 1 -c:v ffv1 '"
                           + path + "'");
            });
        return path;
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/zev_media_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        if (!folder.empty())
            (void)std::system(("rm -rf '" + folder + "'").c_str());
    }

private:
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

    template <typename Make>
    static void makeOnce(const std::string& path, Make make)
    {
        if (access(path.c_str(), F_OK) != 0) {
            EXPECT_TRUE(make()) << "ffmpeg could not make " << path;
        }
    }

    static bool makeIndexClip(const std::string& path)
    {
        std::string const command = "timeout 60 ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt gray "
                                    "-s 64x16 -r 25 -i - -c:v ffv1 -g 10 '" + path + "'";
        FILE* pipe = popen(command.c_str(), "w");
        if (pipe == nullptr)
            return false;
        unsigned char frame[16][64];
        bool written = true;
        for (int i = 0; i < kIndexFrames; ++i) {
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 64; ++x)
                    frame[y][x] = ((i >> (x / 8)) & 1) ? 255 : 0;
            written = written && fwrite(frame, sizeof frame, 1, pipe) == 1;
        }
        return pclose(pipe) == 0 && written;
    }

    static inline std::string folder;
};

// The index a frame of index.mkv shows.
inline int shownIndex(const ZEV::VideoFrame& frame)
{
    int index = 0;
    for (int bit = 0; bit < 8; ++bit) {
        std::size_t const pixel = (std::size_t(8) * std::size_t(frame.width) + std::size_t(bit * 8 + 4)) * 4;
        if (frame.pixels[pixel] > 128) // blue of a white block
            index |= 1 << bit;
    }
    return index;
}

// Reads until a frame arrives (the decode thread works ahead); the result
// code of the last call.
inline int readWithin(ZEV::IClient& client, const std::function<void(ZEV::VideoFrame&)>& receive,
                      int milliseconds = 5000)
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int result = client.readFrame(receive);
    while (result == ZEV::MediaServer::kNoFrameReady && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        result = client.readFrame(receive);
    }
    return result;
}

} // namespace MediaServerTest
