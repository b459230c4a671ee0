// What one tracked frame of the tracker view costs at 400 x 400 view pixels
// on its GL thread: the projection sphere drawn over a 2048 x 1024 texture,
// the read-back of the view as B, G, R, A bytes and one STAPLE update.
// Run under a display: xvfb-run -a build/bench_tracker_view
#include <benchmark/benchmark.h>

#ifndef ZEV_BENCH_NO_PLUGINS
#include "spatialiser/tracker/TrackerVideoPlayer.h"
// Xvfb has no window manager: its atoms are made as the GUI tests make them.
#include "plugin_widgets/virtual_display.h"

#include "GlBench.h"

#include "BinaryData.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace juce::gl;
using gl_bench::GlHost;

void TrackedFrame(benchmark::State& state)
{
    gui_test::VirtualDisplayAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;
    GlHost host(400);
    bool const ran = host.run([&] {
        juce::MemoryInputStream stream(BinaryData::ProjectionSphereBlend_obj,
                                       size_t(BinaryData::ProjectionSphereBlend_objSize), false);
        ZEV::Mesh sphere(stream, *juce::OpenGLContext::getCurrentContext(), ZEV::kfragmentShader);
        sphere.flipTextureV();
        sphere.flipTextureU();
        sphere.initialise();
        ZEV::Camera camera({ 400.0f, 400.0f }, ZEV::TrackerVideoPlayer::kFov, ZEV::TrackerVideoPlayer::kZNear,
                           ZEV::TrackerVideoPlayer::kZFar);
        camera.setRotation(glm::vec3(0.0f, -180.0f, 0.0f));
        std::vector<unsigned char> frame(2048u * 1024u * 4u, 40);
        for (int y = 482; y < 542; ++y)
            for (int x = 994; x < 1054; ++x)
                frame[size_t(y * 2048 + x) * 4 + 1] = (x / 10 + y / 10) % 2 != 0 ? 200 : 90;
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2048, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        glEnable(GL_DEPTH_TEST);
        glViewport(0, 0, 400, 400);
        std::vector<unsigned char> readBack(400u * 400u * 4u);
        auto tracker = ZEV::getTracker(ZEV::TrackerType::Staple, 1.0f, true);
        tracker->initializeTrackerWithRegion({ 185.0f, 185.0f, 30.0f, 30.0f }, 400, 400);
        for (auto _ : state) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            camera.update();
            sphere.updateAndDraw(camera.getProjection(), camera.getView());
            glReadPixels(0, 0, 400, 400, GL_BGRA, GL_UNSIGNED_BYTE, readBack.data());
            ZEV::IPuckTracker::VideoFrame view { 400, 400, readBack.data() };
            benchmark::DoNotOptimize(tracker->getTrackerLocation(view));
        }
        glDeleteTextures(1, &texture);
        sphere.shutdown();
    });
    if (!ran)
        state.SkipWithError("no GL context");
}
BENCHMARK(TrackedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
#endif
