#pragma once
// What the server and its clients share: the open video, the wanted frame,
// and a small ring of converted frames that the decode thread fills ahead
// of the playback time, so that a reader only takes a frame that is ready.
#include "VideoDecoder.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ZEV {
namespace MediaServerStandIn {

class Player {
public:
    Player() = default;
    ~Player();

    // Replaces the open video (the decode thread restarts); false when refused.
    bool open(const char* path);
    // Stops and joins the decode thread and closes the video; readers get
    // kDisconnected from then on.
    void shutDown();

    void setTransportTime(float seconds);
    bool isOpen() const;
    // Text owned by the player; null when no video is open.
    const char* codecText() const;
    std::int64_t frameCount() const;
    std::int64_t wantedFrame() const { return wanted.load(); }
    bool isAlive() const { return alive.load(); }

    // MediaServer::kSuccess after receive ran with a frame not handed over
    // before, kNoFrameReady, or kDisconnected.
    int readFrame(const std::function<void(VideoFrame&)>& receive);

private:
    enum class SlotState { Free, Filling, Ready, Reading };
    struct Slot {
        std::unique_ptr<VideoFrame> frame;
        std::int64_t index = -1;
        SlotState state = SlotState::Free;
    };
    static constexpr int kSlots = 4;

    void decodeLoop();
    bool seekNeeded(std::int64_t target) const;
    bool hasDeliverable(std::int64_t target) const;
    Slot* freeSlot();
    void stopThread();

    std::unique_ptr<VideoDecoder> decoder; // the decode thread's while it runs
    std::string codec;
    std::int64_t frames = 0;
    double fps = 25.0;
    std::atomic<std::int64_t> wanted { 0 };
    float seconds = 0.0f;
    std::atomic<bool> alive { true };
    std::atomic<bool> interrupt { false }; // raised while the decode thread is asked to stop

    mutable std::mutex lock;
    std::condition_variable changed;
    std::array<Slot, kSlots> slots;
    bool stopping = false;
    bool atEnd = false;
    std::int64_t lastHanded = -1; // the newest frame handed over since the last seek
    std::int64_t position = -1; // the newest frame decoded; -1 unknown
    std::int64_t seekTarget = -1;
    std::thread worker;
};

} // namespace MediaServerStandIn
} // namespace ZEV
