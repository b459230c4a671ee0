#pragma once
#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ZEV {

// Ends a web transfer from outside. JUCE's reads block until their buffer is
// full or the connection ends, so the reading thread cannot look at the clock
// or a cancel flag itself: a small thread of this watch's own cancels the
// stream (which closes its connection at once) as soon as shouldStop answers
// true, the whole-transfer deadline passes, or no data came for the stall time.
class TransferWatch {
public:
    struct Limits {
        int deadlineMs; // the whole transfer, connection included
        int stallMs;    // the longest wait for the next data
    };
    enum class Outcome { running, stopped, deadlinePassed, stalled };

    // shouldStop is asked on the watch's thread, every few milliseconds.
    TransferWatch(juce::WebInputStream& stream, std::function<bool()> shouldStop, Limits limits);
    ~TransferWatch(); // ends the watch's thread (within a poll interval)

    TransferWatch(TransferWatch const&) = delete;
    TransferWatch& operator=(TransferWatch const&) = delete;

    // Data came: the stall clock starts again.
    void dataArrived();
    [[nodiscard]] Outcome outcome() const { return result.load(); }

private:
    void watch();

    juce::WebInputStream& stream;
    std::function<bool()> shouldStop;
    Limits limits;
    juce::uint32 const started;
    std::atomic<juce::uint32> lastData;
    std::atomic<Outcome> result { Outcome::running };
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    std::thread thread;
};

} // namespace ZEV
