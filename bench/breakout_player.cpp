// What one frame of the breakout player costs at 1000 x 500 view pixels in
// the flat projection, with four mirrored Pannora instances (five sources
// each) and the darkening veil, the loudness veil and the grid on:
// - PlayerGlFrame: the player's own GL drawing on its GL thread (video,
//   loudness veil, veil and grid), argument 1 with a new 2048 x 1024 video
//   frame uploaded every frame, 0 without;
// - PlayerPucksPaint: painting the mirrors, pucks and labels on the message
//   thread into the overlay image the GL thread draws.
// Run under a display: xvfb-run -a build/bench_breakout_player
#include <benchmark/benchmark.h>

#ifndef ZEV_BENCH_NO_PLUGINS
#include "spatialiser/breakout/BreakoutPlayer.h"
#include "spatialiser/processor/PluginProcessor.h"
#include "spatialiser/video/SharedGlRenderer.h"
// Xvfb has no window manager: its atoms are made as the GUI tests make them.
#include "plugin_widgets/virtual_display.h"

#include "GlBench.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace juce::gl;
using gl_bench::pumpUntil;

// Four Pannora instances mirrored by a flat player on the display.
struct Scene {
    Scene()
    {
        for (int i = 0; i < 4; ++i) {
            instances.push_back(std::make_unique<ZEV::Audio::ZEVSpatialiser>());
            instances.back()->setInputType(ZEV::FivePointZero);
            instances.back()->arrangeSourcesAsVirtualSpeakers();
        }
        ready = pumpUntil([&] {
            for (auto& instance : instances)
                if (instance->getUiInstance() < 0)
                    return false;
            return true;
        }, 5000);
        for (auto& instance : instances)
            player.onSpatialiserStateUpdate({ 0, int16_t(instance->getUiInstance()) });
        player.setSize(1000, 500);
        player.addToDesktop(0);
        player.setVisible(true);
        player.setMode(ZEV::BreakoutPlayer::Flat);
        player.showLoudness(true);
        player.showGrid(true);
        frame = std::make_unique<ZEV::VideoFrame>();
        std::memset(frame->pixels, 90, 2048u * 1024u * 4u);
        frame->width = 2048;
        frame->height = 1024;
        player.frameStored(frame.get());
        ready = ready && pumpUntil([&] { return player.isReady() && player.getMirrors().size() == 4; }, 10000);
    }

    std::vector<std::unique_ptr<ZEV::Audio::ZEVSpatialiser>> instances;
    std::shared_ptr<ZEV::SharedGlRenderer> renderer = ZEV::SharedGlRenderer::get();
    ZEV::BreakoutPlayer player;
    std::unique_ptr<ZEV::VideoFrame> frame;
    bool ready = false;
};

// One display, one JUCE and one scene for every run: benchmark functions run
// several times, and JUCE's X11 state does not survive being set up again.
// Left to the process's end.
Scene& scene()
{
    struct Process {
        gui_test::VirtualDisplayAtoms atoms;
        juce::ScopedJuceInitialiser_GUI gui;
        Scene scene;
    };
    static auto* process = new Process();
    return process->scene;
}

void PlayerGlFrame(benchmark::State& state)
{
    auto& s = scene();
    auto* context = juce::OpenGLContext::getContextAttachedTo(s.player);
    if (!s.ready || context == nullptr) {
        state.SkipWithError("no GL context or mirrors");
        return;
    }
    bool const newFrames = state.range(0) != 0;
    context->executeOnGLThread(
        [&](juce::OpenGLContext&) {
            for (auto _ : state) {
                if (newFrames)
                    s.player.frameStored(s.frame.get());
                s.player.renderOpenGL();
                glFinish();
            }
        },
        true);
}
BENCHMARK(PlayerGlFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlayerPucksPaint(benchmark::State& state)
{
    auto& s = scene();
    if (!s.ready) {
        state.SkipWithError("no mirrors");
        return;
    }
    juce::Image image(juce::Image::ARGB, 1000, 500, true);
    for (auto _ : state) {
        juce::Graphics g(image);
        s.player.paintEntireComponent(g, true);
    }
}
BENCHMARK(PlayerPucksPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
#endif
