#pragma once
// STAND-IN for the process-wide video renderer: only what the spatialiser
// processor needs of it (the instance events, the video attributes of the
// saved state, the change broadcasts). No window, no OpenGL, no video; the
// real renderer replaces this file.
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ZEV {

// Told to the renderer when a spatialiser instance comes (0) or goes (1).
struct SpatialiserState {
    uint32_t state;   // 0 created, 1 destroyed; 2 marks an empty slot
    int16_t instance; // UI instance number
};

class SharedGlRenderer : public juce::ChangeBroadcaster {
public:
    // Message thread only: the real renderer makes windows and GL contexts.
    static std::shared_ptr<SharedGlRenderer> get()
    {
        static std::mutex lock;
        static std::weak_ptr<SharedGlRenderer> current;
        std::lock_guard<std::mutex> guard(lock);
        auto renderer = current.lock();
        if (!renderer) {
            renderer = std::shared_ptr<SharedGlRenderer>(new SharedGlRenderer());
            current = renderer;
        }
        return renderer;
    }

    // Never blocks; dropped when 500 events wait.
    void onSpatialiserStateUpdate(SpatialiserState event)
    {
        std::uint32_t const tail = written.load(std::memory_order_relaxed);
        if (tail - read.load(std::memory_order_acquire) >= kQueueSize)
            return;
        events[tail % kQueueSize] = event;
        written.store(tail + 1, std::memory_order_release);
    }
    // The breakout player's side of the queue.
    bool popSpatialiserStateUpdate(SpatialiserState& event)
    {
        std::uint32_t const head = read.load(std::memory_order_relaxed);
        if (head == written.load(std::memory_order_acquire))
            return false;
        event = events[head % kQueueSize];
        read.store(head + 1, std::memory_order_release);
        return true;
    }

    void saveSettings(juce::XmlElement* xml)
    {
        xml->setAttribute("loadedVideo", juce::String::fromUTF8(loadedVideo.c_str()));
        xml->setAttribute("loadedVideoFormat", loadedVideoFormat);
    }
    void loadSettings(juce::XmlElement*) { sendChangeMessage(); }
    bool isMediaLoaded() const { return false; }
    bool isWindowVisible() const { return false; }
    void showVideoWindow(bool) { sendChangeMessage(); }
    void clear()
    {
        loadedVideo.clear();
        sendChangeMessage();
    }

    std::string loadedVideo;
    int loadedVideoFormat = 0;

private:
    SharedGlRenderer() = default;

    static constexpr std::uint32_t kQueueSize = 500;
    std::array<SpatialiserState, kQueueSize> events {};
    std::atomic<std::uint32_t> written { 0 };
    std::atomic<std::uint32_t> read { 0 };
};

} // namespace ZEV
