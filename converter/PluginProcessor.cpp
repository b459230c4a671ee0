/*
 * Connects the format conversion to the host, the suite's shell and the web page. Preparation
 * hands the conversion the channel layout and the current controls, and each audio block is then
 * converted with freshly read controls. The two format choices live in the conversion as plain
 * ints and can come from preparation, the page, the native editor or a restored state. A choice
 * made in the page is stored without an answer, while the others are also announced to the page as
 * list indices.
 */
#include "converter/PluginProcessor.h"

#include "converter/ConverterParameters.h"
#include "converter/ReactUIConverter.h"
#include "framework/companion/CompanionLayouts.h"
#include "framework/base/FourCharCode.h"
#include "framework/base/UsableSamples.h"

#include "shell/ZEV_PluginShell.h"

namespace ZEV {
namespace Audio {
namespace {

const juce::String kStateTag = "ZEV_CONVERTER";
// The attribute names are part of the saved state: after a rename, readOwnState would not find the
// value in existing sessions and would take its default. This one holds the output type.
const juce::String kSpeakerLayoutAttribute = "SPEAKER_LAYOUT";
const juce::String kInputFormatAttribute = "INPUT_FORMAT";

CompanionProcessor::Identity converterIdentity()
{
    const auto secondOrder = juce::AudioChannelSet::ambisonic(2);
    return { "Formshift",
             kStateTag,
             { { juce::AudioChannelSet::create7point1(), secondOrder, fourCharCode("jcaa"), fourCharCode("jyaa") },
               { secondOrder, secondOrder, fourCharCode("jcab"), fourCharCode("jyab") } } };
}

} // namespace

ZEVConverter::BusesProperties ZEVConverter::getDefaultBusesProperties()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::ambisonic(3), true)
        .withOutput("Output", juce::AudioChannelSet::ambisonic(3), true);
}

ZEVConverter::ZEVConverter() : CompanionProcessor(getDefaultBusesProperties(), converterIdentity())
{
    // The order has to match the Parameter enum and the fixed indices in readControls, since the
    // position in this list also becomes the index given to createParam.
    const ParamSettings* settings[] = { &kRotationYaw, &kRotationPitch, &kRotationRoll, &kCrossOrderGains };
    for (size_t index = 0; index < parameters.size(); ++index) {
        parameters[index] = settings[index]->createParam(static_cast<int>(index));
        addHostParameter(parameters[index]);
    }
    connectToShell();

    // The bridge binds the parameters to keys 5 to 8; the formats' keys are
    // bound before it connects. The formats are this processor's own choice
    // (preparation, restored state, editor), announced to the page: the new
    // UI instance's stored defaults must not replace them, whenever they come.
    bridge = std::make_unique<UI::JuceReact<UI::UIID::Converter>>(this, PluginShell::get()->uiServerPort.load(), true);
    bridge->handlers[kInputKey].callback = [this](double value) { onInputChanged(value); };
    bridge->handlers[kOutputKey].callback = [this](double value) { onOutputChanged(value); };
    bridge->handlers[kInputKey].takesReplay = false;
    bridge->handlers[kOutputKey].takesReplay = false;
    bridge->connect();
}

ZEVConverter::~ZEVConverter()
{
    // No page message reaches the processor once the bridge is gone, and no
    // shell callback once the client is.
    bridge.reset();
    disconnectFromShell();
}

AudioParameter* ZEVConverter::getAudioParameter(Parameter parameter) const
{
    // A negative enum value turns into a huge size_t, so the one upper-bound test rejects it too
    // and gives nullptr.
    const auto index = static_cast<size_t>(parameter);
    return index < parameters.size() ? parameters[index] : nullptr;
}

void ZEVConverter::update(PluginShellClient::Data&& data) { conversion.update(std::move(data)); }

FormatConversion::Controls ZEVConverter::readControls() const
{
    FormatConversion::Controls controls;
    controls.yawDegrees = parameters[0]->getDenormalisedValue();
    controls.pitchDegrees = parameters[1]->getDenormalisedValue();
    controls.rollDegrees = parameters[2]->getDenormalisedValue();
    controls.gainDb = parameters[3]->getDenormalisedValue();
    return controls;
}

