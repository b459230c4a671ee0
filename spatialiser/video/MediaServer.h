#pragma once
// The outside media-server library as the video renderer sees it: the frame
// and file records, the server and client objects, and the entry points the
// renderer looks up by name. Only the slots the renderer calls have a
// meaning; the others keep their places in the tables.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace ZEV {

// One decoded frame: BGRA pixels, rows of width * 4 bytes, top row first,
// room for 3840 x 2160.
struct VideoFrame {
    static constexpr int kMaxWidth = 3840;
    static constexpr int kMaxHeight = 2160;

    std::uint8_t pixels[std::size_t(kMaxWidth) * kMaxHeight * 4];
    std::int32_t unused; // not read
    std::int64_t frameNumber;
    std::int32_t width;
    std::int32_t height;
};

static_assert(sizeof(VideoFrame) == 33177624, "the library's frame record is 33,177,624 bytes");
static_assert(offsetof(VideoFrame, frameNumber) == 33177608, "frame number at byte 33,177,608");
static_assert(offsetof(VideoFrame, width) == 33177616, "width at byte 33,177,616");
static_assert(offsetof(VideoFrame, height) == 33177620, "height at byte 33,177,620");

// What the library tells about an open file; the caller zero-fills it.
struct VideoFileInfo {
    // The video's frame layout.
    enum Format : int {
        Mono = 0,
        OverUnder = 1,
        SideBySide = 2,
    };

    std::uint8_t unused[72]; // not read
    // The codec description, e.g. "Video: h264 (High) ..."; its second word
    // names the codec. Null when the library has none; owned by the server.
    const char* codec;
};

static_assert(sizeof(VideoFileInfo) == 80, "the library's file record is 80 bytes");
static_assert(offsetof(VideoFileInfo, codec) == 72, "codec text at byte 72");

namespace MediaServer {
// Result codes.
constexpr int kSuccess = 0;
constexpr int kNoFrameReady = 2; // readFrame: nothing new to hand over
constexpr int kNothingLoaded = 4; // getState: no file open
constexpr int kDisconnected = 5; // the server is gone
constexpr int kRefused = -1; // openFile: not a file the library plays

// The version the renderer keeps the library at (3.3.3).
constexpr int kVersion = 0x030303;
} // namespace MediaServer

// Decodes the open video and follows the host's playback time.
class IServer {
public:
    virtual ~IServer() = default;
    virtual void setTransportTime(float seconds) = 0;
    // Opens a video with a VideoFileInfo::Format; kSuccess or kRefused.
    virtual int openFile(const char* utf8Path, int format) = 0;
    virtual int getVideoFileInfo(VideoFileInfo* info) = 0;
    // kNothingLoaded until a file is open.
    virtual int getState() = 0;
};

// Hands the server's frames to the renderer.
class IClient {
public:
    virtual ~IClient() = default;
    virtual int unusedSlot3() = 0;
    // Calls receive with the next frame not yet handed over, on the caller's
    // thread; kNoFrameReady when there is none, kDisconnected once the
    // server is gone.
    virtual int readFrame(const std::function<void(VideoFrame&)>& receive) = 0;
    // The frame to show now; kDisconnected once the server is gone.
    virtual int getCurrentFrameNumber(std::int64_t* frameNumber) = 0;
    // Reads the renderer's current format during the call.
    virtual int syncFormat(int* format) = 0;
    virtual int unusedSlot7() = 0;
    virtual int unusedSlot8() = 0;
    virtual int unusedSlot9() = 0;
    virtual int unusedSlot10() = 0;
    // The video's frame count; 0 or less when unknown.
    virtual int getFrameCount(std::int64_t* frameCount) = 0;
};

// The entry points, looked up by these names.
using CreateMediaServer = IServer* (*)();
using CreateMediaClient = IClient* (*)();
using GetMediaServerVersion = int (*)();
constexpr char kCreateMediaServerSymbol[] = "ZEV_createMediaServer";
constexpr char kCreateMediaClientSymbol[] = "ZEV_createMediaClient";
constexpr char kMediaServerVersionSymbol[] = "get_MediaServer_Version";

} // namespace ZEV
