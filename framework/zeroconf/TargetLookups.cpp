/*
 * Asks for the SRV records of services, a bounded number at a time, to learn their host names and
 * ports. The caller runs a poll loop: start turns waiting entries into running queries,
 * appendPollFds adds their sockets, msUntilNextDeadline limits the wait, and handle reads the
 * answers, reports them through found_ and puts failed lookups back to wait. handle matches
 * sockets to lookups by position, so between appendPollFds and handle running_ may grow but must
 * not lose or reorder elements. No lock is taken here, so calls must not overlap.
 */
#include "framework/zeroconf/TargetLookups.h"

#include <algorithm>

namespace Zeroconf {

namespace {
// Each try waits twice as long as the one before, up to this many times the first.
constexpr int kLongestDeadlineFactor = 4;
// Tries in a row; then the lookup rests for this many first deadlines.
constexpr int kTriesInARow = 3;
constexpr int kRestInDeadlines = 15;

// The factors for tries 1 to 5 are 1, 2, 4, 4, 4. The inner limit keeps the shift small, as the
// number of tries has no upper bound.
std::chrono::milliseconds deadlineOfTry(std::chrono::milliseconds first, int tryNumber)
{
    return first * std::min(1 << std::min(tryNumber - 1, 8), kLongestDeadlineFactor);
}
} // namespace

struct TargetLookups::Lookup {
    std::string key;
    Service service;
    int tries = 1;
    Clock::time_point deadline;
    std::unique_ptr<QueryRef> query;
    bool answered = false;
    ServiceTarget target;
    unsigned int interfaceIndex = 0;
};

TargetLookups::TargetLookups(std::size_t maxRunning, std::chrono::milliseconds deadline, Found found)
    : maxRunning_(std::max<std::size_t>(1, maxRunning)), deadline_(deadline), found_(std::move(found))
{
}

TargetLookups::~TargetLookups() = default;

// A key waits or runs at most once; a second add is ignored even if its service differs. A new
// entry has no tries and no time to wait for, so it can start at once.
void TargetLookups::add(const std::string& key, const Service& service)
{
    const auto sameKey = [&](const auto& entry) { return entry.key == key; };
    const auto runningKey = [&](const auto& lookup) { return lookup->key == key; };
    if (std::any_of(waiting_.begin(), waiting_.end(), sameKey)
        || std::any_of(running_.begin(), running_.end(), runningKey))
        return;
    waiting_.push_back({key, service, 0, {}});
}

void TargetLookups::cancel(const std::string& key)
{
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                  [&](const auto& entry) { return entry.key == key; }),
                   waiting_.end());
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [&](const auto& lookup) { return lookup->key == key; }),
                   running_.end());
}

std::size_t TargetLookups::runningRetries() const
{
    return static_cast<std::size_t>(
        std::count_if(running_.begin(), running_.end(), [](const auto& lookup) { return lookup->tries > 1; }));
}

std::ptrdiff_t TargetLookups::nextToStart(Clock::time_point now) const
{
    if (running_.size() >= maxRunning_)
        return -1;
    // Retries get at most half the places, so with 8 places they cannot hold more than 4. A single
    // place is open to a retry too.
    const bool retrySlotFree = runningRetries() < std::max<std::size_t>(1, maxRunning_ / 2);
    // Newest first: a backlog never holds up what was just announced.
    for (auto index = static_cast<std::ptrdiff_t>(waiting_.size()) - 1; index >= 0; --index) {
        const auto& entry = waiting_[static_cast<std::size_t>(index)];
        if (entry.notBefore <= now && (entry.tries == 0 || retrySlotFree))
            return index;
    }
    return -1;
}

