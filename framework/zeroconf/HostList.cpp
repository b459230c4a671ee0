/*
 * Keeps the hosts of announced services, a bounded number of them listed and the rest waiting.
 * hosts_ holds both kinds, hostOfKey_ leads from a service key to its host, and listed_ counts the
 * listed ones, so these three have to change together. add and remove return what changed in the
 * list, so a caller can follow it step by step; forgetting a waiting host is not reported.
 */
#include "framework/zeroconf/HostList.h"

#include <algorithm>

namespace Zeroconf {

HostList::HostList(std::size_t maxListed, std::size_t maxWaiting)
    : maxListed_(std::max<std::size_t>(1, maxListed)), maxWaiting_(maxWaiting)
{
}

HostList::Changes HostList::add(const Entry& entry)
{
    Changes changes;
    if (hostOfKey_.count(entry.key) != 0)
        return changes;
    hostOfKey_[entry.key] = entry.host;
    auto known = hosts_.find(entry.host);
    if (known != hosts_.end()) {
        known->second.services.push_back(entry);
        // An older service can make the host older, a newer one cannot make it newer. Its place is
        // not reconsidered here.
        known->second.announced = std::min(known->second.announced, entry.announced);
        return changes;
    }
    auto const host = hosts_.emplace(entry.host, Host { { entry }, entry.announced, false }).first;
    if (listed_ < maxListed_) {
        host->second.listed = true;
        ++listed_;
        changes.listed.push_back(entry.host);
        return changes;
    }
    auto const oldest = oldestListedUnpinned();
    // On equal times the listed host stays. The swap takes one off and puts one on, so listed_
    // keeps its value.
    if (oldest != hosts_.end() && oldest->second.announced < entry.announced) {
        oldest->second.listed = false;
        host->second.listed = true;
        changes.unlisted.push_back(oldest->first);
        changes.listed.push_back(entry.host);
    }
    // The waiting hosts grew by one, either the new host or the displaced one. With two places,
    // room for one waiting and hosts announced at 1, 2, 3 and 4, the third displaces 1, the fourth
    // displaces 2, and 1 is forgotten.
    forgetOldestWaitingBeyondBound();
    return changes;
}

HostList::Changes HostList::remove(const std::string& key)
{
    Changes changes;
    auto const known = hostOfKey_.find(key);
    if (known == hostOfKey_.end())
        return changes;
    auto const host = hosts_.find(known->second);
    hostOfKey_.erase(known);
    if (host == hosts_.end())
        return changes;
    auto& services = host->second.services;
    services.erase(std::remove_if(services.begin(), services.end(),
                                  [&](const Entry& service) { return service.key == key; }),
                   services.end());
    if (!services.empty())
        return changes;
    bool const wasListed = host->second.listed;
    // The name is copied before forget erases the host that holds it.
    if (wasListed)
        changes.unlisted.push_back(host->first);
    forget(host);
    if (!wasListed)
        return changes;
    auto const next = newestWaiting();
    if (next != hosts_.end()) {
        next->second.listed = true;
        ++listed_;
        changes.listed.push_back(next->first);
    }
    return changes;
}

bool HostList::isListed(const std::string& host) const
{
    auto const known = hosts_.find(host);
    return known != hosts_.end() && known->second.listed;
}

std::vector<HostList::Entry> HostList::servicesOf(const std::string& host) const
{
    auto const known = hosts_.find(host);
    return known != hosts_.end() ? known->second.services : std::vector<Entry> {};
}

// Equal times go to the host first in name order, since the map is walked by name.
HostList::Hosts::iterator HostList::oldestListedUnpinned()
{
    auto oldest = hosts_.end();
    for (auto host = hosts_.begin(); host != hosts_.end(); ++host)
        if (host->second.listed && host->first != pinned_
            && (oldest == hosts_.end() || host->second.announced < oldest->second.announced))
            oldest = host;
    return oldest;
}

HostList::Hosts::iterator HostList::newestWaiting()
{
    auto newest = hosts_.end();
    for (auto host = hosts_.begin(); host != hosts_.end(); ++host)
        if (!host->second.listed && (newest == hosts_.end() || host->second.announced > newest->second.announced))
            newest = host;
    return newest;
}

void HostList::forgetOldestWaitingBeyondBound()
{
    while (waitingCount() > maxWaiting_) {
        auto oldest = hosts_.end();
        for (auto host = hosts_.begin(); host != hosts_.end(); ++host)
            if (!host->second.listed && (oldest == hosts_.end() || host->second.announced < oldest->second.announced))
                oldest = host;
        if (oldest == hosts_.end())
            return;
        forget(oldest);
    }
}

// Removes the keys as well, so a later remove for one of them changes nothing and a later add
// counts as new.
void HostList::forget(Hosts::iterator host)
{
    for (auto const& service : host->second.services)
        hostOfKey_.erase(service.key);
    if (host->second.listed)
        --listed_;
    // A host that comes back under this name is no longer pinned.
    if (host->first == pinned_)
        pinned_.clear();
    hosts_.erase(host);
}

} // namespace Zeroconf
