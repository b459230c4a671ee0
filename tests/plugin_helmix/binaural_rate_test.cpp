// Binaural filters exist for 44.1, 48, 96 and 192 kHz only: at other rates
// Helmix's headphone output is silence, and the page (key 15), the editor
// and the console say which rates binaural monitoring needs.
#include "HelmixRig.h"

#include "framework/companion/BinauralRateNotice.h"

#include <string>

namespace {

using namespace HelmixTest;

// The last value the page got on a key; -1 (the server's default) before.
double lastValue(Peer& page, unsigned short key)
{
    double value = -1.0;
    for (const auto& record : page.all())
        if (record.key == key)
            value = record.value;
    return value;
}

TEST(HelmixBinauralRate, NoticeWhileTheRateHasNoFilters)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    Peer page(helmix->getBridge().instance.load());
    ASSERT_TRUE(page.isReady());
    struct Case {
        double rate;
        bool notice;
    };
    const Case cases[] = { { 48000.0, false }, { 8000.0, true },    { 22050.0, true }, { 44100.0, false },
                           { 88200.0, true },  { 96000.0, false },  { 176400.0, true }, { 192000.0, false },
                           { 384000.0, true }, { 44100.5, true },   { 48000.0, false } };
    juce::Random random(9);
    juce::AudioBuffer<float> buffer(16, 512);
    juce::MidiBuffer midi;
    bool shown = false;
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        helmix->prepareToPlay(c.rate, 512);
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(helmix->showsBinauralRateNotice(), c.notice) << c.rate;
        // Written once as it starts to apply, with the rate.
        const bool starts = c.notice && !shown;
        EXPECT_EQ(console.find(ZEV::kBinauralRateNotice) != std::string::npos, starts) << c.rate << ": " << console;
        if (starts)
            EXPECT_NE(console.find(std::to_string(juce::roundToInt(c.rate)) + " Hz"), std::string::npos) << console;
        shown = c.notice;

        // The output says the same: decoded, or silence on every channel.
        noiseFromTheLeft(buffer, random);
        helmix->processBlock(buffer, midi);
        if (c.notice) {
            EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f) << c.rate;
        } else {
            EXPECT_GT(buffer.getMagnitude(0, 0, 512), 0.0f) << c.rate;
            EXPECT_EQ(buffer.getMagnitude(5, 0, 512), 0.0f) << c.rate;
        }

        EXPECT_TRUE(waitFor([&] { return (lastValue(page, ControlPlugin::kKeyBinauralRateNotice) == 1.0) == c.notice; }))
            << "page value at " << c.rate << ": " << lastValue(page, ControlPlugin::kKeyBinauralRateNotice);
    }
}

} // namespace
