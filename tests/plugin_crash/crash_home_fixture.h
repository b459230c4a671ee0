#pragma once
// A test with a HOME of its own, where a crash log can be left for the next
// start-up to find; it closes every "Crash Found" dialog and takes the crash
// handler out again when it ends (the handler tests fork from this process).
#include "crash_test_support.h"

#include "framework/crash/CrashDialog.h"
#include "framework/crash/CrashHandler.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace crash_test {

inline std::vector<ZEV::CrashDialog*> openDialogs()
{
    std::vector<ZEV::CrashDialog*> dialogs;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<ZEV::CrashDialog*>(desktop.getComponent(i)))
            dialogs.push_back(dialog);
    return dialogs;
}

class CrashHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char const* old = std::getenv("HOME");
        hadHome = old != nullptr;
        oldHome = hadHome ? old : "";
        home = makeTempHome();
        ::setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        for (auto* dialog : openDialogs())
            delete dialog;
        ZEV::uninstallCrashHandler();
        if (hadHome)
            ::setenv("HOME", oldHome.c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    void writeLog()
    {
        std::filesystem::create_directories(home + "/Library/Orvane Ambiora");
        writeFile(logPathUnder(home), "0: /opt/x.so(_ZN3ZEV6Source6updateEv+0x1a) [0x7f00aa12]\n");
    }

    std::string home, oldHome;
    bool hadHome = false;
};

} // namespace crash_test
