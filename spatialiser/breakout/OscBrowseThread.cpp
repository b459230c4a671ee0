#include "spatialiser/breakout/OscBrowseThread.h"

#include "spatialiser/breakout/BreakoutView.h"
#include "framework/zeroconf/OscServiceTypes.h"

#include <cerrno>
#include <poll.h>
#include <vector>

namespace ZEV {

namespace {
constexpr int kWaitSliceMs = 250;
// A service that never answers holds one of these for the deadline.
constexpr std::size_t kLookupsAtOnce = 16;
constexpr std::chrono::milliseconds kLookupDeadline { 2000 };
// The longest lookups wait for a pause in the browse replies.
constexpr std::chrono::milliseconds kLookupStartGap { 1000 };
} // namespace

BrowseSocket browseSocketState(short revents)
{
    if ((revents & POLLIN) != 0)
        return BrowseSocket::Readable;
    if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return BrowseSocket::Broken;
    return BrowseSocket::Idle;
}

OscBrowseThread::OscBrowseThread(BreakoutView* owner)
    : juce::Thread("OSC Browse Thread"),
      lookups(kLookupsAtOnce, kLookupDeadline,
              [this](std::string const& key, Zeroconf::ServiceTarget const& target, unsigned int interfaceIndex) {
                  targetFound(key, target, interfaceIndex);
              }),
      view(owner)
{
    browseRef = Zeroconf::browse(0, 0, kOscOrientationServiceType, nullptr,
                                 [this](Zeroconf::BrowseRef&, DNSServiceFlags flags, uint32_t interfaceIndex,
                                        DNSServiceErrorType error, const char* name, const char* regType,
                                        const char* domain) {
                                     browsed(flags, interfaceIndex, error, name, regType, domain);
                                 });
    browseStarted = browseRef->handle() != nullptr;
}

OscBrowseThread::~OscBrowseThread()
{
    signalThreadShouldExit();
    (void)waitForThreadToExit(-1);
    browseRef.reset(); // when the thread never ran
    view = nullptr;
}

void OscBrowseThread::run()
{
    int const fd = browseRef->handle() != nullptr ? DNSServiceRefSockFD(browseRef->handle()) : -1;
    bool broken = fd < 0;
    std::vector<pollfd> fds;
    auto lastLookupStart = std::chrono::steady_clock::now();
    while (!broken && !threadShouldExit() && view.get() != nullptr) {
        fds.assign(1, pollfd { fd, POLLIN, 0 });
        lookups.appendPollFds(fds);
        int const ready = poll(fds.data(), (nfds_t)fds.size(), lookups.msUntilNextDeadline(kWaitSliceMs));
        if (ready < 0) {
            broken = errno != EINTR;
            continue;
        }
        // Lookups first: browse replies may cancel some, and the poll
        // results line up with the lookups as they were.
        lookups.handle(fds, 1);
        auto const browseState = browseSocketState(fds[0].revents);
        switch (browseState) {
        case BrowseSocket::Readable:
            broken = DNSServiceProcessResult(browseRef->handle()) != kDNSServiceErr_NoError;
            break;
        case BrowseSocket::Broken:
            broken = true;
            break;
        case BrowseSocket::Idle:
            break;
        }
        // The browse list first: the daemon hands over hundreds of services
        // many times slower while lookups run beside it, and a service
        // announced later must be numbered after them. Lookups still start
        // now and then should the replies never pause.
        auto const now = std::chrono::steady_clock::now();
        if (browseState != BrowseSocket::Readable || now - lastLookupStart >= kLookupStartGap) {
            lookups.start();
            lastLookupStart = now;
        }
    }
    browseRef.reset();
    if (broken && !threadShouldExit())
        tellView([](BreakoutView& target) { target.discoveryStopped(); });
}

void OscBrowseThread::browsed(DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType error,
                              const char* name, const char* regType, const char* domain)
{
    if (error != kDNSServiceErr_NoError || name == nullptr || regType == nullptr)
        return;
    if (!juce::String(regType).equalsIgnoreCase("_osc._udp."))
        return;
    Zeroconf::Service const service { name, regType, domain != nullptr ? domain : "", interfaceIndex };
    // One service may be seen on several interfaces (and once per protocol
    // on each): it is one tracker, gone when it has gone from every one.
    auto const key = service.name + '\n' + service.regType + '\n' + service.domain;
    if ((flags & kDNSServiceFlagsAdd) != 0) {
        auto& seen = browsedServices[key];
        seen.interfaces.insert(interfaceIndex);
        if (seen.interfaces.size() == 1) {
            seen.announced = ++announcements;
            lookups.add(key, service);
        }
        return;
    }
    auto const seen = browsedServices.find(key);
    if (seen == browsedServices.end())
        return;
    auto& interfaces = seen->second.interfaces;
    auto const one = interfaces.find(interfaceIndex);
    if (one != interfaces.end())
        interfaces.erase(one);
    if (!interfaces.empty())
        return;
    browsedServices.erase(seen);
    lookups.cancel(key);
    lost(key);
}

void OscBrowseThread::targetFound(std::string const& key, Zeroconf::ServiceTarget const& target,
                                  unsigned int interfaceIndex)
{
    auto const seen = browsedServices.find(key);
    if (seen == browsedServices.end() || !toldOf.insert(key).second)
        return;
    Tracker const tracker { key, target.hostName, target.port, interfaceIndex, seen->second.announced };
    tellView([tracker](BreakoutView& target) { target.trackerFound(tracker); });
}

void OscBrowseThread::lost(std::string const& key)
{
    if (toldOf.erase(key) == 0)
        return;
    tellView([key](BreakoutView& target) { target.trackerLost(key); });
}

void OscBrowseThread::tellView(std::function<void(BreakoutView&)> change)
{
    juce::MessageManager::callAsync([target = view, change = std::move(change)]() mutable {
        if (auto* v = target.get())
            change(*v);
    });
}

} // namespace ZEV
