// What the video renderer's frame step costs on its GL thread:
// - per new 3840 x 1920 frame: the texture reallocation and upload
//   (finished with glFinish) plus the copy of the whole 33,177,600-byte
//   pixel area into the frame store;
// - per paused repaint: the clear and the three calls into the media
//   server and client (playback time, format, wanted frame) of our stand-in.
// Run under a display: xvfb-run -a build/bench_video_frame_step
#include <benchmark/benchmark.h>

#ifndef ZEV_BENCH_NO_PLUGINS
#include "spatialiser/video/GlTexture.h"
#include "spatialiser/video/LibMediaServer.h"
// Xvfb has no window manager: its atoms are made as the GUI tests make them.
#include "plugin_widgets/virtual_display.h"

#include "GlBench.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace juce::gl;
using gl_bench::GlHost;

void NewFrameUploadAndStoreCopy(benchmark::State& state)
{
    gui_test::VirtualDisplayAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;
    auto frame = std::make_unique<ZEV::VideoFrame>();
    auto store = std::make_unique<ZEV::VideoFrame>();
    std::memset(frame->pixels, 0x5a, sizeof frame->pixels);
    GlHost host(64);
    bool const ran = host.run([&] {
        ZEV::GlTexture texture;
        for (auto _ : state) {
            ZEV::uploadVideoFrame(texture, frame->pixels, 3840, 1920);
            std::memcpy(store->pixels, frame->pixels, sizeof store->pixels);
            glFinish();
            benchmark::DoNotOptimize(store->pixels[12345]);
        }
    });
    if (!ran)
        state.SkipWithError("no GL context");
    state.SetBytesProcessed(state.iterations() * std::int64_t(sizeof frame->pixels));
}
BENCHMARK(NewFrameUploadAndStoreCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void PausedRepaint(benchmark::State& state)
{
    gui_test::VirtualDisplayAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<ZEV::LibMediaServer> library;
    try {
        library = std::make_unique<ZEV::LibMediaServer>(ZEV_STANDIN_MEDIA_DIR);
    } catch (...) {
        state.SkipWithError("no media-server stand-in");
        return;
    }
    std::unique_ptr<ZEV::IServer> server(library->createServer());
    std::unique_ptr<ZEV::IClient> client(library->createClient());
    GlHost host(64);
    int format = 0;
    std::int64_t shown = 0;
    bool const ran = host.run([&] {
        for (auto _ : state) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            server->setTransportTime(0.0f);
            (void)client->syncFormat(&format);
            std::int64_t wanted = -1;
            (void)client->getCurrentFrameNumber(&wanted);
            benchmark::DoNotOptimize(wanted == shown);
        }
        glFinish();
    });
    if (!ran)
        state.SkipWithError("no GL context");
    client.reset();
    server.reset();
}
BENCHMARK(PausedRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
#endif
