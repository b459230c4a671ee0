// Page format changes (the UI client thread), automation (a host thread),
// audio blocks, this instance's preparations and another instance's
// together, as a session does: run under ThreadSanitizer, they must not race.
#include "ConversionRig.h"
#include "support/Sanitized.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace ConversionTest;

TEST(ConversionThreads, PageAutomationBlocksAndPreparationsDoNotRace)
{
    const int blocks = ZEVTest::kSanitized ? 300 : 2000;
    const int pageChanges = ZEVTest::kSanitized ? 600 : 4000;
    const int automation = ZEVTest::kSanitized ? 300 : 2000;
    const int preparations = ZEVTest::kSanitized ? 8 : 30;

    ConversionRig rig;
    ASSERT_EQ(rig.prepare(16, 16).error, ZEV::CoreError::Success);
    ConversionRig other;

    std::thread audio([&] {
        Block block(16, 16, 512);
        FormatConversion::Controls controls;
        for (int k = 0; k < blocks; ++k) {
            block.fillNoise(unsigned(k));
            controls.yawDegrees = double(k % 360) - 180.0;
            rig.conversion.process(block.pointers.data(), block.numChannels(), block.numFrames(), 16, 16, controls);
        }
    });
    std::thread page([&] {
        for (int k = 0; k < pageChanges; ++k) {
            rig.conversion.setInputFormat(1 + k % 3);
            rig.conversion.setOutputType((k * 7) % 9);
            (void)rig.conversion.getOutputType();
        }
    });
    std::thread host([&] {
        FormatConversion::Controls controls;
        for (int k = 0; k < automation; ++k) {
            controls.pitchDegrees = double(k % 90);
            controls.gainDb = double(k % 5);
            rig.conversion.applyParameters(controls);
        }
    });
    std::thread preparing([&] {
        // Another instance's preparation calls this one's shell callback.
        for (int k = 0; k < preparations; ++k)
            (void)other.prepare(k % 2 == 0 ? 9 : 16, 16, k % 2 == 0 ? 44100.0f : 48000.0f, 512);
    });
    std::thread rebuilding([&] {
        // This instance's own preparations with changing layouts, meanwhile.
        for (int k = 0; k < preparations; ++k)
            (void)rig.prepare(16, k % 2 == 0 ? 9 : 16, k % 3 == 0 ? 96000.0f : 48000.0f, 512);
    });
    audio.join();
    page.join();
    host.join();
    preparing.join();
    rebuilding.join();

    // Still converting afterwards: the next preparation brings the renderer
    // to the shell's rate, and a second-order block passes as itself.
    (void)rig.prepare(16, 16, 48000.0f, 512);
    rig.conversion.setInputFormat(2);
    rig.conversion.setOutputType(6);
    rig.controls = FormatConversion::Controls();
    const auto gains = encodeAmbiX(fromAzimuthElevation(10, 10), 2);
    Block block(16, 16, 512);
    for (int k = 0; k < 3; ++k) {
        block.fill(gains, noise(512, 77));
        block.process(rig);
    }
    for (int ch = 0; ch < 9; ++ch)
        EXPECT_NEAR(block.samples[size_t(ch)][100], float(gains[size_t(ch)]) * noise(512, 77)[100], 2e-5);
}

} // namespace