FormatConversion::Layout ZEVConverter::currentLayout() const
{
    FormatConversion::Layout layout;
    layout.totalInputs = getTotalNumInputChannels();
    layout.totalOutputs = getTotalNumOutputChannels();
    layout.aax = wrapperType == wrapperType_AAX;
    // The bus layouts are looked up for AAX alone; other wrappers keep the defaults of Layout.
    // Without a bus, an empty channel set stands in, which matches no case and gives Other and
    // false.
    if (layout.aax) {
        const auto input = getBusCount(true) > 0 ? getBus(true, 0)->getCurrentLayout() : juce::AudioChannelSet();
        const auto output = getBusCount(false) > 0 ? getBus(false, 0)->getCurrentLayout() : juce::AudioChannelSet();
        using AaxInput = FormatConversion::AaxInput;
        layout.aaxInput = input == juce::AudioChannelSet::ambisonic(2)       ? AaxInput::SecondOrder
            : input == juce::AudioChannelSet::ambisonic(3)                   ? AaxInput::ThirdOrder
            : input == juce::AudioChannelSet::create7point1()                ? AaxInput::SevenOne
                                                                             : AaxInput::Other;
        layout.aaxOutputSecondOrder = output == juce::AudioChannelSet::ambisonic(2);
    }
    return layout;
}

void ZEVConverter::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    CompanionProcessor::prepareToPlay(sampleRate, maximumBlockSize);
    const auto prepared = conversion.prepare(currentLayout(), readControls());
    if (prepared.chosen) {
        announce(kInputKey, convertInputFormatToUIValue(prepared.chosen->input));
        announce(kOutputKey, convertOutputFormatToUIValue(prepared.chosen->output));
    }
    if (binauralRate.prepare(sampleRate))
        announce(kBinauralRateNoticeKey, binauralRate.applies() ? 1.0f : 0.0f);
}

void ZEVConverter::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Has to run before the conversion, which works on the same channel pointers. JUCE sizes the
    // buffer for the larger of the input and output counts, so both totals are passed along: 16
    // inputs and 2 outputs arrive as a 16-channel buffer.
    silenceUnusableSamples(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    conversion.process(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                       getTotalNumInputChannels(), getTotalNumOutputChannels(), readControls());
}

bool ZEVConverter::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return isConverterLayoutSupported(layout, *this);
}

juce::AudioProcessorEditor* ZEVConverter::createEditor()
{
    return new UI::ReactUIConverter(*this, PluginShell::get()->uiServerPort.load());
}

void ZEVConverter::announce(unsigned short key, float value)
{
    // The bridge does not exist until late in the constructor and is gone in the destructor; a
    // value announced at such a time is dropped here, not queued.
    if (bridge != nullptr)
        bridge->send(key, value); // skipped on the UI client thread
}

void ZEVConverter::setInputFormat(InputFormat input)
{
    conversion.setInputFormat(static_cast<int>(input));
    announce(kInputKey, convertInputFormatToUIValue(static_cast<int>(input)));
}

void ZEVConverter::setSpeakerOutput(OutputType output)
{
    conversion.setOutputType(static_cast<int>(output));
    announce(kOutputKey, convertOutputFormatToUIValue(static_cast<int>(output)));
}

// The index is cut to an int first, so 2.0 picks input 1, while 3.0 gives an empty optional and
// leaves the format as it was.
void ZEVConverter::onInputChanged(double value)
{
    if (const auto input = Formats::inputFromUiIndex(static_cast<int>(value)))
        conversion.setInputFormat(*input);
}

// Unlike the input, an unlisted index changes the format: 4 picks output 5, but 7 falls to 1,
// binaural.
void ZEVConverter::onOutputChanged(double value)
{
    conversion.setOutputType(Formats::outputFromUiIndex(static_cast<int>(value)));
}

void ZEVConverter::writeOwnState(juce::XmlElement& xml) const
{
    xml.setAttribute(kSpeakerLayoutAttribute, conversion.getOutputType());
    xml.setAttribute(kInputFormatAttribute, conversion.getInputFormat());
}

void ZEVConverter::readOwnState(const juce::XmlElement& xml)
{
    // No range test is made here: an output of 3 is stored as 3, though the page is sent 0, its
    // index for binaural. A missing attribute gives the eight-channel output or, below, the
    // second-order input.
    const int output = xml.getIntAttribute(kSpeakerLayoutAttribute, static_cast<int>(OutputType::EightChannel));
    conversion.setOutputType(output);
    announce(kOutputKey, convertOutputFormatToUIValue(output));
    const int input = xml.getIntAttribute(kInputFormatAttribute, static_cast<int>(InputFormat::AmbiX2nd));
    conversion.setInputFormat(input);
    announce(kInputKey, convertInputFormatToUIValue(input));
}

} // namespace Audio
} // namespace ZEV

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new ZEV::Audio::ZEVConverter(); }
