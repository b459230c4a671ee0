// One bad sample from the host (NaN, +Inf, -Inf, or a value far beyond any
// signal; at the first, a middle or the last frame of a block) never comes
// out of Pannora, Helmix or Formshift: every output sample stays finite, and
// once the sample has left the plug-in's delay lines the output is what a
// fresh instance makes of the clean signal (the bad sample taken as 0).
// Filters after the plug-in in the host would otherwise lock on it.
//
// Each case renders one timeline twice, in two instances one after the
// other (a process holds one Helmix): the clean signal, then the same with
// the bad samples. 12 cases, about 20 s in all.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace HostingTest;

namespace {

constexpr int kChannels = 16;
constexpr int kLeadBlocks = 48; // clean blocks first: glides and fades settle in both instances
constexpr int kComparedBlocks = 3; // after each bad sample's delay, before the next one

// Pannora's host indices for source s (0-based), from the published layout.
int sourceIndex(int s, int p) { return s == 0 ? p : 20 + 13 * (s - 1) + p; }
int toggleRoom(int s) { return sourceIndex(s, 8); }
int toggleDoppler(int s) { return sourceIndex(s, 9); }
int directionalToggle(int s) { return 98 + 5 * s; }
constexpr int kSevenPointZero = 8; // the saved state's input type for 7.0
constexpr int kBinauralOutput = 1; // Formshift's saved output type

struct Setting {
    int index;
    float value;
};

struct Case {
    const char* name;
    const Bundle& (*bundle)();
    std::vector<Setting> parameters;
    std::vector<std::pair<const char*, int>> ownState; // attributes of the plug-in's saved state
    int signalChannels; // inputs that carry the noise
    int badChannel;
    int delayBlocks; // blocks after the bad one whose output may still differ
    bool binaural;   // else ambiX out of Pannora's sources
    bool roomFromHelmix = false; // a Helmix in the process keeps the global room
};

std::vector<Setting> allSources(int (*index)(int), int count)
{
    std::vector<Setting> settings;
    for (int s = 0; s < count; ++s)
        settings.push_back({ index(s), 1.0f });
    return settings;
}

std::vector<Setting> concatenated(std::vector<Setting> a, const std::vector<Setting>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        { "Pannora", &pannora, {}, {}, 1, 0, 1, false },
        { "PannoraDirectivity", &pannora, { { directionalToggle(0), 1.0f } }, {}, 1, 0, 1, false },
        { "PannoraDoppler", &pannora, { { toggleDoppler(0), 1.0f } }, {}, 1, 0, 2, false },
        { "PannoraSevenPointZeroRoomDoppler", &pannora,
          concatenated(allSources(toggleRoom, 7), allSources(toggleDoppler, 7)), { { "InputType", kSevenPointZero } }, 7, 6,
          16, false, true },
        { "HelmixBinaural", &helmix, {}, {}, kChannels, 0, 2, true },
        { "FormshiftBinaural", &formshift, {}, { { "SPEAKER_LAYOUT", kBinauralOutput } }, kChannels, 0, 2, true },
    };
    return all;
}

// ---- The plug-in's own saved state, inside the host's wrapping ------------

std::string hostStateText(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation(block);
    return block.toString().toStdString();
}

// Where the LV2 host's saved state keeps the plug-in's (base64, in quotes).
std::pair<size_t, size_t> lv2OwnStateSpan(const std::string& state)
{
    const auto property = state.find("StateString");
    if (property == std::string::npos)
        return { std::string::npos, std::string::npos };
    const auto begin = state.find('"', property) + 1;
    return { begin, state.find('"', begin) };
}

// Sets attributes of the plug-in's own state element, as a restored project does.
::testing::AssertionResult setOwnState(Format format, juce::AudioPluginInstance& instance,
                                       const std::vector<std::pair<const char*, int>>& attributes)
{
    if (attributes.empty())
        return ::testing::AssertionSuccess();
    juce::MemoryBlock hostBlock;
    instance.getStateInformation(hostBlock);
    std::unique_ptr<juce::XmlElement> vst3;
    std::string lv2;
    std::pair<size_t, size_t> lv2Span;
    juce::MemoryBlock own;
    if (format == Format::Vst3) {
        vst3 = juce::AudioProcessor::getXmlFromBinary(hostBlock.getData(), static_cast<int>(hostBlock.getSize()));
        if (vst3 == nullptr || vst3->getChildByName("IComponent") == nullptr)
            return ::testing::AssertionFailure() << "no plug-in state in the VST3 host's state";
        own.fromBase64Encoding(vst3->getChildByName("IComponent")->getAllSubText());
    } else {
        lv2 = hostStateText(instance);
        lv2Span = lv2OwnStateSpan(lv2);
        if (lv2Span.second == std::string::npos)
            return ::testing::AssertionFailure() << "no plug-in state in the LV2 host's state";
        own.fromBase64Encoding(lv2.substr(lv2Span.first, lv2Span.second - lv2Span.first));
    }
    auto xml = juce::AudioProcessor::getXmlFromBinary(own.getData(), static_cast<int>(own.getSize()));
    if (xml == nullptr)
        return ::testing::AssertionFailure() << "the plug-in's state is no XML";
    for (const auto& [name, value] : attributes)
        xml->setAttribute(name, value);
    own.reset();
    juce::AudioProcessor::copyXmlToBinary(*xml, own);
    const juce::String base64 = own.toBase64Encoding();
    juce::MemoryBlock restored;
    if (format == Format::Vst3) {
        auto* component = vst3->getChildByName("IComponent");
        component->deleteAllTextElements();
        component->addTextElement(base64);
        juce::AudioProcessor::copyXmlToBinary(*vst3, restored);
    } else {
        lv2.replace(lv2Span.first, lv2Span.second - lv2Span.first, base64.toStdString());
        restored.append(lv2.data(), lv2.size());
    }
    instance.setStateInformation(restored.getData(), static_cast<int>(restored.getSize()));
    return ::testing::AssertionSuccess();
}

