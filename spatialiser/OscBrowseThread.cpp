/*
 * Starts a DNS-SD browse in the constructor and pumps its socket in run, where processing a result
 * calls the lambda that forwards it to the view. Until the owner starts the thread, no reply is
 * handled. The handle is released at the end of run, or by the destructor.
 */
#include "OscBrowseThread.h"

#include "BreakoutView.h"
#include "framework/zeroconf/OscServiceTypes.h"

#include <cerrno>
#include <poll.h>

namespace ZEV {

namespace {
// Bounds how long an idle poll delays the exit, since signalThreadShouldExit does not wake it.
constexpr int kWaitSliceMs = 250;
}

OscBrowseThread::OscBrowseThread(BreakoutView* owner) : juce::Thread("OSC Browse Thread"), view(owner)
{
    browseRef = Zeroconf::browse(0, 0, kOscOrientationServiceType, nullptr,
                                 [this](Zeroconf::BrowseRef& ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                        DNSServiceErrorType error, const char* name, const char* regType,
                                        const char* domain) {
                                     if (auto* target = view.get())
                                         target->browseReply(ref, flags, interfaceIndex, error, name, regType,
                                                             domain, stopping);
                                 });
    browseStarted = browseRef->handle() != nullptr;
}

OscBrowseThread::~OscBrowseThread()
{
    // Set before the wait, so a browseReply still running on the thread can see it.
    stopping = true;
    signalThreadShouldExit();
    (void)waitForThreadToExit(-1);
    browseRef.reset(); // when the thread never ran
    view = nullptr;
}

void OscBrowseThread::run()
{
    int const fd = browseRef->handle() != nullptr ? DNSServiceRefSockFD(browseRef->handle()) : -1;
    while (fd >= 0 && !threadShouldExit() && !stopping && view.get() != nullptr) {
        pollfd waitFor { fd, POLLIN, 0 };
        int const ready = poll(&waitFor, 1, kWaitSliceMs);
        if (ready < 0 && errno != EINTR)
            break;
        // A timeout (0) or an interrupted poll (-1 with EINTR) goes back to the loop condition.
        if (ready <= 0 || (waitFor.revents & POLLIN) == 0)
            continue;
        if (DNSServiceProcessResult(browseRef->handle()) != kDNSServiceErr_NoError)
            break;
    }
    browseRef.reset();
}

} // namespace ZEV
