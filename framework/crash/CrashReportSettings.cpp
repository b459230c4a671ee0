/*
 * Copies the build's macros into a settings object and remembers, for the whole process, which
 * plug-in a report names.
 */
#include "framework/crash/CrashReportSettings.h"

namespace ZEV {
namespace {
// Name and version are empty until the first set; a later set replaces them.
CrashReportModule reportingModule;
}

CrashReportSettings buildCrashReportSettings()
{
    CrashReportSettings settings;
    settings.baseUrl = ZEV_CRASH_REPORT_URL;
    settings.appId = static_cast<juce::int64>(ZEV_CRASH_REPORT_APP_ID);
    settings.apiKey = ZEV_CRASH_REPORT_API_KEY;
    settings.clientToken = ZEV_CRASH_REPORT_CLIENT_TOKEN;
    settings.gitHash = ZEV_SOURCE_REVISION;
    return settings;
}

void setCrashReportModule(const CrashReportModule& module) { reportingModule = module; }
CrashReportModule getCrashReportModule() { return reportingModule; }

} // namespace ZEV
