#pragma once
// The placeholder that a single-instance plug-in's factory returns for every
// further insert in a process: it passes audio, owns no engine object,
// registers with nothing, and its editor asks the user to remove it.
#include "framework/parameters/AudioParameter.h"
#include "framework/base/Colours.h"
#include "framework/companion/InertProcessor.h"
#include "framework/parameters/ParamXml.h"
#include "framework/crash/SharedInitialiser.h"
#include "framework/parameters/StateXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {
namespace Audio {

// The placeholder's message, two lines.
const juce::String kNoopMessage
    = "There must be only one plugin of this type in the session.\nPlease remove this instance";

// LogoComponent: the logo its editor shows (the real plug-in's); plugin:
// the real plug-in, which crash reports name once the editor opened.
//
// Its buses are the real plug-in's defaults for the running wrapper,
// enabled: an LV2 host connects the ports its TTL lists (the real
// plug-in's), and JUCE's LV2 client numbers its ports from the instance's
// buses, so any other count would put audio buffers on the control ports.
// Every layout is still accepted, and the audio passes in place.
template <typename LogoComponent>
class Noop : public InertProcessor {
public:
    Noop(const BusesProperties& buses, CrashReportModule plugin) : InertProcessor(buses), plugin(std::move(plugin)) {}

    const juce::String getName() const override { return "Noop"; }
    bool isBusesLayoutSupported(const BusesLayout&) const override { return true; }
    const juce::String getProgramName(int) override { return "Noop"; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new NoopEditor(*this); }

    void getStateInformation(juce::MemoryBlock& dest) override
    {
        // The placeholder parameter has no name, so it adds no attribute.
        juce::XmlElement xml(kStateTag);
        copyXmlToBinary(xml, dest);
    }

    void setStateInformation(const void* data, int size) override
    {
        const std::unique_ptr<juce::XmlElement> xml = readStateXml(data, size);
        if (xml != nullptr && xml->hasTagName(kStateTag))
            setParamInXml(xml.get(), &placeholderParameter);
    }

    class NoopEditor : public juce::AudioProcessorEditor {
    public:
        explicit NoopEditor(Noop& owner) : juce::AudioProcessorEditor(owner), startUp(owner.plugin)
        {
            setSize(400, 200);
            messageLabel.setText(kNoopMessage, juce::dontSendNotification);
            messageLabel.setJustificationType(juce::Justification::centred);
            // White as the suite's labels: the suite's look-and-feel, once a
            // bundle installed it, draws plain labels black on this background.
            messageLabel.setColour(juce::Label::textColourId, juce::Colours::white);
            addAndMakeVisible(logo);
            addAndMakeVisible(messageLabel);
        }

        void paint(juce::Graphics& g) override { g.fillAll(Colours::Background); }

        void resized() override
        {
            auto logoArea = getLocalBounds();
            logoArea.removeFromBottom(proportionOfHeight(0.76f));
            logoArea.removeFromLeft(proportionOfWidth(0.35f));
            logoArea.removeFromRight(15);
            logo.setBounds(logoArea.withY(10));
            messageLabel.setBounds(getLocalBounds().withTrimmedTop(logo.getHeight()));
        }

        LogoComponent& getLogo() { return logo; }
        juce::Label& getMessageLabel() { return messageLabel; }

    private:
        EditorStartUp startUp;
        LogoComponent logo;
        juce::Label messageLabel;
    };

private:
    static constexpr const char* kStateTag = "ZEV_Noop";

    CrashReportModule const plugin;

    AudioParameter placeholderParameter { ParamSettings { {}, {}, 0.0, 0.0, 0.0, 0, false, false, 0, false } };

    JUCE_DECLARE_NON_COPYABLE(Noop)
};

} // namespace Audio
} // namespace ZEV
