// An LV2 host that gives a maximum block length of zero or below gets no
// instance of any bundle (instantiate refuses it) and goes on running; the
// same host with a usual length gets one that renders.
#include "SuiteBundles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace HostingTest;

namespace {

class Lv2BlockLength : public testing::TestWithParam<const Bundle*> {
protected:
    // JUCE's LV2 hosting makes the instance with blockSize as the
    // maxBlockLength option; error holds JUCE's reason when it makes none.
    std::unique_ptr<juce::AudioPluginInstance> instantiate(int blockSize, juce::String& error)
    {
        const Bundle& bundle = *GetParam();
        juce::AudioPluginFormatManager formats;
        auto* lv2 = new juce::LV2PluginFormat();
        formats.addFormat(lv2);
        const auto uris = lv2->searchPathsForPlugins(juce::FileSearchPath(juce::File(bundle.lv2Folder).getFullPathName()),
                                                     true, false);
        EXPECT_TRUE(uris.contains(bundle.lv2Uri)) << uris.joinIntoString(" ");
        juce::OwnedArray<juce::PluginDescription> found;
        lv2->findAllTypesForFile(found, bundle.lv2Uri);
        if (found.size() != 1) {
            ADD_FAILURE() << bundle.name << ": " << found.size() << " descriptions";
            return nullptr;
        }
        return formats.createPluginInstance(*found[0], kSampleRate, blockSize, error);
    }
};

} // namespace

TEST_P(Lv2BlockLength, ZeroOrBelowIsRefusedAndAUsualOneLoads)
{
    for (const int refused : { 0, -1 }) {
        SCOPED_TRACE(testing::Message() << "maxBlockLength " << refused);
        juce::String error;
        EXPECT_EQ(instantiate(refused, error), nullptr);
        EXPECT_FALSE(error.isEmpty()) << "refused without a reason";
    }
    juce::String error;
    auto instance = instantiate(kBlockSize, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(kSampleRate, kBlockSize);
    const int channels = std::max(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, kBlockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block) {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                buffer.setSample(c, i, 0.25f * static_cast<float>(std::sin(0.1 * (block * kBlockSize + i))));
        instance->processBlock(buffer, midi);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, i))) << "channel " << c << " frame " << i;
    }
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Bundles, Lv2BlockLength, testing::ValuesIn(suiteBundles()),
                         [](const testing::TestParamInfo<const Bundle*>& info) { return std::string(info.param->name); });
