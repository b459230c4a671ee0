/*
 * Watches a web stream from a second thread and cancels it on a stop request, a passed deadline or
 * a stall, checked in that order. The outcome is stored before the cancel, so the reason is
 * already there when the stream gives up. The destructor wakes and joins the thread, so the stream
 * must outlive the watch.
 */
#include "framework/transfer/TransferWatch.h"

#include <chrono>

namespace ZEV {

namespace {
constexpr int kPollMs = 20;
}

TransferWatch::TransferWatch(juce::WebInputStream& s, std::function<bool()> stop, Limits l)
    : stream(s), shouldStop(std::move(stop)), limits(l), started(juce::Time::getMillisecondCounter()),
      lastData(started), thread([this] { watch(); })
{
}

TransferWatch::~TransferWatch()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    wake.notify_all();
    thread.join();
}

void TransferWatch::dataArrived() { lastData = juce::Time::getMillisecondCounter(); }

void TransferWatch::watch()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!wake.wait_for(lock, std::chrono::milliseconds(kPollMs), [this] { return finished; })) {
        // Read before the clock: data arriving in between could otherwise put last after now, and
        // the unsigned difference would wrap to a huge stall.
        auto const last = lastData.load();
        auto const now = juce::Time::getMillisecondCounter();
        Outcome outcome = Outcome::running;
        if (shouldStop && shouldStop())
            outcome = Outcome::stopped;
        else if (now - started > static_cast<juce::uint32>(limits.deadlineMs))
            outcome = Outcome::deadlinePassed;
        else if (now - last > static_cast<juce::uint32>(limits.stallMs))
            outcome = Outcome::stalled;
        if (outcome != Outcome::running) {
            result = outcome;
            stream.cancel();
            return;
        }
    }
}

} // namespace ZEV
