// Pannora as a host runs it: the built VST3 bundle loaded through JUCE's
// VST3 hosting, input type 7.0 (7 inputs, 16 outputs), third order, early
// reflections on for every source, 48 kHz, 512-sample blocks. Time per block;
// "rt_load" is that time as a share of the block's 10.7 ms.
#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kSevenPointZero = 8; // the saved state's input type for 7.0

std::unique_ptr<juce::AudioPluginInstance> loadVst3(juce::AudioPluginFormatManager& formats, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
        format->findAllTypesForFile(found, juce::File(ZEV_PANNORA_VST3).getFullPathName());
    if (found.size() != 1) {
        error = "the VST3 bundle lists " + juce::String(found.size()) + " plug-ins";
        return nullptr;
    }
    return formats.createPluginInstance(*found[0], kRate, kBlock, error);
}

// The input type is part of the plug-in's saved state, not a host
// parameter: set through the host's state, as a restored project does.
bool setInputType(juce::AudioPluginInstance& instance, int type)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation(hostState);
    auto host = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    auto* component = host != nullptr ? host->getChildByName("IComponent") : nullptr;
    if (component == nullptr)
        return false;
    juce::MemoryBlock pluginState;
    if (!pluginState.fromBase64Encoding(component->getAllSubText()))
        return false;
    auto plugin = juce::AudioProcessor::getXmlFromBinary(pluginState.getData(), static_cast<int>(pluginState.getSize()));
    if (plugin == nullptr)
        return false;
    plugin->setAttribute("InputType", type);
    pluginState.reset();
    juce::AudioProcessor::copyXmlToBinary(*plugin, pluginState);
    component->deleteAllTextElements();
    component->addTextElement(pluginState.toBase64Encoding());
    hostState.reset();
    juce::AudioProcessor::copyXmlToBinary(*host, hostState);
    instance.setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    return true;
}

// Host index of source i's "Toggle Room" (source 1's, then sources 2..7').
int toggleRoomIndex(int source) { return source == 0 ? 8 : 20 + 13 * (source - 1) + 8; }

void fillNoise(juce::AudioBuffer<float>& buffer, int channels)
{
    juce::Random random(7);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < kBlock; ++s)
            buffer.setSample(c, s, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
}

void BM_PannoraVst3_SevenPointZeroThirdOrderRoom(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    formats.addFormat(new juce::VST3PluginFormat());
    juce::String error;
    auto instance = loadVst3(formats, error);
    if (instance == nullptr) {
        state.SkipWithError(("cannot load the VST3 bundle: " + error).toRawUTF8());
        return;
    }

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::create7point0());
    layout.outputBuses.add(juce::AudioChannelSet::ambisonic(3));
    if (!instance->setBusesLayout(layout)) {
        state.SkipWithError("the host refused 7 inputs and 16 outputs");
        return;
    }
    if (!setInputType(*instance, kSevenPointZero)) {
        state.SkipWithError("cannot set the input type through the saved state");
        return;
    }
    const auto parameters = instance->getParameters();
    for (int source = 0; source < 7; ++source)
        parameters[toggleRoomIndex(source)]->setValue(1.0f);
    instance->prepareToPlay(kRate, kBlock);

    juce::AudioBuffer<float> noise(16, kBlock), buffer(16, kBlock);
    juce::MidiBuffer midi;
    // The seventh input alone must come out: it is a source only in 7.0.
    double energy = 0.0;
    for (int block = 0; block < 8; ++block) {
        buffer.clear();
        buffer.setSample(6, 0, 1.0f);
        instance->processBlock(buffer, midi);
        for (int c = 0; c < 16; ++c)
            energy += buffer.getRMSLevel(c, 0, kBlock);
    }
    if (!(energy > 0.0)) {
        state.SkipWithError("the seventh input is silent: input type 7.0 not in effect");
        return;
    }

    fillNoise(noise, 7);
    for (auto _ : state) {
        for (int c = 0; c < 16; ++c)
            buffer.copyFrom(c, 0, noise, c, 0, kBlock);
        instance->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["rt_load"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    instance->releaseResources();
}

} // namespace

BENCHMARK(BM_PannoraVst3_SevenPointZeroThirdOrderRoom)->Unit(benchmark::kMicrosecond)->UseRealTime();
