// Every bundle of a process shares the one shell of libCorehall.so and its
// UI server; a host's VST3 scan (an instance built and destroyed: the shell
// resets and its UI server stops) leaves the next instance a working link.
#include "HostedPlugin.h"
#include "UiProbe.h"

#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace HostingTest;

namespace {

// Port of the running UI server; call only while an instance holds the
// shell (get() on an empty shell would start a server itself).
unsigned short uiServerPort() { return ZEV::PluginShell::get()->uiServerPort.load(); }

int countLoaded(const std::string& prefix)
{
    const auto objects = loadedObjects();
    return static_cast<int>(std::count_if(objects.begin(), objects.end(), [&](const std::string& path) {
        const auto name = path.substr(path.rfind('/') + 1);
        return name.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Moves source 1 of the hosted instance and returns the UI instance whose
// probe hears the new azimuth (key 5) from the server; -1 when none does.
int linkedInstance(juce::AudioPluginInstance& instance, Format format, InstanceFinder& finder, float normalised,
                   double degrees)
{
    auto* azimuth = parameterAt(format, instance, 0);
    if (azimuth == nullptr)
        return -1;
    azimuth->setValue(normalised);
    int found = -1;
    renderUntil(instance, [&] { return (found = finder.heardAzimuth(degrees)) >= 0; });
    return found;
}

} // namespace

TEST(Shell, Vst3AndLv2BundlesShareOneShellAndUiServer)
{
    Host host;
    auto vst3 = host.load(Format::Vst3);
    ASSERT_NE(vst3, nullptr);
    auto lv2 = host.load(Format::Lv2);
    ASSERT_NE(lv2, nullptr);
    vst3->prepareToPlay(kSampleRate, kBlockSize);
    lv2->prepareToPlay(kSampleRate, kBlockSize);

    // Both bundles bind the one libCorehall.so of the process.
    EXPECT_EQ(countLoaded("libCorehall.so"), 1);
    EXPECT_EQ(countLoaded("Pannora.so") + countLoaded("libPannora.so"), 2);

    // One UI server: both instances publish to probes on its one port.
    const unsigned short port = uiServerPort();
    ASSERT_NE(port, 0);
    InstanceFinder finder(port);
    ASSERT_GE(finder.size(), 2u);
    const int vst3Instance = linkedInstance(*vst3, Format::Vst3, finder, 0.75f, 90.0);
    const int lv2Instance = linkedInstance(*lv2, Format::Lv2, finder, 0.25f, -90.0);
    EXPECT_GE(vst3Instance, 0);
    EXPECT_GE(lv2Instance, 0);
    EXPECT_NE(vst3Instance, lv2Instance);

    vst3->releaseResources();
    lv2->releaseResources();
}

TEST(Shell, InstanceAfterAVst3ScanRegistersWithTheRestartedServer)
{
    Host host;
    int firstNumber = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // load() scans first: one processor built and destroyed, the shell
        // reset with it; the new instance restarts shell and server.
        auto instance = host.load(Format::Vst3);
        ASSERT_NE(instance, nullptr);
        instance->prepareToPlay(kSampleRate, kBlockSize);
        const unsigned short port = uiServerPort();
        ASSERT_NE(port, 0);
        InstanceFinder finder(port);
        const int linked = linkedInstance(*instance, Format::Vst3, finder, 0.75f, 90.0);
        ASSERT_GE(linked, 0);
        // The restarted server knows only what came after the reset.
        EXPECT_EQ(finder.size(), 1u);
        // The scan built a processor of this bundle: the second round's
        // instance is numbered two after the first's.
        const auto names = finder.probe(linked).namesReceived();
        ASSERT_FALSE(names.empty());
        const std::string prefix = "Spatialiser ";
        ASSERT_EQ(names.back().compare(0, prefix.size(), prefix), 0) << names.back();
        const int number = std::stoi(names.back().substr(prefix.size()));
        if (round == 0)
            firstNumber = number;
        else
            EXPECT_EQ(number, firstNumber + 2);
        instance->releaseResources();
    }
}