// ---- Signals ----------------------------------------------------------------

struct BadSample {
    const char* name;
    float value;
    int frame;
};

std::vector<BadSample> badSamples()
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<const char*, float> kinds[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN() },
        { "+Inf", inf },
        { "-Inf", -inf },
        { "-FLT_MAX", -std::numeric_limits<float>::max() },
    };
    std::vector<BadSample> all;
    for (const auto& [name, value] : kinds)
        for (int frame : { 0, kBlockSize / 2 - 1, kBlockSize - 1 })
            all.push_back({ name, value, frame });
    return all;
}

struct Timeline {
    std::vector<juce::AudioBuffer<float>> blocks;
    std::vector<int> badBlocks; // where badSamples() go, in order
};

Timeline makeTimeline(const Case& c)
{
    Timeline t;
    juce::Random random(20261218);
    const int events = static_cast<int>(badSamples().size());
    const int total = kLeadBlocks + events * (c.delayBlocks + 1 + kComparedBlocks);
    for (int b = 0; b < total; ++b) {
        juce::AudioBuffer<float> block(kChannels, kBlockSize);
        block.clear();
        for (int ch = 0; ch < c.signalChannels; ++ch)
            for (int i = 0; i < kBlockSize; ++i)
                block.setSample(ch, i, 0.2f * (random.nextFloat() * 2.0f - 1.0f));
        t.blocks.push_back(std::move(block));
    }
    for (int e = 0; e < events; ++e)
        t.badBlocks.push_back(kLeadBlocks + e * (c.delayBlocks + 1 + kComparedBlocks));
    return t;
}

double energy(const juce::AudioBuffer<float>& buffer, int firstChannel, int endChannel)
{
    double sum = 0.0;
    for (int ch = firstChannel; ch < endChannel; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += double(buffer.getSample(ch, i)) * double(buffer.getSample(ch, i));
    return sum;
}

// Whether the plug-in renders as the case means, not passing its input
// through: noise on the bad sample's input comes out as a binaural pair
// (and nothing else), or as ambiX with more than W.
bool renders(const Case& c, juce::AudioPluginInstance& instance, juce::Random& random)
{
    juce::AudioBuffer<float> buffer(kChannels, kBlockSize);
    juce::MidiBuffer midi;
    bool result = true;
    for (int block = 0; block < 4; ++block) {
        buffer.clear();
        for (int i = 0; i < kBlockSize; ++i)
            buffer.setSample(c.badChannel, i, 0.2f * (random.nextFloat() * 2.0f - 1.0f));
        instance.processBlock(buffer, midi);
        const double pair = energy(buffer, 0, 2);
        const double rest = energy(buffer, 2, kChannels);
        result = c.binaural ? pair > 1e-3 && rest == 0.0 : energy(buffer, 1, kChannels) > 1e-3;
    }
    return result;
}

// A prepared instance set up as the case says, rendering in that mode; null
// (with the test failed) otherwise.
std::unique_ptr<juce::AudioPluginInstance> prepare(Host& host, const Case& c, Format format)
{
    auto instance = host.load(c.bundle(), format);
    if (instance == nullptr)
        return nullptr;
    instance->prepareToPlay(kSampleRate, kBlockSize);
    EXPECT_TRUE(setOwnState(format, *instance, c.ownState));
    for (const Setting& s : c.parameters) {
        auto* parameter = parameterAt(format, *instance, s.index);
        EXPECT_NE(parameter, nullptr) << "no parameter " << s.index;
        if (parameter == nullptr)
            return nullptr;
        parameter->setValue(s.value);
    }
    // The host hands values over with later blocks (VST3 through its
    // dispatcher, LV2 in the next run), and the page link echoes the state.
    int blocks = 0;
    EXPECT_TRUE(renderUntil(*instance, [&] { return ++blocks > 20; }));
    juce::Random random(7);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!renders(c, *instance, random)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the plug-in did not take up the case's settings within 10 s";
            return nullptr;
        }
        pumpMessages(5);
    }
    for (const Setting& s : c.parameters)
        EXPECT_EQ(parameterAt(format, *instance, s.index)->getValue(), s.value) << "parameter " << s.index;
    return instance;
}

