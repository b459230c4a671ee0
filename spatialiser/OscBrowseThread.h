#pragma once
#include "framework/zeroconf/Zeroconf.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace ZEV {

class BreakoutView;

// Browses for head trackers that announce the listener-orientation OSC
// service and hands each browse result to the breakout view. The thread
// owns the browse handle: it waits on the handle's socket in short slices,
// looks at its exit flag between them, and releases the handle itself, so
// the handle is never released while a thread is inside it.
class OscBrowseThread : public juce::Thread {
public:
    // Message thread: starts the browse; the owner starts the thread.
    explicit OscBrowseThread(BreakoutView* view);
    // Signals and waits (never kills: a cancelled thread could die inside
    // the DNS-SD library's locked state).
    ~OscBrowseThread() override;

    void run() override;
    bool isBrowsing() const { return browseStarted; }
    // Set when the thread is asked to exit; resolves and queries watch it.
    std::atomic<bool> const& stopFlag() const { return stopping; }

private:
    std::unique_ptr<Zeroconf::BrowseRef> browseRef;
    juce::WeakReference<BreakoutView> view;
    std::atomic<bool> stopping { false };
    bool browseStarted = false;
};

} // namespace ZEV
