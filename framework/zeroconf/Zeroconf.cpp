/*
 * Starts DNS-SD operations and, for resolving and address lookups, can wait on the calling thread
 * until the reply is in. Each start goes through one template that ties the C reply function to a
 * heap-allocated reference, which must outlive the operation because DNS-SD gets its address. The
 * two blocking calls start an operation, let processUntil pump its socket, and have a lambda write
 * the reply into their own locals. A start that failed leaves a null handle; the blocking calls
 * then skip the wait and report failure as if no answer had come.
 */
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
        // Created before the start because its address is the reply context; being on the heap, it
        // keeps that address when the pointer is returned.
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
    // Starter forwards the arguments by position, so they must keep DNSServiceBrowse's order;
    // flags and interface index share a type, and swapping them would still compile.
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

std::unique_ptr<QueryRef> queryRecord(unsigned int flags, unsigned int interfaceIndex, const char* fullName,
                                      uint16_t rrType, uint16_t rrClass, QueryRef::Callback callback)
{
    return Starter::start<QueryRef>(std::move(callback), DNSServiceQueryRecord, flags, interfaceIndex,
                                    fullName, rrType, rrClass);
}

namespace {

// Each blocking call has its own budget, so a resolve followed by an address query can take about
// four seconds.
constexpr std::chrono::milliseconds kResolveDeadline{2000};
// Longest wait before a stop flag is looked at again.
constexpr int kStopSliceMs = 250;

// Handles results of the operation until `answered` or the deadline. One
// DNSServiceProcessResult handles what one round of the library's event
// loop brought in, which need not be the reply, so this waits on the
// handle's socket and processes again.
void processUntil(DNSServiceRef handle, const bool& answered, std::chrono::milliseconds timeout,
                  const std::atomic<bool>* stop)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once, so interrupted polls and rounds without a reply don't extend the wait.
    const auto deadline = Clock::now() + timeout;
    const int fd = DNSServiceRefSockFD(handle);
    if (fd < 0)
        return;
    // The reply callback sets the caller's flag from inside DNSServiceProcessResult on this
    // thread, so a plain bool is enough.
    while (!answered) {
        if (stop != nullptr && stop->load())
            return;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return;
        // The cast above rounds down, so one is added to keep poll from timing out early: 1999.4
        // ms left becomes 1999, and the wait is 2000. Without a stop flag that timeout ends the
        // wait for good.
        int wait = static_cast<int>(left.count()) + 1;
        if (stop != nullptr && wait > kStopSliceMs)
            wait = kStopSliceMs;
        pollfd waitFor{fd, POLLIN, 0};
        const int ready = poll(&waitFor, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        // With a stop flag a timeout may just be the end of a slice, so the loop checks the flag
        // and the deadline again.
        if (ready == 0 && stop != nullptr)
            continue;
        // A hang-up or error without readable data must end the loop, or poll would return at once
        // each time and spin until the deadline.
        if (ready <= 0 || (waitFor.revents & POLLIN) == 0)
            return;
        if (DNSServiceProcessResult(handle) != kDNSServiceErr_NoError)
            return;
    }
}

} // namespace

ResolvedService resolveSync(const Service& service, const std::atomic<bool>* stop)
{
    ResolvedService result;
    bool answered = false;
    auto ref = resolve(0, service.interfaceIndex, service.name.c_str(), service.regType.c_str(),
                       service.domain.c_str(),
                       [&](ResolveRef&, DNSServiceFlags, uint32_t interfaceIndex,
                           DNSServiceErrorType error, const char*, const char* hostTarget,
                           uint16_t port, uint16_t, const unsigned char*) {
                           // Set before the error check, so an error reply ends the wait at once;
                           // the port stays 0 and the call throws without using up the deadline.
                           answered = true;
                           if (error != kDNSServiceErr_NoError)
                               return;
                           result.hostName = hostTarget != nullptr ? hostTarget : "";
                           result.port = ntohs(port);
                           result.interfaceIndex = interfaceIndex;
                       });
    if (ref->handle() != nullptr)
        processUntil(ref->handle(), answered, kResolveDeadline, stop);
    ref.reset();
    // The flag is checked again here, so an answer that arrived while stopping is dropped too.
    if (result.port == 0 || (stop != nullptr && stop->load()))
        throw std::runtime_error("service resolution failed");
    return result;
}

bool isAddressReply(DNSServiceErrorType error, uint16_t rrType, uint16_t length)
{
    return error == kDNSServiceErr_NoError && rrType == kDNSServiceType_A && length == 4;
}

std::string queryAddressSync(unsigned int interfaceIndex, const std::string& hostName,
                             const std::atomic<bool>* stop)
{
    std::string address;
    bool answered = false;
    auto ref = queryRecord(0, interfaceIndex, hostName.c_str(), kDNSServiceType_A, kDNSServiceClass_IN,
                           [&](QueryRef&, DNSServiceFlags, uint32_t, DNSServiceErrorType error, const char*,
                               uint16_t rrType, uint16_t, uint16_t length, const void* data, uint32_t) {
                               // Unlike in resolveSync, an error or another record type doesn't
                               // end the wait. The first address wins, as one processing round may
                               // deliver several replies.
                               if (answered || !isAddressReply(error, rrType, length) || data == nullptr)
                                   return;
                               const auto* b = static_cast<const unsigned char*>(data);
                               // The record holds the bytes most significant first, so they print
                               // in order without swapping.
                               address = std::to_string(b[0]) + "." + std::to_string(b[1]) + "."
                                   + std::to_string(b[2]) + "." + std::to_string(b[3]);
                               answered = true;
                           });
    if (ref->handle() != nullptr)
        processUntil(ref->handle(), answered, kResolveDeadline, stop);
    ref.reset();
    // A stop gives an empty string here, where resolveSync throws.
    if (stop != nullptr && stop->load())
        return {};
    return address;
}

std::string interfaceName(unsigned int interfaceIndex)
{
    // if_indextoname needs room for IF_NAMESIZE characters, which includes the terminator.
    char name[IF_NAMESIZE] = {};
    if (if_indextoname(interfaceIndex, name) == nullptr)
        return {};
    return name;
}

} // namespace Zeroconf
