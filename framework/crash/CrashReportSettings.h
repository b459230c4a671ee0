#pragma once
#include <juce_core/juce_core.h>

namespace ZEV {

// Where and as what a crash report is sent.
struct CrashReportSettings {
    juce::String baseUrl;     // the service's base URL; empty: no upload
    juce::int64 appId = 0;
    juce::String apiKey;      // public, write-only client credentials
    juce::String clientToken;
    juce::String gitHash;     // 12-digit source revision
};

// The build's settings (all empty unless the build sets them).
CrashReportSettings buildCrashReportSettings();

// Which plug-in reports: its module name ("Pannora", ...) and version text.
struct CrashReportModule {
    juce::String name;
    juce::String version;
};

// Each plug-in names itself when its editor opens (message thread).
void setCrashReportModule(const CrashReportModule& module);
CrashReportModule getCrashReportModule();

} // namespace ZEV
