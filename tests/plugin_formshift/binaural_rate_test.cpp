// Binaural filters exist for 44.1, 48, 96 and 192 kHz only: at other rates
// Formshift's binaural output is silence, and the page (key 11), the editor
// and the console say which rates binaural monitoring needs.
#include "FormshiftRig.h"

#include "framework/companion/BinauralRateNotice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace FormshiftTest;

TEST(FormshiftBinauralRate, NoticeWhileTheRateHasNoFilters)
{
    ZEVConverter processor;
    auto page = joinPage(processor);
    ASSERT_NE(page, nullptr);
    struct Case {
        double rate;
        bool notice;
    };
    // 44100.5 Hz reaches the renderer as 44100.
    const Case cases[] = { { 48000.0, false }, { 8000.0, true },    { 22050.0, true }, { 44100.0, false },
                           { 88200.0, true },  { 96000.0, false },  { 176400.0, true }, { 192000.0, false },
                           { 384000.0, true }, { 44100.5, false } };
    juce::AudioBuffer<float> buffer(16, kFrames);
    juce::MidiBuffer midi;
    bool shown = false;
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        processor.prepareToPlay(c.rate, kFrames);
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(processor.showsBinauralRateNotice(), c.notice) << c.rate;
        const bool starts = c.notice && !shown;
        EXPECT_EQ(console.find(ZEV::kBinauralRateNotice) != std::string::npos, starts) << c.rate << ": " << console;
        shown = c.notice;

        // The output says the same: binaural, or silence on every channel.
        // Right after a preparation a block may still pass through (the
        // shell's own reconfiguration, the announced formats on their way):
        // blocks are run until one is binaural, within a bound.
        const auto binauralOrSilent = [&] {
            processor.setSpeakerOutput(ZEV::OutputType::Binaural);
            fillNoise(buffer, 4);
            processor.processBlock(buffer, midi);
            if (c.notice)
                return buffer.getMagnitude(0, kFrames) == 0.0f;
            return buffer.getMagnitude(0, 0, kFrames) > 0.0f && buffer.getMagnitude(5, 0, kFrames) == 0.0f;
        };
        EXPECT_TRUE(waitFor(binauralOrSilent))
            << c.rate << ": the output stayed " << (c.notice ? "audible" : "other than binaural") << "; channel 0 "
            << buffer.getMagnitude(0, 0, kFrames) << ", channel 5 " << buffer.getMagnitude(5, 0, kFrames);
        EXPECT_TRUE(waitFor([&] {
            const auto values = page->valuesOf(ZEVConverter::kBinauralRateNoticeKey);
            return (!values.empty() && values.back() == 1.0) == c.notice;
        })) << "page value at " << c.rate;
    }
}

} // namespace
