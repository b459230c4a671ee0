#pragma once
// One video stream of a regular file, decoded frame by frame with FFmpeg and
// converted to BGRA fitted inside 3840 x 2160. Used by one thread at a time.
//
// Every call that reads the file gives up when the stop flag is raised or
// after kReadBudget: a damaged or sparse file (FFmpeg may scan a hole byte
// by byte looking for the next element) never holds a caller for long.
#include "spatialiser/video/MediaServer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace ZEV {
namespace MediaServerStandIn {

class VideoDecoder {
public:
    static constexpr std::chrono::milliseconds kReadBudget { 3000 };

    // Null (and why in error) unless path names a regular file holding a
    // QuickTime/MP4 or Matroska video that FFmpeg decodes within the budget.
    // The decoder watches stop (which must outlive it) from then on.
    static std::unique_ptr<VideoDecoder> open(const char* path, const std::atomic<bool>& stop, std::string& error);
    ~VideoDecoder();

    double framesPerSecond() const;
    // From the stream, else duration times frame rate; 0 when unknown.
    std::int64_t frameCount() const;
    // FFmpeg's description of the stream, "Video: <codec> ...".
    const std::string& codecText() const;

    // Decodes the next frame; false at the end, on an error or when the
    // reading gave up.
    bool decodeNext(std::int64_t& frameIndex);
    // Converts the last decoded frame into out (pixels, size, frame number).
    void convert(VideoFrame& out, std::int64_t frameIndex);
    // Goes back to the key frame at or before frameIndex.
    void seekBefore(std::int64_t frameIndex);

private:
    struct State;
    explicit VideoDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

// The frame size inside 3840 x 2160, keeping the aspect ratio.
void fitFrameSize(int width, int height, int& fittedWidth, int& fittedHeight);

} // namespace MediaServerStandIn
} // namespace ZEV
