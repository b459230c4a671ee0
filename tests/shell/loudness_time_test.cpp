// The 42-entry loudness table with its directions, the frame offset and the
// playback time.
#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using ZEV::Aed;
using ZEV::PluginShell;
using ZEV::PluginShellClient;

// Exercises the shell's loudness table, direction table and time values through the one object
// that PluginShell::get() returns. Clients hold no table of their own here: what one writes,
// another must read. The first and last tests expect starting values, so they need a shell that
// nothing has written to.
TEST(ShellLoudness, FortyTwoEntriesAndTheirDirections)
{
    PluginShellClient writer(PluginShell::get());
    PluginShellClient reader(PluginShell::get());
    ASSERT_EQ(reader.getSpatRMSArraySize(), 42);
    for (int i = 0; i < 42; ++i) {
        EXPECT_EQ(reader.getRMS(i), 0.0f);
        Aed const d = reader.getRMSPos(i);
        EXPECT_EQ(d.azimuth, 0.0f);
        EXPECT_EQ(d.elevation, 0.0f);
        EXPECT_EQ(d.distance, 0.0f);
    }
    for (int i = 0; i < 42; ++i) {
        // Each entry gets its own values, so a mixed-up index or component shows: entry 3 holds
        // level 3.5 and direction {3, -3, 4}. Floats hold these exactly, which allows comparison
        // without a tolerance.
        writer.setRMS(i, 0.5f + float(i));
        writer.setRMSPosition(i, { float(i), -float(i), 1.0f + float(i) });
    }
    for (int i = 0; i < 42; ++i) {
        EXPECT_EQ(reader.getRMS(i), 0.5f + float(i));
        Aed const d = reader.getRMSPos(i);
        EXPECT_EQ(d.azimuth, float(i));
        EXPECT_EQ(d.elevation, -float(i));
        EXPECT_EQ(d.distance, 1.0f + float(i));
    }
}

TEST(ShellLoudness, IndicesOutsideTheTableAreIgnored)
{
    PluginShellClient client(PluginShell::get());
    // Ones everywhere tell the outcomes apart: a stray write would leave a 7, and a read clamped
    // to a neighbouring entry would give 1 instead of 0.
    for (int i = 0; i < 42; ++i) {
        client.setRMS(i, 1.0f);
        client.setRMSPosition(i, { 1.0f, 1.0f, 1.0f });
    }
    // -1 and 42 are the nearest misses. With four-byte floats, 1 << 30 is a byte offset of 2^32,
    // which would wrap to entry 0 in 32-bit arithmetic.
    for (int bad : { -1, 42, 43, 1 << 30, -(1 << 30) }) {
        SCOPED_TRACE(bad);
        client.setRMS(bad, 7.0f);
        client.setRMSPosition(bad, { 7.0f, 7.0f, 7.0f });
        EXPECT_EQ(client.getRMS(bad), 0.0f);
        EXPECT_EQ(client.getRMSPos(bad).azimuth, 0.0f);
    }
    for (int i = 0; i < 42; ++i) {
        EXPECT_EQ(client.getRMS(i), 1.0f);
        EXPECT_EQ(client.getRMSPos(i).distance, 1.0f);
    }
}

// A writer moves every direction while readers copy them: each copy is
// one whole write ({k, k + 1, k + 2}).
TEST(ShellLoudness, DirectionsAreCopiedWhole)
{
    PluginShellClient client(PluginShell::get());
    // Readers may run before the writer's first pass, and an all-zero direction would count as
    // torn because 0 is not 0 + 1.
    for (int i = 0; i < 42; ++i)
        client.setRMSPosition(i, { 0.0f, 1.0f, 2.0f });
    std::atomic<bool> stop { false };
    std::atomic<long> torn { 0 };
    std::thread writer([&] {
        // Wrapping at a million keeps k + 2 exact in a float; past 2^24 rounding would break the
        // readers' sums without any torn copy.
        for (int k = 0; !stop.load(std::memory_order_relaxed); k = (k + 1) % 1000000)
            for (int i = 0; i < 42; ++i)
                client.setRMSPosition(i, { float(k), float(k + 1), float(k + 2) });
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed))
                for (int i = 0; i < 42; ++i) {
                    Aed const d = client.getRMSPos(i);
                    if (d.elevation != d.azimuth + 1.0f || d.distance != d.azimuth + 2.0f)
                        torn.fetch_add(1);
                }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    writer.join();
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(ShellTime, PlaybackTimeAndFrameOffset)
{
    PluginShell* shell = PluginShell::get();
    ZEV::Duration t = shell->getPlaybackTime();
    EXPECT_EQ(t.samples, 0);
    EXPECT_EQ(t.sampleRate, 1);
    EXPECT_EQ(shell->getFrameOffset(), 0.0f);

    // The cast makes the product 64-bit: 30 hours at 48000 is 5,184,000,000 samples, or 108,000
    // seconds.
    ZEV::Duration const later { int64_t(48000) * 3600 * 30, 48000 }; // beyond 32 bits of samples
    shell->setPlaybackTime(later);
    t = shell->getPlaybackTime();
    EXPECT_EQ(t.samples, later.samples);
    EXPECT_EQ(t.sampleRate, 48000);
    EXPECT_DOUBLE_EQ(t.seconds(), 108000.0);

    shell->setFrameOffset(-1.25f);
    EXPECT_EQ(shell->getFrameOffset(), -1.25f);
}

} // namespace
