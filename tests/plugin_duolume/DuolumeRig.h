#pragma once
// Duolume made by its bundle's factory, Mixlume's side of the hand-over,
// and an editor's picture written as a PNG.
#include "stereo-loudness/PluginProcessor.h"

#include "shell/ZEV_HeadlockData.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <memory>

namespace DuolumeTest {

using ZEV::Audio::StereoLoudness;

inline std::unique_ptr<StereoLoudness> makeDuolume()
{
    std::unique_ptr<juce::AudioProcessor> made(StereoLoudness::create());
    auto* duolume = dynamic_cast<StereoLoudness*>(made.get());
    EXPECT_NE(duolume, nullptr) << "a Duolume still lives in this process";
    if (duolume == nullptr)
        return nullptr;
    made.release();
    return std::unique_ptr<StereoLoudness>(duolume);
}

// Mixlume's side: its own shell client keeps the current hand-over.
struct StemReader {
    std::shared_ptr<ZEV::HeadlockData> handOver;
    ZEV::PluginShellClient client { ZEV::PluginShell::get(), [this](ZEV::PluginShellClient::Data&& data) {
                                       handOver = data.headlockData;
                                   } };
    // Frames of the oldest waiting block, -1 when none waits; its first sample in first.
    int read(float* first = nullptr)
    {
        int frames = -1;
        if (handOver != nullptr)
            (void)handOver->read([&](ZEV::HeadlockData::StereoBuffer* slot) {
                frames = slot->numSamples;
                if (first != nullptr)
                    *first = slot->left[0];
            });
        return frames;
    }
};

inline bool writePng(juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    const auto file = juce::File(ZEV_BINARY_DIR).getChildFile("gallery").getChildFile(name);
    if (!file.getParentDirectory().createDirectory())
        return false;
    (void)file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}

} // namespace DuolumeTest
