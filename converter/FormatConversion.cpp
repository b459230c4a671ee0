/*
 * Runs each host block through a fixed chain: convert the input to a working ambisonic format,
 * rotate it, then decode, convert or copy it to the output type. update() only records the shell's
 * rate and block size; prepare() compares them with what was built and rebuilds as little as it
 * can. process() picks among converters built beforehand and works in the object's own buffers, so
 * the host's channels are overwritten only at the very end. The flag complete links the two sides:
 * while it is false, blocks pass unchanged and the next preparation chooses the formats afresh.
 */
#include "converter/FormatConversion.h"

#include "converter/FieldRotation.h"

#include "framework/companion/BinauralRateNotice.h"

#include "engine/spatial/ZEV_Core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace ZEV {
namespace Audio {
namespace {

// The position in this table is the first index of inputConverters, so order and length must match
// the array.
constexpr AmbisonicsFormat kSources[] = { AmbisonicsFormat::Hybrid, AmbisonicsFormat::AmbiX2nd,
                                          AmbisonicsFormat::AmbiX3rd };
// Second index of inputConverters. The eight-channel converters use the same order without its
// first entry, so AmbiX1st must stay in front.
constexpr AmbisonicsFormat kWorking[] = { AmbisonicsFormat::AmbiX1st, AmbisonicsFormat::AmbiX2nd,
                                          AmbisonicsFormat::AmbiX3rd };

int channelsOf(AmbisonicsFormat format)
{
    // None counts as zero channels, so before the first build every working format exceeds the
    // capacity and process() backs out.
    return format == AmbisonicsFormat::None ? 0 : AMBI::getNumChannels(format);
}

// Position of a format in one of the tables above; -1 when absent.
template <size_t size>
int indexIn(AmbisonicsFormat const (&table)[size], AmbisonicsFormat format)
{
    for (size_t i = 0; i < size; ++i)
        if (table[i] == format)
            return static_cast<int>(i);
    return -1;
}

void clearSamples(float* channel, int numSamples)
{
    std::memset(channel, 0, sizeof(float) * static_cast<size_t>(numSamples));
}

void copySamples(float* to, float const* from, int numSamples)
{
    std::memcpy(to, from, sizeof(float) * static_cast<size_t>(numSamples));
}

// The binaural renderer's rate for the rate the shell reports; 0 (refused by
// the factories) for one that int cannot hold.
int wholeRate(float rate)
{
    // The range is tested before the cast, since converting a float that int cannot hold is
    // undefined.
    return std::isfinite(rate) && rate > 0.0f && rate < 2.0e9f ? static_cast<int>(binauralRendererRate(rate)) : 0;
}

} // namespace

FormatConversion::FormatConversion() = default;

FormatConversion::~FormatConversion() = default;

// AAX layouts are judged by the kind of main bus, all others by the number of inputs alone, from
// the largest down: 12 inputs select second order, 8 the hybrid format, and 7 or fewer nothing.
std::optional<FormatConversion::Choice> FormatConversion::chooseFormats(Layout const& layout)
{
    using F = AmbisonicsFormat;
    if (layout.aax) {
        switch (layout.aaxInput) {
        case AaxInput::SecondOrder:
            return layout.aaxOutputSecondOrder ? Choice { 2, 6, F::AmbiX2nd, F::AmbiX2nd }
                                               : Choice { 2, 7, F::AmbiX2nd, F::AmbiX3rd };
        case AaxInput::ThirdOrder:
            return layout.aaxOutputSecondOrder ? Choice { 3, 6, F::AmbiX3rd, F::AmbiX2nd }
                                               : Choice { 3, 7, F::AmbiX3rd, F::AmbiX3rd };
        case AaxInput::SevenOne: return Choice { 1, 6, F::Hybrid, F::AmbiX2nd };
        case AaxInput::Other: return std::nullopt;
        }
        return std::nullopt;
    }
    if (layout.totalInputs >= 16)
        return Choice { 3, 7, F::AmbiX3rd, F::AmbiX3rd };
    if (layout.totalInputs >= 9)
        return Choice { 2, 6, F::AmbiX2nd, F::AmbiX2nd };
    if (layout.totalInputs == 8)
        return Choice { 1, 6, F::Hybrid, F::AmbiX2nd };
    return std::nullopt;
}

void FormatConversion::update(PluginShellClient::Data&& data)
{
    const ProcessUpdateLock::ReconfigurationHold hold(processUpdateLock);
    // Nothing is rebuilt here; prepare() later finds the difference from builtFrames and
    // rendererRate.
    sampleRate = wholeRate(data.sampleRate);
    blockSize = data.bufferSize;
    blockGate.setBlockSize(blockSize);
}

FormatConversion::Preparation FormatConversion::prepare(Layout const& layout, Controls const& controls)
{
    const ProcessUpdateLock::ReconfigurationHold hold(processUpdateLock);
    Preparation result;

    const bool sameCounts = layout.totalInputs == lastInputs && layout.totalOutputs == lastOutputs;
    // On this path chosen stays empty, so the current input and output formats are kept. The block
    // size is tested first because rebuildSizeBound() also renews the renderer and so covers a
    // rate that changed at the same time.
    if (sameCounts && complete) {
        // Formats stay; what the shell's rate and size are bound to follows them.
        if (blockSize != builtFrames.load())
            result.error = rebuildSizeBound();
        else if (sampleRate != rendererRate.load())
            result.error = rebuildRenderer();
        else
            return result;
        // A new rotator has not been given the current angles yet.
        if (result.error == CoreError::Success)
            updateParameters(controls);
        return result;
    }

    // New channel counts, or a preparation that stopped at a factory error
    // (tried again in full: the shell's rate or size may have changed since).
    lastInputs = layout.totalInputs;
    lastOutputs = layout.totalOutputs;
    // Under AAX the formats are chosen for the first new channel counts only; later count changes
    // return here and keep the formats and objects as they are. A retry with unchanged counts,
    // after a failed build, skips this test.
    if (layout.aax && !sameCounts) {
        if (aaxFormatsTaken)
            return result;
        aaxFormatsTaken = true;
    }
    result.chosen = chooseFormats(layout);
    // An unsupported layout leaves the objects of an earlier preparation in place.
    if (!result.chosen)
        return result;
    inputFormat.exchange(result.chosen->input);
    outputType.exchange(result.chosen->output);

    // Built for the largest working format the layout allows, so that every
    // output type a page may pick later fits the buffers and objects.
    const bool third = result.chosen->working == AmbisonicsFormat::AmbiX3rd || layout.totalInputs >= 16
        || layout.totalOutputs >= 16;
    // With 8 inputs and 16 outputs the layout's working format is AmbiX2nd, yet third order is
    // built, since the page may still pick AmbiX3rd.
    result.error = rebuildAll(third ? AmbisonicsFormat::AmbiX3rd : AmbisonicsFormat::AmbiX2nd);
    if (result.error == CoreError::Success) {
        // Gives updateParameters() a converter to set before any block has run; process() replaces
        // it with its own pick.
        selectedConverter = inputConverter(result.chosen->source, result.chosen->working);
        updateParameters(controls);
    }
    return result;
}

CoreError FormatConversion::rebuildAll(AmbisonicsFormat capacity)
{
    // Cleared first, so that any early return below leaves the object marked as unfinished.
    complete = false;
    // The pointer refers into the slots reset below and would otherwise dangle.
    selectedConverter = nullptr;
    CoreError error = CoreError::UnknownError;
    renderer = CreateAmbiBinauralRendererUptr(error, static_cast<float>(sampleRate), blockSize, capacity);
    if (error != CoreError::Success)
        return error;
    rendererRate.store(sampleRate);
    for (int s = 0; s < kNumSources; ++s)
        for (int w = 0; w < kNumWorking; ++w) {
            auto& slot = inputConverters[size_t(s)][size_t(w)];
            // Slots above the capacity stay empty, so a smaller rebuild also drops the old larger
            // converters. A second-order capacity fills six of the nine.
            slot.reset();
            if (channelsOf(kWorking[w]) > channelsOf(capacity))
                continue;
            slot = CreateAmbiConverterUPtr(error, kSources[s], kWorking[w], false);
            if (error != CoreError::Success)
                return error;
        }
    rotator = CreateAmbiRotatorUPtr(error, blockSize, capacity);
    if (error != CoreError::Success)
        return error;
    for (int w = 0; w < 2; ++w) {
        auto& slot = eightChannelConverters[size_t(w)];
        slot.reset();
        // Skips AmbiX1st: slot 0 converts from AmbiX2nd and slot 1 from AmbiX3rd.
        const AmbisonicsFormat working = kWorking[w + 1];
        if (channelsOf(working) > channelsOf(capacity))
            continue;
        slot = CreateAmbiConverterUPtr(error, working, AmbisonicsFormat::Hybrid, false);
        if (error != CoreError::Success)
            return error;
    }
    error = rebuildBuffers(capacity);
    if (error != CoreError::Success)
        return error;
    complete = true;
    return error;
}

// The converters are created without a block size, so they survive; only the renderer, rotator and
// buffers are made again, for the same capacity.
CoreError FormatConversion::rebuildSizeBound()
{
    complete = false;
    const AmbisonicsFormat capacity = builtFormat.load();
    CoreError error = rebuildRenderer();
    if (error != CoreError::Success)
        return error;
    // rebuildRenderer() has just set the flag, but the rotator and buffers still have the old
    // size.
    complete = false;
    rotator = CreateAmbiRotatorUPtr(error, blockSize, capacity);
    if (error != CoreError::Success)
        return error;
    error = rebuildBuffers(capacity);
    if (error != CoreError::Success)
        return error;
    complete = true;
    return error;
}

// Sets complete on success, so a caller with more to build must clear it again.
CoreError FormatConversion::rebuildRenderer()
{
    complete = false;
    CoreError error = CoreError::UnknownError;
    renderer = CreateAmbiBinauralRendererUptr(error, static_cast<float>(sampleRate), blockSize, builtFormat.load());
    if (error != CoreError::Success)
        return error;
    rendererRate.store(sampleRate);
    complete = true;
    return error;
}

CoreError FormatConversion::rebuildBuffers(AmbisonicsFormat capacity)
{
    const int numChannels = channelsOf(capacity);
    try {
        // All three lists are allocated before any is replaced: if memory runs out, the old
        // buffers and the recorded capacity still belong together.
        auto newConverted = std::make_unique<AudioBufferList>(blockSize, numChannels);
        auto newRotated = std::make_unique<AudioBufferList>(blockSize, numChannels);
        auto newOutput = std::make_unique<AudioBufferList>(blockSize, numChannels);
        converted = std::move(newConverted);
        rotated = std::move(newRotated);
        output = std::move(newOutput);
    } catch (std::bad_alloc const&) {
        return CoreError::OutOfMemory;
    }
    builtFormat.store(capacity);
    builtFrames.store(blockSize);
    return CoreError::Success;
}

AmbiConverter* FormatConversion::inputConverter(AmbisonicsFormat source, AmbisonicsFormat working) const
{
    const int s = indexIn(kSources, source), w = indexIn(kWorking, working);
    // Null stands both for a format outside the tables and for a slot left empty by the capacity.
    return s < 0 || w < 0 ? nullptr : inputConverters[size_t(s)][size_t(w)].get();
}

AmbiConverter* FormatConversion::eightChannelConverter(AmbisonicsFormat working) const
{
    // AmbiX1st gives -1 and an unlisted format -2; both mean no converter.
    const int w = indexIn(kWorking, working) - 1;
    return w < 0 ? nullptr : eightChannelConverters[size_t(w)].get();
}

void FormatConversion::applyParameters(Controls const& controls)
{
    // The lock is taken here and not in updateParameters(), which prepare() and process() call
    // while they already hold it.
    const ProcessUpdateLock::ReconfigurationHold hold(processUpdateLock);
    updateParameters(controls);
}

void FormatConversion::updateParameters(Controls const& controls)
{
    if (rotator != nullptr)
        rotator->setRotation(
            Formats::fieldRotation(controls.yawDegrees, controls.pitchDegrees, controls.rollDegrees, yawOnly.load()));
    // Outside a cross-order conversion the gain is written as 0 dB, whatever the host parameter
    // says.
    if (selectedConverter != nullptr)
        selectedConverter->setCrossOrderGain(applyCrossOrderGain.load() ? static_cast<float>(controls.gainDb) : 0.0f);
}

void FormatConversion::process(float* const* channels, int numChannels, int numSamples, int totalInputs,
                               int totalOutputs, Controls const& controls)
{
    if (numSamples <= 0 || !blockGate.admits(numSamples))
        return;
    const ProcessUpdateLock::AudioHold hold(processUpdateLock);
    // A reconfiguration in progress, an unfinished build or a block longer than the buffers leaves
    // the host's samples untouched.
    if (!hold.isGranted() || !complete || numSamples > builtFrames.load())
        return;

    // Each side is judged by its own channel count.
    const int inputs = std::clamp(totalInputs, 0, numChannels);
    const int outputs = std::clamp(totalOutputs, 0, numChannels);
    // The corrected input serves this block only, whereas a corrected output type is stored back
    // for the getters.
    const int input = Formats::inputSupportedByChannelCount(inputs, inputFormat.load());
    int chosenOutput = outputType.load();
    const int out = Formats::outputSupportedByChannelCount(outputs, chosenOutput);
    if (out != chosenOutput)
        outputType.compare_exchange_strong(chosenOutput, out); // a page choice made meanwhile wins
    if (input < 1 || input > 3)
        return;

    AmbisonicsFormat working = AmbisonicsFormat::None;
    bool crossOrder = false;
    // Binaural and eight-channel output work in third order only for third-order input; hybrid
    // input is brought to AmbiX2nd. Only AmbiX3rd output from a lower input counts as cross-order.
    switch (static_cast<OutputType>(out)) {
    case OutputType::Binaural:
    case OutputType::EightChannel:
        working = input == 3 ? AmbisonicsFormat::AmbiX3rd : AmbisonicsFormat::AmbiX2nd;
        break;
    case OutputType::AmbiX1st: working = AmbisonicsFormat::AmbiX1st; break;
    case OutputType::AmbiX2nd: working = AmbisonicsFormat::AmbiX2nd; break;
    case OutputType::AmbiX3rd:
        working = AmbisonicsFormat::AmbiX3rd;
        crossOrder = input != 3;
        break;
    default: return; // speaker types, none and unknown values pass through
    }
    // The page can pick AmbiX3rd while the buffers were built for second order; such a block
    // passes through.
    if (channelsOf(working) > channelsOf(builtFormat.load()))
        return;
    AmbiConverter* converter = inputConverter(Formats::ambisonicsFormatOfInput(input), working);
    if (converter == nullptr)
        return;
    // render() uses this converter without a test of its own, so it must be known to exist before
    // anything is processed.
    if (out == static_cast<int>(OutputType::EightChannel) && eightChannelConverter(working) == nullptr)
        return;

    // Must come before updateParameters(), which reads the flag to decide between the gain and 0
    // dB.
    applyCrossOrderGain.store(crossOrder);
    const AudioBufferList host(channels, numSamples, Formats::channelsOfInput(input));
    (void)converter->process(host, *converted, numSamples);
    selectedConverter = converter;
    // The angles set here already act on this block's rotation, but the gain comes after the
    // conversion and so first meets the converter's next block.
    updateParameters(controls);
    render(out, working, channels, numChannels, numSamples);
}

void FormatConversion::render(int out, AmbisonicsFormat working, float* const* channels, int numChannels,
                              int numSamples)
{
    // Every channel of the capacity is cleared, so none can carry samples of an earlier block with
    // a larger output.
    for (int c = 0; c < output->numChannels; ++c)
        clearSamples(output->channels[c], numSamples);
    // The host's channels have not been written yet, so a failed rotation leaves the input in
    // them.
    if (rotator->processRotation(*rotated, *converted, numSamples) != 0)
        return;

    const int m = Formats::channelsOfOutput(out);
    switch (static_cast<OutputType>(out)) {
    case OutputType::Binaural:
        // The renderer reads only the block's order: channels above it may
        // hold an older block of a higher order.
        (void)renderer->setAmbisonicsFormat(working);
        (void)renderer->process(*rotated, *output, numSamples);
        break;
    case OutputType::EightChannel: (void)eightChannelConverter(working)->process(*rotated, *output, numSamples); break;
    default:
        // For the ambisonic outputs the rotated field already is the result, and its first m
        // channels are taken.
        for (int c = 0; c < m; ++c)
            copySamples(output->channels[c], rotated->channels[c], numSamples);
        break;
    }

    // The host's buffer still holds the input, so channels beyond the output are silenced:
    // AmbiX1st in a 16-channel buffer fills channels 0 to 3 and clears 4 to 15. With fewer host
    // channels than m, the surplus output is dropped.
    for (int c = 0; c < numChannels; ++c) {
        if (c < m)
            copySamples(channels[c], output->channels[c], numSamples);
        else
            clearSamples(channels[c], numSamples);
    }
}

} // namespace Audio
} // namespace ZEV
