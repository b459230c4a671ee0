// The clock message as an independent OSC library reads it: python3-liblo
// subscribes over the network and prints what it receives.
#include "ClockRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using namespace ClockTest;

TEST(TransportClockLiblo, SubscriberReadsPositionAndRate)
{
    TransportClock clock(*ZEV::PluginShell::get(), {});
    // 50 frames at the tick's 25 fps are 2 s, which turns 480000 into the 384000 expected below.
    clock.setFrameOffset(50.0);
    // The script's error output is joined to its normal output, so the last line read can explain
    // a failed exit.
    const std::string command = std::string("/usr/bin/python3 ") + ZEV_SOURCE_DIR
        + "/tests/support/clock_subscriber.py " + std::to_string(clock.getPort()) + " --renew 5 --count 3 2>&1";
    FILE* subscriber = popen(command.c_str(), "r");
    ASSERT_NE(subscriber, nullptr);

    std::atomic<bool> done { false };
    // Ticks run beside the blocking reads because the script subscribes at a moment this test
    // cannot know. They all carry the same position, so it doesn't matter which three it catches.
    std::thread ticks([&] {
        while (!done.load()) {
            clock.tick(snapshotAt(480000, 48000.0, 2), false);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    });
    std::vector<std::string> lines;
    char line[512];
    while (std::fgets(line, sizeof line, subscriber) != nullptr)
        lines.emplace_back(line);
    const int status = pclose(subscriber);
    done.store(true);
    // Joined before the first ASSERT below, which returns on failure; destroying a thread that is
    // still joinable would end the whole program.
    ticks.join();

    ASSERT_EQ(status, 0) << (lines.empty() ? std::string("no output") : lines.back());
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& received : lines)
        EXPECT_NE(received.find(" /zev/transport/seconds hi 384000 48000\n"), std::string::npos) << received;
}

} // namespace
