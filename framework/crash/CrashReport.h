#pragma once
#include "framework/crash/CrashReportSettings.h"
#include "framework/transfer/TransferAddress.h"

#include <atomic>
#include <string>

namespace ZEV {

// The crash log's stack text with every C++ symbol demangled.
juce::String demangleStackText(const juce::String& text);
// The stack text without its run-dependent addresses (" 0x..." and "[0x...]").
juce::String normaliseStackText(const juce::String& text);
// Replaces every occurrence of the home folder by "~" (nothing when home is
// empty or the root).
juce::String hideHomeFolder(const juce::String& text, const juce::String& home);

// A random identifier (100 bits, base 16) kept in the given folder, made on
// first use; random per install, never derived from the hardware. Empty
// when the folder cannot be written.
juce::String deviceIdentifier(const std::string& folder);

struct CrashReportEvent {
    CrashReportModule module;
    juce::String gitHash;
    juce::int64 appId = 0;
    juce::int64 timeMs = 0;
    juce::String sessionId;
    juce::String deviceId;
    juce::String daw;
    juce::String logText; // home folder already hidden
};

// The event as JSON text, properties in the service's order.
juce::String crashReportJson(const CrashReportEvent& event);

// POSTs the report as the form fields "api_key", "client_token" and
// "message" to <baseUrl>/logging_client_events when the address is accepted
// under rule. Blocks until the answer is read, the deadline (connection
// included) passes or cancel is set, whichever comes first: cancel is seen
// within a few milliseconds also while the service stalls. Returns the HTTP
// status (0 when nothing usable came back). Call it off the message thread.
int postCrashReport(const CrashReportSettings& settings, const juce::String& json, int deadlineMs,
                    const std::atomic<bool>& cancel, AddressRule rule = AddressRule::httpsOnly);

} // namespace ZEV
