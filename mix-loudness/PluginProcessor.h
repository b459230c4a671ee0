#pragma once
#include "mix-loudness/LoudnessMetering.h"
#include "framework/parameters/AudioParameter.h"
#include "framework/companion/CompanionProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {
namespace Audio {

// Mixlume's processor: passes the ambisonic mix through untouched and
// meters it, one block late, together with the head-locked stereo stem
// that Duolume hands over through the shell. Its one host parameter is the
// target level the editor marks.
class MixLoudness : public CompanionProcessor {
public:
    MixLoudness();
    ~MixLoudness() override;

    static BusesProperties getDefaultBusesProperties();

    void update(PluginShellClient::Data&& data) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    juce::AudioProcessorEditor* createEditor() override;

    // Read-outs for the editor (message thread); minus infinity while no
    // meter exists.
    float getMomentaryLoudness() const { return metering.getMomentaryLoudness(); }
    float getShortTermLoudness() const { return metering.getShortTermLoudness(); }
    float getIntegratedLoudness() const { return metering.getIntegratedLoudness(); }
    void resetIntegratedLoudness() { metering.resetIntegratedLoudness(); }
    float getPeakLevel() const { return metering.getPeakLevel(); }
    float getAllTimePeakLevel() const { return metering.getAllTimePeakLevel(); }
    void resetAllTimePeakLevel() { metering.resetAllTimePeakLevel(); }

    AmbisonicsFormat getAmbisonicsFormat() const { return metering.getAmbisonicsFormat(); }
    bool hasMeter() const { return metering.hasMeter(); }
    LoudnessMetering::CopyShape getCopyShape() const { return metering.getCopyShape(); }

    // The target level, in LUFS.
    AudioParameter* momentaryParameter = nullptr;

private:
    LoudnessMetering metering;

    JUCE_DECLARE_NON_COPYABLE(MixLoudness)
};

} // namespace Audio
} // namespace ZEV
