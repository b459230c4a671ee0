/*
 * Collects what a client's callbacks deliver so that a test can check it from its own thread. The
 * handler's callbacks append to the vectors under one mutex, or bump an atomic counter, and the
 * accessor methods take that mutex to return copies or sizes. The callbacks hold a pointer to this
 * object, so it must outlive the client that uses them. Callbacks arrive asynchronously, so tests
 * wait on a count before they index into a copy. The two hex helpers turn raw bytes into text and
 * back for the line-based exchange with a scripted peer.
 */
#pragma once
// Records what a UI client reports through its six callbacks, and on which
// thread, for the client tests.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/UIClient.h"
#include "ui_server/UIPeers.h"

struct ClientEvents {
    std::mutex lock;
    std::vector<UIPeers::Record> messages;
    std::vector<std::string> names;
    std::vector<int> instances;
    std::vector<std::thread::id> callbackThreads; // of every callback but onClose
    std::vector<std::thread::id> closeThreads;
    // Atomic because the callbacks that bump these counters take no lock; they leave no thread id
    // either.
    std::atomic<int> written{0};
    std::atomic<int> answerReads{0};

    ZEV::UI::EventHandler handler()
    {
        ZEV::UI::EventHandler h;
        h.onInstance = [this](unsigned short instance) {
            std::lock_guard<std::mutex> g(lock);
            instances.push_back(instance);
            callbackThreads.push_back(std::this_thread::get_id());
        };
        h.onClose = [this] {
            std::lock_guard<std::mutex> g(lock);
            closeThreads.push_back(std::this_thread::get_id());
        };
        h.onWritten = [this] { ++written; };
        h.onHttpResponse = [this](char*, unsigned long) { ++answerReads; };
        h.onMessage = [this](ZEV::UI::Message* m) {
            std::lock_guard<std::mutex> g(lock);
            // Copies the fields out, so a record does not depend on the message after the callback
            // returns.
            messages.push_back({m->uiid, m->instanceId, m->key, m->value});
            callbackThreads.push_back(std::this_thread::get_id());
        };
        h.onName = [this](char* name) {
            std::lock_guard<std::mutex> g(lock);
            names.emplace_back(name);
            callbackThreads.push_back(std::this_thread::get_id());
        };
        return h;
    }

    // Copies taken under the lock (the callbacks run on another thread).
    std::vector<UIPeers::Record> messagesSeen()
    {
        std::lock_guard<std::mutex> g(lock);
        return messages;
    }
    std::vector<std::string> namesSeen()
    {
        std::lock_guard<std::mutex> g(lock);
        return names;
    }
    std::vector<int> instancesSeen()
    {
        std::lock_guard<std::mutex> g(lock);
        return instances;
    }
    std::vector<std::thread::id> closeThreadsSeen()
    {
        std::lock_guard<std::mutex> g(lock);
        return closeThreads;
    }

    std::size_t messageCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return messages.size();
    }
    std::size_t nameCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return names.size();
    }
    std::size_t closeCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return closeThreads.size();
    }
    // Every callback so far ran on one thread, which is not this one.
    bool callbacksOnOneOtherThread()
    {
        // With no callback recorded yet the loop does not run and the answer is true, so wait for
        // a callback before relying on it.
        std::lock_guard<std::mutex> g(lock);
        for (const auto& id : callbackThreads)
            if (id != callbackThreads.front() || id == std::this_thread::get_id())
                return false;
        return true;
    }
};

inline std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type keeps bytes from 0x80 up from becoming negative indexes: 0xab gives 10 and
    // 11, so "ab".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string fromHex(const std::string& hex)
{
    std::string out;
    // Takes two digits at a time; a last odd digit is dropped, and a pair that does not start with
    // a hex digit makes stoi throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}
