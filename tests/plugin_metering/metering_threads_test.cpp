// Audio blocks, reconfigurations from a second thread and read-out polling
// from a third, as a host, another instance's preparation and the editor
// do: run under ThreadSanitizer, they must not race.
#include "MeteringRig.h"
#include "support/Sanitized.h"

#include "shell/ZEV_HeadlockData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <thread>

namespace {

using namespace MeteringTest;

// Duolume's side of the hand-over: its own shell client keeps the current one.
struct StemWriter {
    // Guards handOver, which the shell's callback may replace on one thread while write() reads it
    // on the audio thread.
    std::mutex lock;
    std::shared_ptr<ZEV::HeadlockData> handOver;
    ZEV::PluginShellClient client { ZEV::PluginShell::get(), [this](ZEV::PluginShellClient::Data&& data) {
                                       const std::lock_guard<std::mutex> guard(lock);
                                       handOver = data.headlockData;
                                   } };

    // Fills the samples before setting numSamples. A full hand-over is no failure here, so the
    // result of write() is dropped.
    void write(float level, int numSamples)
    {
        std::shared_ptr<ZEV::HeadlockData> current;
        {
            // The lock covers only the copying of the pointer. The copy shares ownership, so the
            // object written to stays alive even if the callback replaces handOver during the
            // write.
            const std::lock_guard<std::mutex> guard(lock);
            current = handOver;
        }
        if (current)
            (void)current->write([level, numSamples](ZEV::HeadlockData::StereoBuffer* slot) {
                // The sign flips on every sample: level 0.1 gives 0.1, -0.1, 0.1 and so on, the
                // same on both sides.
                for (int i = 0; i < numSamples; ++i)
                    slot->left[i] = slot->right[i] = (i % 2 == 0 ? level : -level);
                slot->numSamples = numSamples;
            });
    }
};

TEST(MeteringThreads, BlocksReconfigurationsAndPollsDoNotRace)
{
    const int blocks = ZEVTest::kSanitized ? 400 : 3000;
    const int reconfigurations = ZEVTest::kSanitized ? 12 : 60;
    const int polls = ZEVTest::kSanitized ? 2000 : 20000;

    MeteringRig rig;
    // Created before initialise(), so its client already exists when the shell is first
    // configured.
    StemWriter writer;
    (void)rig.client.initialise(48000.0f, 512);

    Block block(16, 512);
    block.tone(0.25, 48000);
    // A deep copy of the samples, for the comparison once the threads have ended.
    const auto before = block.samples;

    std::thread audio([&] {
        for (int k = 0; k < blocks; ++k) {
            writer.write(0.1f, 512);
            block.process(rig.metering);
        }
    });
    std::thread reconfiguration([&] {
        for (int k = 0; k < reconfigurations; ++k) {
            // Channel counts repeat every three rounds and rates every two, so six rounds cover
            // each pairing: k = 2 gives 9 channels at 96 kHz, k = 5 gives 9 at 48 kHz. The audio
            // thread keeps sending 16 channels throughout.
            rig.setChannels(k % 3 == 2 ? 9 : 16, k % 3 == 2 ? 9 : 16);
            (void)rig.client.initialise(k % 2 == 0 ? 96000.0f : 48000.0f, 512);
        }
    });
    std::thread editor([&] {
        float sum = 0.0f;
        for (int k = 0; k < polls; ++k) {
            sum += rig.metering.getMomentaryLoudness() + rig.metering.getShortTermLoudness()
                + rig.metering.getIntegratedLoudness() + rig.metering.getPeakLevel()
                + rig.metering.getAllTimePeakLevel();
            if (k % 100 == 0) {
                rig.metering.resetIntegratedLoudness();
                rig.metering.resetAllTimePeakLevel();
            }
        }
        (void)sum;
    });
    // The threads use locals by reference, so all three must end before the samples are compared
    // or the locals go out of scope.
    audio.join();
    reconfiguration.join();
    editor.join();

    EXPECT_EQ(block.samples, before) << "the metering never writes the host's audio";
    // Still metering after the storm.
    rig.setChannels(16, 16);
    (void)rig.client.initialise(48000.0f, 512);
    // Both round counts, 12 and 60, end on 9 channels at 48 kHz, so the return to 16 is a real
    // change. One block would not do, because a block is metered only when the next one arrives.
    for (int k = 0; k < 4; ++k)
        block.process(rig.metering);
    EXPECT_TRUE(std::isfinite(rig.metering.getAllTimePeakLevel()));
}

} // namespace
