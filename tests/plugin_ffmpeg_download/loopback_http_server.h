#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a free port) for the installer's
// tests: it answers each path with a configured status and body, with or
// without a Content-Length, optionally in slow pieces, endlessly, or not at
// all (it then holds the connection until the client drops it), counts the
// requests and the connections the client ended, and closes every
// connection after one answer. It stops with its owner.
#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace ffmpeg_test {

class LoopbackHttpServer : private juce::Thread {
public:
    struct Answer {
        int status = 200;
        std::string body;
        bool sendLength = true;
        int pieceDelayMs = 0; // > 0: 1 KiB pieces this far apart
        bool endless = false; // the body over and over, never ending
        enum class Stall { never, beforeHead, afterHead } stall = Stall::never;
    };

    explicit LoopbackHttpServer(juce::String const& address = "127.0.0.1")
        : juce::Thread("loopback http"), host(address)
    {
        if (listener.createListener(0, address))
            startThread();
    }
    ~LoopbackHttpServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread(5000);
    }

    bool isListening() const { return isThreadRunning(); }
    juce::String url(juce::String const& path) const
    {
        return "http://" + host + ":" + juce::String(listener.getBoundPort()) + path;
    }
    void serve(std::string const& path, Answer answer)
    {
        std::lock_guard<std::mutex> lock(mutex);
        answers[path] = std::move(answer);
    }
    int requests() const { return requestCount.load(); }
    // Connections that the client closed while the server still held them.
    int droppedByClient() const { return droppedCount.load(); }

private:
    void run() override
    {
        while (!threadShouldExit()) {
            std::unique_ptr<juce::StreamingSocket> client(listener.waitForNextConnection());
            if (client == nullptr)
                return;
            answer(*client);
        }
    }

    void answer(juce::StreamingSocket& client)
    {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            if (client.waitUntilReady(true, 2000) != 1)
                return;
            int const n = client.read(buffer, sizeof(buffer), false);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<size_t>(n));
        }
        ++requestCount;
        size_t const pathStart = request.find(' ') + 1;
        std::string const path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        Answer reply { 404, "not found", true, 0 };
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (auto const found = answers.find(path); found != answers.end())
                reply = found->second;
        }
        if (reply.stall == Answer::Stall::beforeHead)
            return holdUntilDropped(client);
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nConnection: close\r\n"
                           + "Content-Type: application/zip\r\n";
        if (reply.sendLength)
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        head += "\r\n";
        if (!send(client, head.data(), head.size()))
            return;
        if (reply.stall == Answer::Stall::afterHead)
            return holdUntilDropped(client);
        size_t const piece = reply.pieceDelayMs > 0 ? 1024 : reply.body.size();
        do {
            for (size_t at = 0; at < reply.body.size() && !threadShouldExit(); at += piece) {
                if (!send(client, reply.body.data() + at, std::min(piece, reply.body.size() - at))) {
                    ++droppedCount;
                    return;
                }
                if (reply.pieceDelayMs > 0)
                    juce::Thread::sleep(reply.pieceDelayMs);
            }
        } while (reply.endless && !threadShouldExit());
    }

    // Sends nothing; reads (and drops) whatever comes until the client closes.
    void holdUntilDropped(juce::StreamingSocket& client)
    {
        char buffer[1024];
        while (!threadShouldExit()) {
            int const ready = client.waitUntilReady(true, 10);
            if (ready < 0 || (ready == 1 && client.read(buffer, sizeof(buffer), false) <= 0)) {
                ++droppedCount;
                return;
            }
        }
    }

    static bool send(juce::StreamingSocket& client, char const* data, size_t size)
    {
        while (size > 0) {
            int const n = client.write(data, static_cast<int>(size));
            // A full send buffer: wait until the client has read some.
            if (n <= 0 && client.isConnected() && client.waitUntilReady(false, 1000) == 1)
                if (int const retried = client.write(data, static_cast<int>(size)); retried > 0) {
                    data += retried;
                    size -= static_cast<size_t>(retried);
                    continue;
                }
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    juce::String const host;
    juce::StreamingSocket listener;
    std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::atomic<int> requestCount { 0 };
    std::atomic<int> droppedCount { 0 };
};

} // namespace ffmpeg_test