// The timeline through a fresh instance, with or without the bad samples;
// the instance is handed back, released.
std::vector<juce::AudioBuffer<float>> render(Host& host, const Case& c, Format format, const Timeline& timeline,
                                             bool withBadSamples, std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    instance = prepare(host, c, format);
    if (instance == nullptr)
        return {};
    const auto bad = badSamples();
    std::vector<juce::AudioBuffer<float>> out;
    juce::MidiBuffer midi;
    for (size_t b = 0; b < timeline.blocks.size(); ++b) {
        juce::AudioBuffer<float> buffer(timeline.blocks[b]);
        for (size_t e = 0; e < bad.size(); ++e)
            if (static_cast<int>(b) == timeline.badBlocks[e])
                buffer.setSample(c.badChannel, bad[e].frame, withBadSamples ? bad[e].value : 0.0f);
        instance->processBlock(buffer, midi);
        out.push_back(std::move(buffer));
    }
    instance->releaseResources();
    return out;
}

int nonFinite(const juce::AudioBuffer<float>& buffer)
{
    int count = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::isfinite(buffer.getSample(ch, i)) ? 0 : 1;
    return count;
}

// The largest difference over the block, beyond a tolerance of 1e-5 plus
// 1e-4 of the reference sample; 0 when within it everywhere.
float excess(const juce::AudioBuffer<float>& hit, const juce::AudioBuffer<float>& clean)
{
    float worst = 0.0f;
    for (int ch = 0; ch < clean.getNumChannels(); ++ch)
        for (int i = 0; i < clean.getNumSamples(); ++i) {
            const float a = hit.getSample(ch, i), b = clean.getSample(ch, i);
            const float d = std::fabs(a - b) - (1e-5f + 1e-4f * std::fabs(b));
            worst = std::isnan(d) ? INFINITY : std::max(worst, d);
        }
    return worst;
}

using Param = std::tuple<int, Format>;

} // namespace

class NonFiniteInput : public testing::TestWithParam<Param> {};

TEST_P(NonFiniteInput, NeverLeavesThePlugInAndIsForgotten)
{
    const Case& c = cases()[static_cast<size_t>(std::get<0>(GetParam()))];
    const Format format = std::get<1>(GetParam());
    const Timeline timeline = makeTimeline(c);
    Host host;
    std::unique_ptr<juce::AudioPluginInstance> room, first, second;
    if (c.roomFromHelmix) {
        room = host.load(helmix(), format);
        ASSERT_NE(room, nullptr);
        room->prepareToPlay(kSampleRate, kBlockSize);
    }
    const auto clean = render(host, c, format, timeline, false, first);
    ASSERT_EQ(clean.size(), timeline.blocks.size());
    // A process holds one Helmix. The others' first instance stays: an LV2
    // Pannora bundle unloaded and loaded again while its OSC browse thread
    // still runs can bring the process down.
    if (c.bundle == &helmix)
        first.reset();
    const auto hit = render(host, c, format, timeline, true, second);
    ASSERT_EQ(hit.size(), timeline.blocks.size());

    const auto bad = badSamples();
    for (size_t e = 0; e < bad.size(); ++e) {
        SCOPED_TRACE(testing::Message() << bad[e].name << " at frame " << bad[e].frame);
        const int first = timeline.badBlocks[e];
        const int end = first + c.delayBlocks + 1 + kComparedBlocks;
        std::ostringstream nonFiniteBlocks;
        int total = 0;
        for (int b = first; b < end; ++b) {
            const int count = nonFinite(hit[size_t(b)]);
            if (count > 0)
                nonFiniteBlocks << " block +" << (b - first) << ": " << count;
            total += count;
        }
        EXPECT_EQ(total, 0) << "non-finite output samples:" << nonFiniteBlocks.str();
        ASSERT_EQ(nonFinite(clean[size_t(first)]), 0) << "the clean signal came out non-finite";
        for (int b = first + c.delayBlocks + 1; b < end; ++b)
            EXPECT_EQ(excess(hit[size_t(b)], clean[size_t(b)]), 0.0f)
                << "block +" << (b - first) << " differs from the clean signal's";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NonFiniteInput,
                         testing::Combine(testing::Range(0, static_cast<int>(cases().size())),
                                          testing::Values(Format::Vst3, Format::Lv2)),
                         [](const testing::TestParamInfo<Param>& info) {
                             return std::string(cases()[static_cast<size_t>(std::get<0>(info.param))].name) + "_"
                                 + formatName(std::get<1>(info.param));
                         });
