// Binaural filters exist for 44.1, 48, 96 and 192 kHz only: at other rates
// Helmix's headphone output is silence, and the page (key 15), the editor
// and the console say which rates binaural monitoring needs.
#include "HelmixRig.h"

#include "framework/companion/BinauralRateNotice.h"
#include "support/BinauralRates.h"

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

// Binaural stereo of a source on the left: the two ears and nothing else,
// the left ear at least 6 dB louder. The third-order input has energy on six
// ACN channels and the same signal on ACN 0 and 1, so a mix passed through
// fails on both counts.
testing::AssertionResult isBinauralFromTheLeft(const juce::AudioBuffer<float>& buffer)
{
    const int frames = buffer.getNumSamples();
    for (int c = 2; c < buffer.getNumChannels(); ++c)
        if (buffer.getMagnitude(c, 0, frames) != 0.0f)
            return testing::AssertionFailure() << "channel " << c << " is not silent";
    const float left = buffer.getRMSLevel(0, 0, frames);
    const float right = buffer.getRMSLevel(1, 0, frames);
    if (!(right > 0.0f && left > 2.0f * right))
        return testing::AssertionFailure() << "left ear RMS " << left << ", right ear RMS " << right;
    return testing::AssertionSuccess();
}

TEST(HelmixBinauralRate, NoticeWhileTheRateHasNoFilters)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    Peer page(helmix->getBridge().instance.load());
    ASSERT_TRUE(page.isReady());
    juce::Random random(9);
    juce::AudioBuffer<float> buffer(16, 512);
    juce::MidiBuffer midi;
    bool shown = false;
    for (const auto& c : ZEVTest::kBinauralRates) {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz");
        const bool notice = !c.decodes;
        ::testing::internal::CaptureStdout();
        helmix->prepareToPlay(c.hostRate, 512);
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(helmix->showsBinauralRateNotice(), notice);
        // Written once as it starts to apply, with the rate as the host set it.
        const bool starts = notice && !shown;
        EXPECT_EQ(console.find(ZEV::kBinauralRateNotice) != std::string::npos, starts) << console;
        if (starts) {
            EXPECT_NE(console.find(" " + ZEVTest::written(c.hostRate) + " Hz."), std::string::npos) << console;
        }
        shown = notice;

        // The output says the same: binaural stereo, or silence on every
        // channel. A few blocks let the renderer's filters fill.
        for (int block = 0; block < 4; ++block) {
            noiseFromTheLeft(buffer, random);
            helmix->processBlock(buffer, midi);
        }
        if (notice) {
            EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f);
        } else {
            EXPECT_TRUE(isBinauralFromTheLeft(buffer));
        }

        EXPECT_TRUE(waitFor([&] { return (lastValue(page, ControlPlugin::kKeyBinauralRateNotice) == 1.0) == notice; }))
            << "page value: " << lastValue(page, ControlPlugin::kKeyBinauralRateNotice);
    }
}

} // namespace
