#include "framework/zeroconf/TargetLookups.h"

#include <algorithm>

namespace Zeroconf {

namespace {
// A busy daemon may miss a deadline: a lookup gets this many tries.
constexpr int kTries = 3;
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

void TargetLookups::add(const std::string& key, const Service& service)
{
    const auto sameKey = [&](const auto& entry) { return entry.key == key; };
    const auto runningKey = [&](const auto& lookup) { return lookup->key == key; };
    if (std::any_of(waiting_.begin(), waiting_.end(), sameKey)
        || std::any_of(running_.begin(), running_.end(), runningKey))
        return;
    waiting_.push_back({key, service, 0});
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

void TargetLookups::start()
{
    while (running_.size() < maxRunning_ && !waiting_.empty()) {
        // Newest first: a backlog never holds up what was just announced.
        auto [key, service, triesBefore] = std::move(waiting_.back());
        waiting_.pop_back();
        char fullName[kDNSServiceMaxDomainName];
        if (DNSServiceConstructFullName(fullName, service.name.c_str(), service.regType.c_str(),
                                        service.domain.c_str())
            != kDNSServiceErr_NoError)
            continue;
        auto lookup = std::make_unique<Lookup>();
        lookup->key = key;
        lookup->service = service;
        lookup->tries = triesBefore + 1;
        lookup->deadline = Clock::now() + deadline_;
        Lookup* self = lookup.get();
        lookup->query = queryRecord(
            0, service.interfaceIndex, fullName, kDNSServiceType_SRV, kDNSServiceClass_IN,
            [self](QueryRef&, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType error,
                   const char*, uint16_t rrType, uint16_t, uint16_t length, const void* data, uint32_t) {
                if (self->answered || error != kDNSServiceErr_NoError || rrType != kDNSServiceType_SRV
                    || (flags & kDNSServiceFlagsAdd) == 0)
                    return;
                auto target = parseSrvRecord(data, length);
                if (!target || target->port == 0)
                    return;
                self->target = std::move(*target);
                self->interfaceIndex = interfaceIndex;
                self->answered = true;
            });
        if (lookup->query->handle() == nullptr)
            continue; // could not start: given up like an unanswered one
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
    std::vector<std::unique_ptr<Lookup>> done;
    for (std::size_t i = 0; i < polled; ++i) {
        auto& lookup = running_[i];
        const short events = fds[first + i].revents;
        if ((events & POLLIN) != 0) {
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
        else if (lookup->tries < kTries)
            waiting_.push_front({lookup->key, lookup->service, lookup->tries}); // after every newer one
    }
}

int TargetLookups::msUntilNextDeadline(int longest) const
{
    if (!waiting_.empty() && running_.size() < maxRunning_)
        return 0; // one can start
    const auto now = Clock::now();
    int wait = longest;
    for (const auto& lookup : running_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lookup->deadline - now).count();
        wait = std::min<int>(wait, static_cast<int>(std::max<long long>(0, left) + 1));
    }
    return wait;
}

} // namespace Zeroconf
