// CPU time of Pannora's idle editor: the editor of a prepared processor in a
// window, nothing moving and no video, measured over 10 s after a warm-up
// (see IdleEditor.h). Without the media-server library (as a Standalone
// where it is not installed) and with our stand-in loaded. Run under a
// display: xvfb-run -a -s "-screen 0 1280x1024x24" build/bench_pannora_idle_editor
#include <benchmark/benchmark.h>

#ifndef ZEV_BENCH_NO_PLUGINS
#include "IdleEditor.h"

#include "spatialiser/processor/PluginProcessor.h"
#include "spatialiser/video/MediaLocations.h"

#include <string>

namespace {
std::string mediaFolder = "/nonexistent";
} // namespace

// The folders of the outside programs, in place of the plug-in's build settings.
namespace ZEV {
std::string mediaServerFolder() { return mediaFolder; }
std::string vrPlayerRoot() { return "/nonexistent"; }
} // namespace ZEV

namespace {

void PannoraIdleEditor(benchmark::State& state)
{
    mediaFolder = state.range(0) != 0 ? ZEV_STANDIN_MEDIA_DIR : "/nonexistent";
    idle_bench::measureIdleEditorOf<ZEV::Audio::ZEVSpatialiser>(state);
}
// Arg 0: no media-server library; 1: our stand-in, no video loaded.
BENCHMARK(PannoraIdleEditor)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
#endif
