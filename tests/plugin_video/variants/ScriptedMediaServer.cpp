// A media-server library whose answers the test scripts: the wanted frame,
// the frame count, the frames readFrame hands over (any number, size and
// colour, oversize ones included) and the load state; every call is logged.
// Built as several variants (version, missing entry points), each as
// libOrvane-MediaServer.so in a folder of its own.
#include "spatialiser/video/MediaServer.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The exported functions fall into two sides that meet in the global state below. The program
// under test creates a server and a client and calls them through their interfaces; the test uses
// the scripted_ functions to set the answers, queue frames and read the log. Both sides may run on
// different threads, so the shared values are guarded by one mutex. A queued frame is handed out
// once, in the order of queueing.
struct Scripted {
    std::int64_t number;
    int width, height;
    std::uint32_t bgra;
};

// Not recursive: note() takes it, so a method calls note() before it locks for itself.
std::mutex lock;
std::string log;
std::int64_t wanted = 0;
std::int64_t count = 0;
bool loaded = false;
std::deque<Scripted> frames;
// Made at the first frame and refilled for each later one. scripted_reset leaves it alone, so old
// pixels can remain beyond those the next frame writes.
std::unique_ptr<ZEV::VideoFrame> record;

void note(const std::string& line)
{
    std::lock_guard<std::mutex> guard(lock);
    log += line + "\n";
}

class Server : public ZEV::IServer {
public:
    Server() { note("server+"); }
    ~Server() override { note("server-"); }
    void setTransportTime(float) override { note("setTransportTime"); }
    int openFile(const char* path, int format) override
    {
        note("openFile " + std::string(path) + " " + std::to_string(format));
        std::lock_guard<std::mutex> guard(lock);
        // Stays set until scripted_reset; destroying the server does not clear it.
        loaded = true;
        return ZEV::MediaServer::kSuccess;
    }
    int getVideoFileInfo(ZEV::VideoFileInfo*) override { return ZEV::MediaServer::kSuccess; }
    int getState() override
    {
        std::lock_guard<std::mutex> guard(lock);
        return loaded ? ZEV::MediaServer::kSuccess : ZEV::MediaServer::kNothingLoaded;
    }
};

class Client : public ZEV::IClient {
public:
    Client() { note("client+"); }
    ~Client() override { note("client-"); }
    int unusedSlot3() override { return 0; }
    int readFrame(const std::function<void(ZEV::VideoFrame&)>& receive) override
    {
        Scripted next {};
        {
            std::lock_guard<std::mutex> guard(lock);
            // Written straight to the log, since calling note() with the lock held would deadlock.
            log += "readFrame\n";
            if (frames.empty())
                return ZEV::MediaServer::kNoFrameReady;
            next = frames.front();
            frames.pop_front();
            if (record == nullptr)
                record.reset(new ZEV::VideoFrame);
        }
        std::size_t const room = sizeof(record->pixels) / 4;
        // Writes no more pixels than the record holds, while the width and height below are passed
        // on in full: an oversize frame claims more than was written. A 3 x 2 frame fills 6
        // pixels, 24 bytes.
        std::size_t const pixels = std::min(room, std::size_t(next.width) * std::size_t(next.height));
        for (std::size_t i = 0; i < pixels; ++i)
            std::memcpy(record->pixels + i * 4, &next.bgra, 4);
        record->frameNumber = next.number;
        record->width = next.width;
        record->height = next.height;
        // Called without the lock, so that the receiver may call back into this library. The next
        // readFrame overwrites the record, so a receiver that keeps the picture must copy it.
        receive(*record);
        return ZEV::MediaServer::kSuccess;
    }
    int getCurrentFrameNumber(std::int64_t* number) override
    {
        std::lock_guard<std::mutex> guard(lock);
        *number = wanted;
        return ZEV::MediaServer::kSuccess;
    }
    int syncFormat(int* format) override
    {
        note("syncFormat " + std::to_string(*format));
        return 0;
    }
    int unusedSlot7() override { return 0; }
    int unusedSlot8() override { return 0; }
    int unusedSlot9() override { return 0; }
    int unusedSlot10() override { return 0; }
    int getFrameCount(std::int64_t* frameCount) override
    {
        std::lock_guard<std::mutex> guard(lock);
        *frameCount = count;
        return 0;
    }
};

} // namespace

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// when the build hides symbols.
#define EXPORTED extern "C" __attribute__((visibility("default")))

// The caller owns the object; deleting it is what logs "server-".
EXPORTED ZEV::IServer* ZEV_createMediaServer() { return new Server(); }
#ifndef SCRIPTED_NO_CLIENT
// With SCRIPTED_NO_CLIENT the symbol does not exist at all, so looking it up fails, which differs
// from a function returning null.
EXPORTED ZEV::IClient* ZEV_createMediaClient() { return new Client(); }
#endif
#ifdef SCRIPTED_VERSION
EXPORTED int get_MediaServer_Version() { return SCRIPTED_VERSION; }
#endif

// The test's side.
EXPORTED void scripted_reset()
{
    std::lock_guard<std::mutex> guard(lock);
    log.clear();
    wanted = 0;
    count = 0;
    loaded = false;
    frames.clear();
}
EXPORTED void scripted_set(std::int64_t wantedFrame, std::int64_t frameCount)
{
    std::lock_guard<std::mutex> guard(lock);
    wanted = wantedFrame;
    count = frameCount;
}
EXPORTED void scripted_queue_frame(std::int64_t number, int width, int height, std::uint32_t bgra)
{
    std::lock_guard<std::mutex> guard(lock);
    frames.push_back({ number, width, height, bgra });
}
EXPORTED int scripted_pending_frames()
{
    std::lock_guard<std::mutex> guard(lock);
    // A frame leaves the queue before its receiver runs, so 0 can be seen while the last one is
    // still being delivered.
    return static_cast<int>(frames.size());
}
// Copies the log into text (NUL-terminated, cut to size); returns its full length.
EXPORTED int scripted_log(char* text, int size)
{
    std::lock_guard<std::mutex> guard(lock);
    // With size 5 and a log of 10 characters, 4 are copied plus the NUL and 10 is returned, so the
    // caller can tell that it was cut. A size of 0 just asks for the length and leaves text
    // untouched.
    if (size > 0) {
        std::size_t const n = std::min(log.size(), std::size_t(size - 1));
        std::memcpy(text, log.data(), n);
        text[n] = '\0';
    }
    return static_cast<int>(log.size());
}
