#pragma once
#include "shell/UIClient.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace ZEV {

// Sends the newest value of each UI key without blocking or allocating, from
// any thread. A change stores its value and marks the key; flush() sends
// marked keys, one flusher at a time. When the client's queue is full the
// key stays marked and goes with a later flush, so the newest value always
// arrives and an older one never follows it.
//
// The server returns each accepted change to every client of the instance,
// the sender included. Until a sent value has come back, whatever arrives
// for its key is older than it (the server took it before our change), so
// takeOwnEcho() tells the receiving side to drop it.
class UiKeyPublisher {
public:
    static constexpr unsigned short kMaxKey = 31;

    void setClient(UI::IClient* newClient) { client.store(newClient); }

    void publish(unsigned short key, double value)
    {
        if (key > kMaxKey || client.load() == nullptr)
            return;
        values[key].store(value);
        published.fetch_or(1u << key);
        dirty.fetch_or(1u << key);
        flush();
    }

    // True once a value of key has been published: the server's replay of
    // the instance's stored values is older than it.
    bool hasPublished(unsigned short key) const { return key <= kMaxKey && (published.load() & (1u << key)) != 0; }

    // True (and counted off) while a value sent for key has not come back.
    bool takeOwnEcho(unsigned short key)
    {
        if (key > kMaxKey)
            return false;
        int pending = awaitingEcho[key].load();
        while (pending > 0)
            if (awaitingEcho[key].compare_exchange_weak(pending, pending - 1))
                return true;
        return false;
    }

    void flush()
    {
        UI::IClient* const target = client.load();
        if (target == nullptr)
            return;
        while (dirty.load() != 0) {
            if (flushing.exchange(true))
                return; // the running flusher takes this change too
            bool const full = sendMarked(*target);
            flushing.store(false);
            if (full)
                return;
        }
    }

private:
    // True when the client's queue refused.
    bool sendMarked(UI::IClient& target)
    {
        for (unsigned short key = 0; key <= kMaxKey; ++key) {
            std::uint32_t const bit = 1u << key;
            if ((dirty.fetch_and(~bit) & bit) == 0)
                continue;
            awaitingEcho[key].fetch_add(1); // before the send: the echo may come at once
            UI::Status const status = target.send(key, values[key].load());
            if (status != UI::Status::Success)
                awaitingEcho[key].fetch_sub(1);
            if (status == UI::Status::QueueFull) {
                dirty.fetch_or(bit);
                return true;
            }
        }
        return false;
    }

    std::atomic<UI::IClient*> client { nullptr };
    std::array<std::atomic<double>, kMaxKey + 1> values {};
    std::array<std::atomic<int>, kMaxKey + 1> awaitingEcho {};
    std::atomic<std::uint32_t> dirty { 0 };
    std::atomic<std::uint32_t> published { 0 };
    std::atomic<bool> flushing { false };
};

} // namespace ZEV
