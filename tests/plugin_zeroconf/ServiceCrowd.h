#pragma once
// Many DNS-SD services announced through one client of avahi's own client
// library: one bus connection however many services (avahi's tools take one
// each, and a bus allows a user a few hundred). avahi withdraws whatever a
// client announced when the client goes, so the services leave when the
// crowd is destroyed or the test program dies.
#include <memory>
#include <string>
#include <vector>

namespace DnsSdTest {

class ServiceCrowd {
public:
    ServiceCrowd();
    ~ServiceCrowd();
    ServiceCrowd(const ServiceCrowd&) = delete;
    ServiceCrowd& operator=(const ServiceCrowd&) = delete;

    // Whether avahi took the connection; nothing is announced otherwise.
    bool connected() const;
    // Announces a service of the type with the subtypes on the host, which
    // gets no address record; the service's number for withdraw(), or -1
    // when avahi refused it.
    int add(const std::string& name, const std::string& type, int port,
            const std::vector<std::string>& subtypes, const std::string& host);
    // Withdraws one service.
    void withdraw(int service);
    // How many announced services avahi has confirmed (established) so far.
    int established() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace DnsSdTest
