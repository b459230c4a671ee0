#pragma once
#include "framework/crash/CrashReportSettings.h"

namespace ZEV {

// The bundle's start-up work, done when the first editor of the bundle
// opens in the process (held through juce::SharedResourcePointer): the
// suite's look-and-feel becomes JUCE's default, the crash handler is
// installed, and a crash log left by an earlier run brings up the "Crash
// Found" dialog. Message thread.
class SharedInitialiser {
public:
    SharedInitialiser();
};

// What every editor of the suite holds: the bundle's start-up work, and
// crash reports sent from now on name this plug-in. Message thread.
class EditorStartUp {
public:
    explicit EditorStartUp(const CrashReportModule& plugin);

private:
    juce::SharedResourcePointer<SharedInitialiser> shared;
};

} // namespace ZEV