void TargetLookups::start()
{
    for (auto next = nextToStart(Clock::now()); next >= 0; next = nextToStart(Clock::now())) {
        auto [key, service, triesBefore, notBefore] = std::move(waiting_[static_cast<std::size_t>(next)]);
        waiting_.erase(waiting_.begin() + next);
        char fullName[kDNSServiceMaxDomainName];
        // A service whose parts form no valid name is dropped, not retried.
        if (DNSServiceConstructFullName(fullName, service.name.c_str(), service.regType.c_str(),
                                        service.domain.c_str())
            != kDNSServiceErr_NoError)
            continue;
        auto lookup = std::make_unique<Lookup>();
        lookup->key = key;
        lookup->service = service;
        lookup->tries = triesBefore + 1;
        lookup->deadline = Clock::now() + deadlineOfTry(deadline_, lookup->tries);
        // The callback keeps this pointer. It stays valid because the Lookup is on the heap and
        // running_ moves just the owning pointer.
        Lookup* self = lookup.get();
        lookup->query = queryRecord(
            0, service.interfaceIndex, fullName, kDNSServiceType_SRV, kDNSServiceClass_IN,
            [self](QueryRef&, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType error,
                   const char*, uint16_t rrType, uint16_t, uint16_t length, const void* data, uint32_t) {
                // The first usable answer wins. Errors and withdrawn records are passed over, and
                // the lookup goes on until its deadline.
                if (self->answered || error != kDNSServiceErr_NoError || rrType != kDNSServiceType_SRV
                    || (flags & kDNSServiceFlagsAdd) == 0)
                    return;
                auto target = parseSrvRecord(data, length);
                // A record with port 0 names no place to send to, so it counts as no answer.
                if (!target || target->port == 0)
                    return;
                self->target = std::move(*target);
                self->interfaceIndex = interfaceIndex;
                self->answered = true;
            });
        if (lookup->query->handle() == nullptr) {
            // The daemon refused it (gone, or out of clients): asked again after a rest.
            waiting_.push_front({key, service, lookup->tries, Clock::now() + deadline_ * kRestInDeadlines});
            continue;
        }
        running_.push_back(std::move(lookup));
    }
}

void TargetLookups::appendPollFds(std::vector<pollfd>& fds) const
{
    for (const auto& lookup : running_)
        fds.push_back({DNSServiceRefSockFD(lookup->query->handle()), POLLIN, 0});
}

void TargetLookups::handle(const std::vector<pollfd>& fds, std::size_t first)
{
    // fds[first + i] belongs to running_[i] as appended; lookups started
    // since then have no entry yet.
    const std::size_t polled = std::min(running_.size(), fds.size() > first ? fds.size() - first : 0);
    // Finished lookups are moved here first, so that found_ may call add or start without
    // upsetting a loop over running_.
    std::vector<std::unique_ptr<Lookup>> done;
    for (std::size_t i = 0; i < polled; ++i) {
        auto& lookup = running_[i];
        const short events = fds[first + i].revents;
        if ((events & POLLIN) != 0) {
            // A past deadline sends a broken query down the same path as a timeout in the sweep
            // below; an answer already taken still counts.
            if (DNSServiceProcessResult(lookup->query->handle()) != kDNSServiceErr_NoError)
                lookup->deadline = Clock::time_point::min();
        } else if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            lookup->deadline = Clock::time_point::min();
        }
    }
    const auto now = Clock::now();
    for (auto& lookup : running_)
        if (lookup->answered || lookup->deadline <= now)
            done.push_back(std::move(lookup));
    running_.erase(std::remove(running_.begin(), running_.end(), nullptr), running_.end());
    for (auto& lookup : done) {
        lookup->query.reset();
        if (lookup->answered)
            found_(lookup->key, lookup->target, lookup->interfaceIndex);
        else {
            // Tries 3, 6, 9 and so on are followed by a rest of 15 first deadlines; after the
            // others the entry may start again at once.
            const bool rests = lookup->tries % kTriesInARow == 0;
            // After every newer one.
            waiting_.push_front({lookup->key, lookup->service, lookup->tries,
                                 rests ? now + deadline_ * kRestInDeadlines : Clock::time_point {}});
        }
    }
}

int TargetLookups::msUntilNextDeadline(int longest) const
{
    const auto now = Clock::now();
    if (nextToStart(now) >= 0)
        return 0;
    int wait = longest;
    const auto until = [&](Clock::time_point when) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count();
        // The cast to milliseconds rounds down, so one is added: 12.7 ms left gives 13, where 12
        // would wake the loop before the deadline.
        wait = std::min<int>(wait, static_cast<int>(std::max<long long>(0, left) + 1));
    };
    for (const auto& lookup : running_)
        until(lookup->deadline);
    // With every place taken no waiting entry can start, so just the running deadlines matter. A
    // retry held back by its share has no time of its own; it waits for a running lookup to end.
    if (running_.size() < maxRunning_)
        for (const auto& entry : waiting_)
            if (entry.notBefore > now)
                until(entry.notBefore);
    return wait;
}

} // namespace Zeroconf
