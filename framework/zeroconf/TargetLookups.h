#pragma once
// Finds where browsed services run (their SRV records), several at a time,
// each within a deadline: a service that never answers costs its own slot
// for the deadline and holds up no other, and waiting lookups start newest
// first, so a backlog on a noisy network never holds up a service that was
// just announced. A busy daemon may miss a deadline: an unanswered lookup is
// tried again after every newer one, each try waiting twice as long as the
// one before (up to four times the first), and after three tries it rests a
// while before the next round. It is never given up while the service is
// browsed, but tries after the first hold at most half the slots, so fresh
// services always find a free one. Only the address-free SRV record
// is asked for, so a service whose host has no address still answers at
// once. Runs on one thread: the owner polls the descriptors it adds and
// hands the poll results back.
#include "framework/zeroconf/DnsNames.h"
#include "framework/zeroconf/Zeroconf.h"

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zeroconf {

class TargetLookups {
public:
    using Clock = std::chrono::steady_clock;
    // A service's target, with the interface the answer came on.
    using Found = std::function<void(const std::string& key, const ServiceTarget& target,
                                     unsigned int interfaceIndex)>;

    TargetLookups(std::size_t maxRunning, std::chrono::milliseconds deadline, Found found);
    ~TargetLookups();
    TargetLookups(const TargetLookups&) = delete;
    TargetLookups& operator=(const TargetLookups&) = delete;

    // Looks the service up under the key (when start() finds a slot free
    // and no later one waits); a key already waiting or running is not
    // asked twice.
    void add(const std::string& key, const Service& service);
    // Forgets the key's lookup, waiting or running.
    void cancel(const std::string& key);
    // Starts waiting lookups, newest first, while slots are free. The owner
    // says when: the daemon hands over a long browse list many times slower
    // while lookups run beside it.
    void start();

    // The running lookups' sockets, appended for poll().
    void appendPollFds(std::vector<pollfd>& fds) const;
    // Handles what the poll found ready (fds[first] onwards, as appended)
    // and ends lookups past their deadline (an unanswered one waits for its
    // next try).
    void handle(const std::vector<pollfd>& fds, std::size_t first);
    // Milliseconds until the next deadline, 0 when a waiting lookup could
    // start; `longest` when none is sooner.
    int msUntilNextDeadline(int longest) const;

    std::size_t running() const { return running_.size(); }
    std::size_t waiting() const { return waiting_.size(); }

private:
    struct Lookup;

    std::size_t maxRunning_;
    std::chrono::milliseconds deadline_;
    Found found_;
    struct Waiting {
        std::string key;
        Service service;
        int tries = 0; // made so far
        Clock::time_point notBefore {};
    };
    // The index in waiting_ of the newest lookup that may start now, or -1.
    std::ptrdiff_t nextToStart(Clock::time_point now) const;
    std::size_t runningRetries() const;
    std::deque<Waiting> waiting_;
    std::vector<std::unique_ptr<Lookup>> running_;
};

} // namespace Zeroconf
