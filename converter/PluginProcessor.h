#pragma once
#include "converter/FormatConversion.h"

#include "framework/parameters/AudioParameter.h"
#include "framework/companion/BinauralRateNotice.h"
#include "framework/companion/CompanionProcessor.h"
#include "framework/web/JuceReact.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ZEV {
namespace Audio {

// Formshift's processor: turns the mixer's second- or third-order ambiX, or
// the eight-channel format, into the output the delivery needs (binaural,
// ambiX first to third order, the eight-channel format), rotated by yaw,
// pitch and roll. Input format and output type are not host parameters:
// the web page chooses them through the bridge (keys 10 and 9), and the
// saved state keeps them.
class ZEVConverter : public CompanionProcessor {
public:
    enum class Parameter { Yaw = 0, Pitch, Roll, Gain };

    // The page's keys of the formats.
    static constexpr unsigned short kOutputKey = 9;
    static constexpr unsigned short kInputKey = 10;
    // 1 while the rate has no binaural filters, else 0.
    static constexpr unsigned short kBinauralRateNoticeKey = 11;

    ZEVConverter();
    ~ZEVConverter() override;

    static BusesProperties getDefaultBusesProperties();

    void update(PluginShellClient::Data&& data) override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    juce::AudioProcessorEditor* createEditor() override;

    AudioParameter* getAudioParameter(Parameter parameter) const;

    // The native editor's choices: stored, then announced to the page.
    void setInputFormat(InputFormat input);
    void setSpeakerOutput(OutputType output);
    int getInputFormat() const { return conversion.getInputFormat(); }
    int getOutputType() const { return conversion.getOutputType(); }
    void setYawOnly(bool on) { conversion.setYawOnly(on); }
    bool isYawOnly() const { return conversion.isYawOnly(); }

    // The page's handlers of keys 10 and 9.
    void onInputChanged(double value);
    void onOutputChanged(double value);

    static float convertInputFormatToUIValue(int input) { return float(Formats::inputToUiValue(input)); }
    static float convertOutputFormatToUIValue(int output) { return float(Formats::outputToUiValue(output)); }
    static int getInputFormatSupportedByChannelCount(int numChannels, int input)
    {
        return Formats::inputSupportedByChannelCount(numChannels, input);
    }
    static int getOutputFormatSupportedByChannelCount(int numChannels, int output)
    {
        return Formats::outputSupportedByChannelCount(numChannels, output);
    }
    static int getNumChannelsForInputFormat(int input) { return Formats::channelsOfInput(input); }

    // For tests and the editor.
    const FormatConversion& getConversion() const { return conversion; }
    // True while the prepared rate has no binaural filters (binaural output is silence).
    bool showsBinauralRateNotice() const { return binauralRate.applies(); }
    unsigned short getUiInstance() const { return bridge != nullptr ? bridge->instance.load() : UI::kNoInstance; }

private:
    void writeOwnState(juce::XmlElement& xml) const override;
    void readOwnState(const juce::XmlElement& xml) override;
    FormatConversion::Controls readControls() const;
    FormatConversion::Layout currentLayout() const;
    // Sends a format's page value unless called on the UI client thread.
    void announce(unsigned short key, float value);

    std::array<AudioParameter*, 4> parameters {};
    FormatConversion conversion;
    BinauralRateNotice binauralRate { "Formshift" };
    std::unique_ptr<UI::JuceReact<UI::UIID::Converter>> bridge;

    JUCE_DECLARE_NON_COPYABLE(ZEVConverter)
};

} // namespace Audio
} // namespace ZEV
