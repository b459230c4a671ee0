#pragma once
// One A-record query for a host, on a thread of its own, so that a host
// without an address costs its caller nothing but the wait for the answer.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace Zeroconf {

class AddressLookup {
public:
    // Called once on the lookup's thread with the dotted IPv4 address, or
    // an empty string when none came within the deadline; not called when
    // the lookup is destroyed first.
    using Done = std::function<void(const std::string& address)>;

    AddressLookup(unsigned int interfaceIndex, std::string hostName, Done done);
    // Stops the wait (within a quarter second) and joins the thread.
    ~AddressLookup();
    AddressLookup(const AddressLookup&) = delete;
    AddressLookup& operator=(const AddressLookup&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace Zeroconf
