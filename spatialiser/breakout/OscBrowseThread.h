#pragma once
#include "framework/zeroconf/TargetLookups.h"
#include "framework/zeroconf/Zeroconf.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace ZEV {

class BreakoutView;

// What a poll saw on the browse socket.
enum class BrowseSocket { Idle, Readable, Broken };
// Readable when data waits; Broken when the socket reports a hang-up or an
// error without data (it stays so: waiting again would return at once).
BrowseSocket browseSocketState(short revents);

// Browses for head trackers that announce the listener-orientation OSC
// service, finds where each runs (several lookups at a time, each bounded)
// and tells the breakout view, on the message thread, which trackers came
// and went (the view decides which of their hosts it lists). The thread
// owns every DNS-SD handle: it waits on their sockets in short slices, looks
// at its exit flag between them, and releases the handles itself, so no
// handle is released while a thread is inside it.
// When the browse breaks, the thread ends and the view shows it.
class OscBrowseThread : public juce::Thread {
public:
    // A tracker's service as the view learns of it.
    struct Tracker {
        std::string key; // the service's, as lost() names it
        std::string host; // escaped, as DNS-SD names it
        unsigned short port = 0;
        unsigned int interfaceIndex = 0;
        std::uint64_t announced = 0; // browse order: later is newer
    };

    // Message thread: starts the browse; the owner starts the thread.
    explicit OscBrowseThread(BreakoutView* view);
    // Signals and waits (never kills: a cancelled thread could die inside
    // the DNS-SD library's locked state).
    ~OscBrowseThread() override;

    void run() override;
    bool isBrowsing() const { return browseStarted; }

private:
    void browsed(DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType error, const char* name,
                 const char* regType, const char* domain);
    void targetFound(std::string const& key, Zeroconf::ServiceTarget const& target, unsigned int interfaceIndex);
    void lost(std::string const& key);
    void tellView(std::function<void(BreakoutView&)> change);

    // A present service: the interfaces it is seen on, and when the browse
    // first reported it.
    struct Browsed {
        std::multiset<unsigned int> interfaces;
        std::uint64_t announced = 0;
    };

    std::unique_ptr<Zeroconf::BrowseRef> browseRef;
    Zeroconf::TargetLookups lookups;
    juce::WeakReference<BreakoutView> view;
    bool browseStarted = false;
    // Browse thread only: the present services, those whose tracker the view
    // was told of, and how many services were announced so far.
    std::map<std::string, Browsed> browsedServices;
    std::set<std::string> toldOf;
    std::uint64_t announcements = 0;
};

} // namespace ZEV
