#include "framework/zeroconf/Zeroconf.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace Zeroconf {

struct Starter {
    // Calls a DNS-SD start function with the reference's handle slot, the
    // operation's arguments, the reply function and the reference. The
    // handle is set only when the start succeeded; its error code is not
    // passed on.
    template <typename Ref, typename StartFunction, typename... Args>
    static std::unique_ptr<Ref> start(typename Ref::Callback callback, StartFunction startFunction,
                                      Args... args)
    {
        auto ref = std::make_unique<Ref>(std::move(callback));
        DNSServiceRef handle = nullptr;
        if (startFunction(&handle, args..., &Ref::reply, ref.get()) == kDNSServiceErr_NoError)
            ref->handle_ = handle;
        return ref;
    }
};

std::unique_ptr<BrowseRef> browse(unsigned int flags, unsigned int interfaceIndex,
                                  const char* regType, const char* domain,
                                  BrowseRef::Callback callback)
{
    return Starter::start<BrowseRef>(std::move(callback), DNSServiceBrowse, flags, interfaceIndex,
                                     regType, domain);
}

std::unique_ptr<ResolveRef> resolve(unsigned int flags, unsigned int interfaceIndex,
                                    const char* name, const char* regType, const char* domain,
                                    ResolveRef::Callback callback)
{
    return Starter::start<ResolveRef>(std::move(callback), DNSServiceResolve, flags,
                                      interfaceIndex, name, regType, domain);
}

std::unique_ptr<RegisterRef> registerService(unsigned int flags, unsigned int interfaceIndex,
                                             const char* name, const char* regType,
                                             const char* domain, const char* host,
                                             unsigned short port, unsigned short txtLength,
                                             const void* txtRecord, RegisterRef::Callback callback)
{
    return Starter::start<RegisterRef>(std::move(callback), DNSServiceRegister, flags,
                                       interfaceIndex, name, regType, domain, host, port,
                                       txtLength, txtRecord);
}

namespace {

constexpr std::chrono::milliseconds kResolveDeadline{2000};

// Handles results of the operation until `answered` or the deadline. One
// DNSServiceProcessResult handles what one round of the library's event
// loop brought in, which need not be the reply, so this waits on the
// handle's socket and processes again.
void processUntil(DNSServiceRef handle, const bool& answered, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    const int fd = DNSServiceRefSockFD(handle);
    if (fd < 0)
        return;
    while (!answered) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return;
        pollfd waitFor{fd, POLLIN, 0};
        const int ready = poll(&waitFor, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (waitFor.revents & POLLIN) == 0)
            return;
        if (DNSServiceProcessResult(handle) != kDNSServiceErr_NoError)
            return;
    }
}

} // namespace

ResolvedService resolveSync(const Service& service)
{
    ResolvedService result;
    bool answered = false;
    auto ref = resolve(0, service.interfaceIndex, service.name.c_str(), service.regType.c_str(),
                       service.domain.c_str(),
                       [&](ResolveRef&, DNSServiceFlags, uint32_t interfaceIndex,
                           DNSServiceErrorType error, const char*, const char* hostTarget,
                           uint16_t port, uint16_t, const unsigned char*) {
                           answered = true;
                           if (error != kDNSServiceErr_NoError)
                               return;
                           result.hostName = hostTarget != nullptr ? hostTarget : "";
                           result.port = ntohs(port);
                           result.interfaceIndex = interfaceIndex;
                       });
    if (ref->handle() != nullptr)
        processUntil(ref->handle(), answered, kResolveDeadline);
    ref.reset();
    if (result.port == 0)
        throw std::runtime_error("service resolution failed");
    return result;
}

std::string interfaceName(unsigned int interfaceIndex)
{
    char name[IF_NAMESIZE] = {};
    if (if_indextoname(interfaceIndex, name) == nullptr)
        return {};
    return name;
}

} // namespace Zeroconf
