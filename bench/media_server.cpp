// The media-server stand-in's work per frame of a 3840 x 1920 H.264 clip
// (made by Debian's ffmpeg when the program starts): decoding, and the
// conversion to BGRA in the renderer's frame record.
#include "standins/media-server/VideoDecoder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

using ZEV::MediaServerStandIn::VideoDecoder;

namespace {

constexpr int kClipFrames = 48;

// The clip's folder, removed when the program ends.
struct ClipFolder {
    std::string path;
    ClipFolder()
    {
        char pattern[] = "/tmp/zev_media_bench_XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path = pattern;
    }
    ~ClipFolder()
    {
        if (!path.empty())
            (void)std::system(("rm -rf '" + path + "'").c_str());
    }
};

// Real time per frame is the figure: FFmpeg decodes on its own threads.
const std::string& clip()
{
    static ClipFolder folder;
    static std::string const path = [] {
        if (folder.path.empty())
            return std::string();
        std::string const file = folder.path + "/uhd.mp4";
        std::string const command = "timeout 300 ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi "
                                    "-i testsrc2=size=3840x1920:rate=30 -frames:v "
            + std::to_string(kClipFrames) + " -c:v libx264 -preset veryfast -pix_fmt yuv420p '" + file + "'";
        return std::system(command.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

std::unique_ptr<VideoDecoder> openClip(benchmark::State& state)
{
    // Never asked to stop: the decoder outlives no benchmark.
    static std::atomic<bool> const neverStop { false };
    std::string error;
    auto decoder = clip().empty() ? nullptr : VideoDecoder::open(clip().c_str(), neverStop, error);
    if (decoder == nullptr)
        state.SkipWithError(("no clip: " + error).c_str());
    return decoder;
}

// The next frame, going back to the start at the end of the clip.
bool nextFrame(VideoDecoder& decoder, std::int64_t& index)
{
    if (decoder.decodeNext(index))
        return true;
    decoder.seekBefore(0);
    return decoder.decodeNext(index);
}

void BM_DecodeFrame(benchmark::State& state)
{
    auto decoder = openClip(state);
    if (!decoder)
        return;
    std::int64_t index = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(nextFrame(*decoder, index));
}

void BM_ConvertFrame(benchmark::State& state)
{
    auto decoder = openClip(state);
    if (!decoder)
        return;
    std::int64_t index = 0;
    if (!nextFrame(*decoder, index)) {
        state.SkipWithError("no frame");
        return;
    }
    auto frame = std::make_unique<ZEV::VideoFrame>();
    for (auto _ : state) {
        decoder->convert(*frame, index);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_DecodeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
