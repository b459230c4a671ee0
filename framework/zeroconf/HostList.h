#pragma once
// The hosts of browsed services as a list of bounded length. The network
// decides how many hosts there are, so at most `maxListed` are listed and at
// most `maxWaiting` more are remembered (the newest; older ones are
// forgotten). A host is listed while any of its services is present. A host
// newer than the oldest listed one takes that one's place unless it is
// pinned (the one taken off waits), and a place that frees goes to the
// newest waiting host. Hosts are keyed by their escaped names, so two hosts
// that read the same stay two.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zeroconf {

class HostList {
public:
    // A service of a host, under the key its browse gave it.
    struct Entry {
        std::string key;
        std::string host; // escaped, as DNS-SD names it
        unsigned short port = 0;
        unsigned int interfaceIndex = 0;
        std::uint64_t announced = 0; // when the browse first reported it: later is newer
    };
    // What a change did to the list: hosts taken off it, then hosts put on it.
    struct Changes {
        std::vector<std::string> unlisted;
        std::vector<std::string> listed;
    };

    HostList(std::size_t maxListed, std::size_t maxWaiting);

    // A service found; a key already known is ignored.
    Changes add(const Entry& entry);
    // A service gone; its host goes with its last service.
    Changes remove(const std::string& key);
    // The host keeps its place however many newer hosts come; empty: none.
    void pin(const std::string& host) { pinned_ = host; }

    bool isListed(const std::string& host) const;
    // Listed or waiting.
    bool isKnown(const std::string& host) const { return hosts_.count(host) != 0; }
    // The services of a listed or waiting host, in the order found; empty
    // when the host is not known.
    std::vector<Entry> servicesOf(const std::string& host) const;
    std::size_t listedCount() const { return listed_; }
    std::size_t waitingCount() const { return hosts_.size() - listed_; }

private:
    struct Host {
        std::vector<Entry> services;
        std::uint64_t announced = 0; // its oldest service's
        bool listed = false;
    };
    using Hosts = std::map<std::string, Host>;

    Hosts::iterator oldestListedUnpinned();
    Hosts::iterator newestWaiting();
    void forgetOldestWaitingBeyondBound();
    void forget(Hosts::iterator host);

    std::size_t maxListed_;
    std::size_t maxWaiting_;
    Hosts hosts_;
    std::map<std::string, std::string> hostOfKey_;
    std::size_t listed_ = 0;
    std::string pinned_;
};

} // namespace Zeroconf
