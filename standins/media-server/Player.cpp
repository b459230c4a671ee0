#include "Player.h"

#include <algorithm>
#include <cmath>

namespace ZEV {
namespace MediaServerStandIn {

Player::~Player() { shutDown(); }

bool Player::open(const char* path)
{
    std::string error;
    auto next = path != nullptr ? VideoDecoder::open(path, interrupt, error) : nullptr;
    if (next == nullptr || !alive.load())
        return false;
    stopThread();
    std::lock_guard<std::mutex> guard(lock);
    for (auto& slot : slots)
        if (slot.state == SlotState::Ready)
            slot.state = SlotState::Free;
    lastHanded = -1;
    position = -1;
    seekTarget = -1;
    atEnd = false;
    decoder = std::move(next);
    codec = decoder->codecText();
    frames = decoder->frameCount();
    fps = decoder->framesPerSecond();
    wanted.store(std::max<std::int64_t>(0, std::int64_t(std::floor(double(seconds) * fps))));
    worker = std::thread([this] { decodeLoop(); });
    return true;
}

// The decoder's reads give up as soon as stopping is asked for, so the join
// never waits for a scan through a damaged file.
void Player::stopThread()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        interrupt.store(true);
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> guard(lock);
    stopping = false;
    interrupt.store(false);
}

void Player::shutDown()
{
    alive.store(false);
    stopThread();
    std::lock_guard<std::mutex> guard(lock);
    decoder.reset();
}

void Player::setTransportTime(float newSeconds)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        seconds = std::isfinite(newSeconds) ? newSeconds : 0.0f;
        wanted.store(std::max<std::int64_t>(0, std::int64_t(std::floor(double(seconds) * fps))));
    }
    changed.notify_all();
}

bool Player::isOpen() const
{
    std::lock_guard<std::mutex> guard(lock);
    return decoder != nullptr;
}

const char* Player::codecText() const
{
    std::lock_guard<std::mutex> guard(lock);
    return decoder != nullptr ? codec.c_str() : nullptr;
}

std::int64_t Player::frameCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return decoder != nullptr ? frames : 0;
}

int Player::readFrame(const std::function<void(VideoFrame&)>& receive)
{
    std::unique_lock<std::mutex> guard(lock);
    if (!alive.load())
        return MediaServer::kDisconnected;
    std::int64_t const target = wanted.load();
    Slot* best = nullptr;
    for (auto& slot : slots)
        if (slot.state == SlotState::Ready && slot.index <= target && slot.index > lastHanded
            && (best == nullptr || slot.index > best->index))
            best = &slot;
    // An earlier frame is due only when the wanted one will not come: not
    // while the decoder has yet to reach it, nor while it is converting a
    // nearer one.
    bool nearerComing = false;
    for (auto const& slot : slots)
        if (slot.state == SlotState::Filling && slot.index <= target && (best == nullptr || slot.index > best->index))
            nearerComing = true;
    if (best == nullptr || nearerComing || (best->index < target && position < target && !atEnd))
        return MediaServer::kNoFrameReady;
    // Older ready frames are passed over: the newest due frame is shown.
    for (auto& slot : slots)
        if (slot.state == SlotState::Ready && slot.index < best->index)
            slot.state = SlotState::Free;
    best->state = SlotState::Reading;
    lastHanded = best->index;
    guard.unlock();
    if (receive)
        receive(*best->frame);
    guard.lock();
    best->state = SlotState::Free;
    guard.unlock();
    changed.notify_all();
    return MediaServer::kSuccess;
}

bool Player::hasDeliverable(std::int64_t target) const
{
    for (auto const& slot : slots)
        if (slot.state == SlotState::Ready && slot.index <= target && slot.index > lastHanded)
            return true;
    return false;
}

// Behind: the wanted frame lies before what was handed over, or went by
// undelivered. Far ahead: decoding up to it would take longer than a seek.
bool Player::seekNeeded(std::int64_t target) const
{
    if (target == lastHanded || hasDeliverable(target))
        return false;
    if (target < lastHanded)
        return true;
    if (position >= target)
        return seekTarget != target; // a seek that overshot is not repeated
    if (atEnd)
        return false;
    std::int64_t const farAhead = std::max<std::int64_t>(12, std::int64_t(2.0 * fps));
    return target - std::max(position, seekTarget) > farAhead;
}

Player::Slot* Player::freeSlot()
{
    for (auto& slot : slots)
        if (slot.state == SlotState::Free)
            return &slot;
    return nullptr;
}

void Player::decodeLoop()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!stopping) {
        std::int64_t const target = wanted.load();
        if (seekNeeded(target)) {
            for (auto& slot : slots)
                if (slot.state == SlotState::Ready)
                    slot.state = SlotState::Free;
            lastHanded = target - 1;
            position = -1;
            seekTarget = target;
            atEnd = false;
            guard.unlock();
            decoder->seekBefore(target);
            guard.lock();
            continue;
        }
        // Frames overtaken by the playback time make room for the wanted one.
        for (auto& slot : slots)
            if (slot.state == SlotState::Ready && slot.index < target && position < target)
                slot.state = SlotState::Free;
        Slot* slot = atEnd ? nullptr : freeSlot();
        if (slot == nullptr) {
            changed.wait(guard); // a new time, a freed slot, or the end
            continue;
        }
        guard.unlock();
        std::int64_t index = -1;
        bool const decoded = decoder->decodeNext(index);
        guard.lock();
        if (!decoded) {
            atEnd = true;
            continue;
        }
        position = index;
        if (index <= lastHanded || index < wanted.load())
            continue; // already due and passed: never converted
        slot->state = SlotState::Filling;
        slot->index = index;
        guard.unlock();
        if (slot->frame == nullptr)
            slot->frame.reset(new VideoFrame); // 33 MB, written before it is read
        decoder->convert(*slot->frame, index);
        guard.lock();
        slot->state = SlotState::Ready;
    }
}

} // namespace MediaServerStandIn
} // namespace ZEV
