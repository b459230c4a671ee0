// Binaural filters exist for 44.1, 48, 96 and 192 kHz only: at other rates
// Formshift's binaural output is silence, and the page (key 11), the editor
// and the console say which rates binaural monitoring needs.
#include "FormshiftRig.h"

#include "framework/companion/BinauralRateNotice.h"
#include "support/BinauralRates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace FormshiftTest;

TEST(FormshiftBinauralRate, NoticeWhileTheRateHasNoFilters)
{
    ZEVConverter processor;
    auto page = joinPage(processor);
    ASSERT_NE(page, nullptr);
    juce::AudioBuffer<float> buffer(16, kFrames);
    juce::MidiBuffer midi;
    bool shown = false;
    for (const auto& c : ZEVTest::kBinauralRates) {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz");
        const bool notice = !c.decodes;
        ::testing::internal::CaptureStdout();
        processor.prepareToPlay(c.hostRate, kFrames);
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(processor.showsBinauralRateNotice(), notice);
        // Written once as it starts to apply, with the rate as the host set it.
        const bool starts = notice && !shown;
        EXPECT_EQ(console.find(ZEV::kBinauralRateNotice) != std::string::npos, starts) << console;
        if (starts) {
            EXPECT_NE(console.find(" " + ZEVTest::written(c.hostRate) + " Hz."), std::string::npos) << console;
        }
        shown = notice;

        // The output says the same: binaural stereo (the two ears, different
        // for noise that differs on every input channel, and nothing else), or
        // silence on every channel. Right after a preparation a block may
        // still pass through (the shell's own reconfiguration, the announced
        // formats on their way): blocks are run until one is binaural, within
        // a bound.
        const auto binauralOrSilent = [&] {
            processor.setSpeakerOutput(ZEV::OutputType::Binaural);
            fillNoise(buffer, 4);
            processor.processBlock(buffer, midi);
            if (notice)
                return buffer.getMagnitude(0, kFrames) == 0.0f;
            for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
                if (buffer.getMagnitude(channel, 0, kFrames) != 0.0f)
                    return false;
            return buffer.getMagnitude(0, 0, kFrames) > 0.0f
                && std::memcmp(buffer.getReadPointer(0), buffer.getReadPointer(1), sizeof(float) * kFrames) != 0;
        };
        EXPECT_TRUE(waitFor(binauralOrSilent))
            << "the output stayed " << (notice ? "audible" : "other than binaural") << "; channel 0 "
            << buffer.getMagnitude(0, 0, kFrames) << ", channel 5 " << buffer.getMagnitude(5, 0, kFrames);
        EXPECT_TRUE(waitFor([&] {
            const auto values = page->valuesOf(ZEVConverter::kBinauralRateNoticeKey);
            return (!values.empty() && values.back() == 1.0) == notice;
        })) << "page value";
    }
}

} // namespace
