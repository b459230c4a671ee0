// The library's objects and its three entry points. The server owns the
// player; clients reach the newest server's player through the library's
// own record of it, and answer kDisconnected once that server is gone.
#include "Player.h"

#include <memory>
#include <mutex>

namespace ZEV {
namespace MediaServerStandIn {

namespace {

std::mutex currentLock;
std::weak_ptr<Player> currentPlayer;

class Server : public IServer {
public:
    Server() : player(std::make_shared<Player>())
    {
        std::lock_guard<std::mutex> guard(currentLock);
        currentPlayer = player;
    }
    // Joins the decode thread: no thread of the library outlives its objects.
    ~Server() override { player->shutDown(); }

    void setTransportTime(float seconds) override { player->setTransportTime(seconds); }
    int openFile(const char* utf8Path, int) override
    {
        return player->open(utf8Path) ? MediaServer::kSuccess : MediaServer::kRefused;
    }
    int getVideoFileInfo(VideoFileInfo* info) override
    {
        if (info == nullptr)
            return MediaServer::kRefused;
        info->codec = player->codecText();
        return player->isOpen() ? MediaServer::kSuccess : MediaServer::kNothingLoaded;
    }
    int getState() override { return player->isOpen() ? MediaServer::kSuccess : MediaServer::kNothingLoaded; }

private:
    std::shared_ptr<Player> player;
};

class Client : public IClient {
public:
    Client()
    {
        std::lock_guard<std::mutex> guard(currentLock);
        player = currentPlayer;
    }

    int unusedSlot3() override { return MediaServer::kSuccess; }
    int readFrame(const std::function<void(VideoFrame&)>& receive) override
    {
        auto live = player.lock();
        return live ? live->readFrame(receive) : MediaServer::kDisconnected;
    }
    int getCurrentFrameNumber(std::int64_t* frameNumber) override
    {
        auto live = player.lock();
        if (!live || !live->isAlive())
            return MediaServer::kDisconnected;
        if (frameNumber != nullptr)
            *frameNumber = live->wantedFrame();
        return MediaServer::kSuccess;
    }
    // Only the value is taken; the renderer's address is not kept.
    int syncFormat(int* format) override
    {
        if (format != nullptr)
            lastFormat = *format;
        return MediaServer::kSuccess;
    }
    int unusedSlot7() override { return MediaServer::kSuccess; }
    int unusedSlot8() override { return MediaServer::kSuccess; }
    int unusedSlot9() override { return MediaServer::kSuccess; }
    int unusedSlot10() override { return MediaServer::kSuccess; }
    int getFrameCount(std::int64_t* frameCount) override
    {
        auto live = player.lock();
        if (frameCount != nullptr)
            *frameCount = live ? live->frameCount() : 0;
        return live ? MediaServer::kSuccess : MediaServer::kDisconnected;
    }

private:
    std::weak_ptr<Player> player;
    int lastFormat = VideoFileInfo::Mono;
};

} // namespace

} // namespace MediaServerStandIn
} // namespace ZEV

extern "C" {

__attribute__((visibility("default"))) ZEV::IServer* ZEV_createMediaServer()
{
    return new ZEV::MediaServerStandIn::Server();
}

__attribute__((visibility("default"))) ZEV::IClient* ZEV_createMediaClient()
{
    return new ZEV::MediaServerStandIn::Client();
}

__attribute__((visibility("default"))) int get_MediaServer_Version() { return ZEV::MediaServer::kVersion; }
}
