// Instances made and destroyed one after another, as a host does while a
// session is edited, with a DNS-SD daemon running as on every desktop: when
// an instance has gone, nothing it started may still run. A host may unload
// the bundle at once (JUCE's LV2 hosting does, with the last instance), and a
// thread left behind then runs in unmapped code.
#include "SuiteBundles.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

namespace HostingTest {
namespace {

constexpr int kBlocksPerRound = 3;

// A round takes a Pannora 0.3 to 1.5 s (its UI link and shell come up and go
// each time), so CI makes 25 rounds per bundle and format: a renderer left
// behind leaves its threads at once, and the crash at unload came within a
// few rounds. ZEV_INSTANCE_ROUNDS=200 is the long check.
int rounds()
{
    const char* text = std::getenv("ZEV_INSTANCE_ROUNDS");
    const int wanted = text != nullptr ? std::atoi(text) : 0;
    return wanted > 1 ? wanted : 25;
}

int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Empty when a DNS-SD daemon answers; else why not.
std::string missingDaemon()
{
    if (std::system("avahi-daemon --check 2>/dev/null") == 0)
        return {};
    return "no avahi-daemon runs: scripts/test.sh runs the tests beside one "
           "(tests/support/with_private_avahi.sh starts one)";
}

void oneRound(Host& host, const juce::PluginDescription& description)
{
    auto instance = host.create(description);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(kSampleRate, kBlockSize);
    const int channels = std::max(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, kBlockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < kBlocksPerRound; ++block) {
        buffer.clear();
        instance->processBlock(buffer, midi);
    }
    instance->releaseResources();
}

class InstancesComeAndGo : public testing::TestWithParam<std::tuple<const Bundle*, Format>> {};

TEST_P(InstancesComeAndGo, LeaveNoThreadBehind)
{
    if (const char* reason = std::getenv("ZEV_AVAHI_SKIP"))
        GTEST_SKIP() << "needs a DNS-SD daemon: " << reason;
    const auto daemon = missingDaemon();
    ASSERT_TRUE(daemon.empty()) << daemon;

    const auto& [bundle, format] = GetParam();
    Host host;
    const auto description = host.describe(*bundle, format);
    ASSERT_NE(description, nullptr);
    // What the first round leaves is the baseline: a VST3 module stays
    // loaded, with its own message thread, for the host's whole life.
    oneRound(host, *description);
    ASSERT_FALSE(HasFatalFailure());
    pumpMessages(0);
    const int before = threadCount();

    const int total = rounds();
    for (int round = 1; round < total && !HasFatalFailure(); ++round) {
        oneRound(host, *description);
        pumpMessages(0);
    }
    // A thread that was told to end may take a moment to be gone.
    int after = threadCount();
    EXPECT_TRUE(ZEVTest::waitFor([&] { return (after = threadCount()) <= before; }, 5000))
        << bundle->name << " " << formatName(format) << ": " << after << " threads after " << total
        << " instances came and went, " << before << " after the first";
}

INSTANTIATE_TEST_SUITE_P(EveryBundle, InstancesComeAndGo,
                         testing::Combine(testing::ValuesIn(suiteBundles()), testing::Values(Format::Vst3, Format::Lv2)),
                         [](const testing::TestParamInfo<std::tuple<const Bundle*, Format>>& info) {
                             return std::string(std::get<0>(info.param)->name) + formatName(std::get<1>(info.param));
                         });

} // namespace
} // namespace HostingTest
