#pragma once
#include <string>

namespace ZEV {

// "<HOME>/Library/Orvane Ambiora/crashLog", shared by every bundle of the
// suite; empty when HOME is unset, empty or not an absolute path (then the
// suite keeps no crash log at all).
std::string crashLogPath();

// Installs the bundle's crash handler for the fatal signals, keeping the
// handlers that were there before. On a crash it writes the stack backtrace
// to the crash log, puts the previous handler back and raises the signal
// again. Only the installing process writes: a process forked from it
// writes nothing. Installs once per bundle; returns whether the handler is
// installed (false without a usable crash-log path). Not async-signal-safe:
// call it from normal code.
bool installCrashHandler();

// Puts the previous handlers back, for each signal whose current handler is
// still ours. Runs by itself when the bundle unloads.
void uninstallCrashHandler();

bool crashLogExists();
void deleteCrashLog();

} // namespace ZEV
