// Helmix's and Duolume's audio sides with their blocks on one thread and
// reconfigurations, preparations and orientation writes on others, as a
// host, other instances and the timer do: under ThreadSanitizer they must
// not race. Bounded by counts, not time.
#include "CompanionRig.h"
#include "stereo-loudness/StereoHandOver.h"
#include "support/Sanitized.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace CompanionTest;

TEST(CompanionThreads, HelmixBlocksPreparationsAndOrientationDoNotRace)
{
    const int blocks = ZEVTest::kSanitized ? 300 : 2000;
    const int preparations = ZEVTest::kSanitized ? 6 : 30;
    ControlRig rig;
    ASSERT_EQ(rig.prepare(16, 512), ControlAudio::Prepared::ThirdOrder);
    ZEV::PluginShellClient other(ZEV::PluginShell::get());

    std::atomic<bool> audioDone { false };
    std::thread audio([&] {
        Block block(16, 512);
        Noise noise;
        for (int k = 0; k < blocks; ++k) {
            planeWave(block, noise, 30.0 * k, 0.0);
            block.process(rig.audio);
        }
        audioDone.store(true);
    });
    std::thread timer([&] {
        for (int k = 0; !audioDone.load() || k < 100; ++k) {
            const float a = 0.01f * float(k % 100);
            rig.audio.setListenerQuat(ZEV::ZvQuat { 0.0f, std::sin(a), 0.0f, std::cos(a) });
            std::this_thread::yield();
        }
    });
    for (int k = 0; k < preparations; ++k) {
        // Another instance changes the shell's size, then this one prepares again.
        (void)other.initialise(48000.0f, k % 2 ? 8192 : 4096);
        (void)rig.prepare(k % 3 ? 16 : 9, 512);
    }
    audio.join();
    timer.join();
    const auto q = rig.audio.getListenerQuat();
    EXPECT_NEAR(q.y * q.y + q.w * q.w, 1.0f, 1e-5f) << "never half of two orientations";
}

// Another instance's preparation reaches Helmix's shell callback on its own
// thread while Helmix rebuilds for its own: every block of the capacity
// Helmix then announces fits the objects it built.
TEST(CompanionThreads, HelmixPreparesWhileAnotherInstanceInitialises)
{
    const int preparations = ZEVTest::kSanitized ? 40 : 150;
    ControlRig rig;
    ASSERT_EQ(rig.prepare(16, 512), ControlAudio::Prepared::ThirdOrder);
    ZEV::PluginShellClient other(ZEV::PluginShell::get());

    std::atomic<bool> done { false };
    std::thread otherInstance([&] {
        for (int k = 0; !done.load(); ++k)
            (void)other.initialise(48000.0f, k % 2 ? 8192 : 4096);
    });
    Block block(16, 8192);
    Noise noise;
    int processed = 0;
    for (int k = 0; k < preparations; ++k) {
        (void)rig.prepare(k % 2 ? 9 : 16, 512);
        const int capacity = rig.audio.getCapacity();
        if (capacity <= 0)
            continue;
        planeWave(block, noise, 30.0 * k, 0.0);
        rig.audio.process(block.pointers.data(), block.numChannels(), capacity, BlockSettings {});
        ++processed;
    }
    done.store(true);
    otherInstance.join();
    EXPECT_GT(processed, 0) << "no preparation left a capacity to process";
}

// The editor and the state restore ask which orders can be decoded while
// blocks run: no block may pass undecoded (raw ambisonics on headphones).
TEST(CompanionThreads, HelmixBlocksStayBinauralWhileTheOrdersAreRead)
{
    const int blocks = ZEVTest::kSanitized ? 120 : 1000;
    ControlRig rig;
    ASSERT_EQ(rig.prepare(16, 512), ControlAudio::Prepared::ThirdOrder);

    std::atomic<bool> done { false };
    std::atomic<long> reads { 0 };
    std::thread reader([&] {
        while (!done.load()) {
            (void)rig.audio.getNumAmbiChannels();
            (void)rig.audio.canDecodeThirdOrder();
            reads.fetch_add(1);
        }
    });
    ASSERT_TRUE(ZEVTest::waitFor([&] { return reads.load() > 0; })) << "the reader never started";

    Block block(16, 512);
    Noise noise;
    int undecoded = 0;
    for (int k = 0; k < blocks; ++k) {
        planeWave(block, noise, 30.0 * k, 20.0);
        block.process(rig.audio);
        // Decoded: binaural on the first two channels, every other one cleared.
        bool cleared = true;
        for (int c = 2; c < 16; ++c)
            cleared = cleared && block.rms(c) == 0.0;
        if (!cleared)
            ++undecoded;
    }
    done.store(true);
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(undecoded, 0) << "of " << blocks << " blocks passed as raw ambisonics";
}

TEST(CompanionThreads, DuolumeBlocksAndShellCallbacksDoNotRace)
{
    const int blocks = ZEVTest::kSanitized ? 500 : 5000;
    ZEV::Audio::StereoHandOver handOver;
    ZEV::PluginShellClient client(ZEV::PluginShell::get(), [&](ZEV::PluginShellClient::Data&& data) {
        handOver.update(std::move(data));
    });
    (void)client.initialise(48000.0f, 512);
    std::atomic<bool> done { false };
    std::thread audio([&] {
        std::vector<float> samples(512, 0.5f);
        const float* channels[2] = { samples.data(), samples.data() };
        for (int k = 0; k < blocks; ++k)
            handOver.process(channels, 2, 512);
        done.store(true);
    });
    ZEV::PluginShellClient other(ZEV::PluginShell::get());
    for (int k = 0; !done.load() && k < 40; ++k)
        (void)other.initialise(k % 2 ? 44100.0f : 48000.0f, 512);
    audio.join();
    EXPECT_EQ(handOver.getBlockSize(), 4096);
}

} // namespace
