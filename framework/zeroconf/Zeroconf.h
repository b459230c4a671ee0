#pragma once
// Browsing, resolving and registering DNS-SD services through the dns_sd
// interface (avahi's compatibility library on Linux). Each operation
// returns an owning reference; destroying it ends the operation (a browse
// stops, a registration is withdrawn). Replies arrive only inside
// DNSServiceProcessResult on the reference's handle, on the thread that
// calls it; nothing here starts a thread or takes a lock.
#include <dns_sd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Zeroconf {

// One browse result.
struct Service {
    std::string name;
    std::string regType;
    std::string domain;
    unsigned int interfaceIndex = 0;
};

// The answer of resolveSync.
struct ResolvedService {
    std::string hostName;
    unsigned short port = 0; // host byte order; 0: not resolved
    unsigned int interfaceIndex = 0;
};

struct Starter;

// One running DNS-SD operation and the callback its replies go to.
// ReplyArgs are the reply's arguments between the DNS-SD handle and the
// context, so `reply` has exactly the type DNS-SD expects.
template <typename... ReplyArgs>
class ServiceRef {
public:
    using Callback = std::function<void(ServiceRef&, ReplyArgs...)>;

    explicit ServiceRef(Callback callback) : callback_(std::move(callback)) {}
    virtual ~ServiceRef()
    {
        if (handle_ != nullptr) {
            DNSServiceRef handle = handle_;
            handle_ = nullptr;
            DNSServiceRefDeallocate(handle);
        }
    }
    ServiceRef(const ServiceRef&) = delete;
    ServiceRef& operator=(const ServiceRef&) = delete;

    // Empty (null) when the operation did not start; check it before
    // waiting for results.
    DNSServiceRef handle() const { return handle_; }

    // The C reply function handed to DNS-SD, with this reference as context.
    static void DNSSD_API reply(DNSServiceRef, ReplyArgs... args, void* context)
    {
        auto* self = static_cast<ServiceRef*>(context);
        if (self == nullptr || !self->callback_)
            return;
        self->callback_(*self, args...);
    }

private:
    friend struct Starter;
    DNSServiceRef handle_ = nullptr;
    Callback callback_;
};

// Flags, interface index, error code, service name, registration type, reply domain.
using BrowseRef = ServiceRef<DNSServiceFlags, uint32_t, DNSServiceErrorType,
                             const char*, const char*, const char*>;
// Flags, interface index, error code, full name, host target, port (network
// byte order), TXT length, TXT record.
using ResolveRef = ServiceRef<DNSServiceFlags, uint32_t, DNSServiceErrorType,
                              const char*, const char*, uint16_t, uint16_t, const unsigned char*>;
// Flags, interface index, error code, full name, record type, record class,
// data length, data, time to live.
using QueryRef = ServiceRef<DNSServiceFlags, uint32_t, DNSServiceErrorType, const char*, uint16_t,
                            uint16_t, uint16_t, const void*, uint32_t>;
// Flags, error code, name, registration type, domain.
using RegisterRef = ServiceRef<DNSServiceFlags, DNSServiceErrorType,
                               const char*, const char*, const char*>;

// Interface index 0 means every interface, a null domain the default
// domains. A failed start gives a reference with an empty handle.
[[nodiscard]] std::unique_ptr<BrowseRef> browse(unsigned int flags, unsigned int interfaceIndex,
                                                const char* regType, const char* domain,
                                                BrowseRef::Callback callback);

[[nodiscard]] std::unique_ptr<ResolveRef> resolve(unsigned int flags, unsigned int interfaceIndex,
                                                  const char* name, const char* regType,
                                                  const char* domain, ResolveRef::Callback callback);

// A null name registers under the computer's name, a null host means this
// host. The port is passed on unchanged: give it in network byte order.
[[nodiscard]] std::unique_ptr<RegisterRef> registerService(
    unsigned int flags, unsigned int interfaceIndex, const char* name, const char* regType,
    const char* domain, const char* host, unsigned short port, unsigned short txtLength,
    const void* txtRecord, RegisterRef::Callback callback);

[[nodiscard]] std::unique_ptr<QueryRef> queryRecord(unsigned int flags, unsigned int interfaceIndex,
                                                    const char* fullName, uint16_t rrType, uint16_t rrClass,
                                                    QueryRef::Callback callback);

// Resolves a browsed service, waiting at most two seconds for the answer.
// Throws std::runtime_error "service resolution failed" when no answer came,
// the answer carried an error or a port of 0. With a stop flag the wait
// also ends (and throws) soon after the flag is set.
ResolvedService resolveSync(const Service& service, const std::atomic<bool>* stop = nullptr);

// Whether a record reply carries an IPv4 address: no error, type A, 4 bytes.
bool isAddressReply(DNSServiceErrorType error, uint16_t rrType, uint16_t length);

// The dotted IPv4 address of a host name ("<name>.local.") from its A
// record on the interface, waiting as resolveSync does; empty when none.
std::string queryAddressSync(unsigned int interfaceIndex, const std::string& hostName,
                             const std::atomic<bool>* stop = nullptr);

// The name of a network interface; empty when no interface has that index.
std::string interfaceName(unsigned int interfaceIndex);

} // namespace Zeroconf
