// Helmix's blocks on a host audio thread while the host restores projects
// and the page sends values, bounded by counts. This program is built
// without ThreadSanitizer (it runs JUCE); the audio side's threading is
// checked under it in plugin_companion_audio.
#include "HelmixRig.h"
#include "support/Sanitized.h"

#include <atomic>
#include <cmath>

namespace {

using namespace HelmixTest;

TEST(HelmixThreads, BlocksRestoresAndPageValuesTogether)
{
    const int blocks = 600;
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    helmix->prepareToPlay(48000.0, 512);
    Peer page(helmix->getBridge().instance.load());
    ASSERT_TRUE(page.isReady());

    juce::MemoryBlock saved;
    helmix->getStateInformation(saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    xml->setAttribute("RoomAmp", 0.3);
    xml->setAttribute("FocusEnabled", 1);
    xml->setAttribute("DecodeBinaurl", 0);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary(*xml, changed);

    std::atomic<int> done { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(16, 512);
        juce::MidiBuffer midi;
        juce::Random random(1);
        for (int k = 0; k < blocks; ++k) {
            for (int c = 0; c < 16; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample(c, i, 0.1f * (random.nextFloat() - 0.5f));
            helmix->processBlock(buffer, midi);
            for (int c = 0; c < 16; ++c)
                ASSERT_TRUE(std::isfinite(buffer.getMagnitude(c, 0, 512)));
        }
        done.store(1);
    });
    for (int k = 0; k < 40 && done.load() == 0; ++k) {
        const auto& chunk = k % 2 ? saved : changed;
        helmix->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
        (void)page.send(ControlPlugin::kKeyRendererOrder, k % 2);
        (void)page.send(ControlPlugin::kKeyFocusSize, 40.0 + k);
        (void)page.send(12, double(k * 7 % 360 - 180)); // Listener Yaw
        helmix->setListenerQuat(ZEV::ZvQuat { 0.0f, std::sin(0.01f * float(k)), 0.0f, std::cos(0.01f * float(k)) });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    audio.join();
    EXPECT_TRUE(page.roundTrip()) << "the server no longer answers the page";
}

} // namespace
