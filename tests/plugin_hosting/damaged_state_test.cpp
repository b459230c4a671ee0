// A damaged or hostile project never crashes the host: whatever bytes reach
// a plug-in's state restore (random, truncated, bit-flipped, nested 100,000
// deep, huge), through the VST3 and the LV2 wrapper, the plug-in goes on
// processing audio with its defaults or the state it had. Duolume has no
// parameters to compare: it must still pass its stem through unchanged and
// hand it to Mixlume's metering. (A prepared LV2 Helmix or Duolume is the
// placeholder, see companions_test.cpp; it reads its state through the same
// guard.)
#include "MixlumeStem.h"
#include "SuiteBundles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace HostingTest;

namespace {

using Bytes = std::string;

// The text of an LV2 state names the plug-in's own state (base64) after
// this property.
constexpr const char* kLv2StateProperty = "StateString";

// Where the base64 text of the plug-in's own state sits in the LV2 host's
// saved state: [begin, end) inside its quotes.
std::pair<size_t, size_t> lv2StateText(const Bytes& hostState)
{
    const auto property = hostState.find(kLv2StateProperty);
    if (property == Bytes::npos)
        return { Bytes::npos, Bytes::npos };
    const auto begin = hostState.find('"', property) + 1;
    return { begin, hostState.find('"', begin) };
}

Bytes hostState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation(block);
    return Bytes(static_cast<const char*>(block.getData()), block.getSize());
}

// The bytes the plug-in itself wrote, out of the host's wrapping of them.
Bytes pluginState(Format format, juce::AudioPluginInstance& instance)
{
    const auto host = hostState(instance);
    juce::MemoryBlock bytes;
    if (format == Format::Vst3) {
        const auto xml = juce::AudioProcessor::getXmlFromBinary(host.data(), static_cast<int>(host.size()));
        if (xml == nullptr || xml->getChildByName("IComponent") == nullptr)
            return {};
        bytes.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText());
    } else {
        const auto [begin, end] = lv2StateText(host);
        if (begin == Bytes::npos || end == Bytes::npos)
            return {};
        bytes.fromBase64Encoding(host.substr(begin, end - begin));
    }
    return Bytes(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

// Hands this text to the LV2 wrapper as the plug-in's stored state.
void restoreLv2Text(juce::AudioPluginInstance& instance, const Bytes& text)
{
    auto host = hostState(instance);
    const auto [begin, end] = lv2StateText(host);
    ASSERT_NE(end, Bytes::npos) << "no plug-in state in the LV2 host's state";
    host.replace(begin, end - begin, text);
    instance.setStateInformation(host.data(), static_cast<int>(host.size()));
}

// Hands these bytes to the plug-in's state restore, wrapped as the host
// wraps a plug-in's state.
void restorePluginState(Format format, juce::AudioPluginInstance& instance, const Bytes& bytes)
{
    const auto base64 = juce::MemoryBlock(bytes.data(), bytes.size()).toBase64Encoding().toStdString();
    if (format == Format::Lv2)
        return restoreLv2Text(instance, base64);
    juce::XmlElement xml("VST3PluginState");
    xml.createNewChildElement("IComponent")->addTextElement(base64);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    instance.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// State text as the plug-ins write it: magic number, length, XML, a zero.
Bytes xmlState(const Bytes& text)
{
    Bytes bytes(8, '\0');
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian(juce::uint32(0x21324356)),
                                     juce::ByteOrder::swapIfBigEndian(juce::uint32(text.size() + 1)) };
    std::memcpy(bytes.data(), header, sizeof(header));
    return bytes + text + '\0';
}

Bytes randomBytes(const Bytes&)
{
    std::mt19937 random(20261217);
    Bytes bytes(4096, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

Bytes truncated(const Bytes& good) { return good.substr(0, good.size() / 2); }

// The top bits of the lengths a state carries: the XML's, and where a VST3
// state keeps the wrapper's own block at its end, that block's.
Bytes bitFlipped(const Bytes& good)
{
    Bytes bytes = good;
    bytes[7] = static_cast<char>(bytes[7] ^ 0x80);
    static const Bytes wrapperMark = "JUCEPrivateData";
    if (bytes.size() > wrapperMark.size() + 16
        && bytes.compare(bytes.size() - wrapperMark.size(), wrapperMark.size(), wrapperMark) == 0)
        bytes[bytes.size() - wrapperMark.size() - 2] ^= 0x40;
    return bytes;
}

Bytes deeplyNested(const Bytes&)
{
    constexpr int kDepth = 100000;
    Bytes text;
    text.reserve(kDepth * 7);
    for (int i = 0; i < kDepth; ++i)
        text += "<a>";
    for (int i = 0; i < kDepth; ++i)
        text += "</a>";
    return xmlState(text);
}

// A well-formed state of 16 MB: one attribute holds nearly all of it.
Bytes huge(const Bytes& good)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(good.data(), static_cast<int>(good.size()));
    const juce::String tag = xml != nullptr ? xml->getTagName() : juce::String("state");
    return xmlState("<" + tag.toStdString() + " padding=\"" + Bytes(16 << 20, 'x') + "\"/>");
}

struct Damage {
    const char* name;
    Bytes (*make)(const Bytes& good);
};

const Damage kDamages[] = { { "random", randomBytes },  { "truncated", truncated }, { "bit-flipped", bitFlipped },
                            { "100,000-deep nesting", deeplyNested }, { "huge", huge } };

std::vector<float> values(juce::AudioPluginInstance& instance)
{
    std::vector<float> result;
    for (auto* parameter : pluginParameters(instance))
        result.push_back(parameter->getValue());
    return result;
}

bool near(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= 1e-5f))
            return false;
    return true;
}

// Renders blocks of a tone until done() holds or the time is up; every
// output sample must be finite.
bool processUntil(juce::AudioPluginInstance& instance, const std::function<bool()>& done, int timeoutMs = 5000)
{
    const int channels = std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, kBlockSize);
    juce::MidiBuffer midi;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    for (int block = 0;; ++block) {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                buffer.setSample(c, i, 0.25f * std::sin(0.0575f * static_cast<float>(block * kBlockSize + i)));
        instance.processBlock(buffer, midi);
        for (int c = 0; c < instance.getTotalNumOutputChannels(); ++c)
            for (int i = 0; i < kBlockSize; ++i)
                if (!std::isfinite(buffer.getSample(c, i))) {
                    ADD_FAILURE() << "output channel " << c << " sample " << i << " is " << buffer.getSample(c, i);
                    return false;
                }
        pumpMessages(2);
        if (block >= 3 && done())
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
    }
}

// What Duolume does: a 1 kHz tone at -23 dBFS in both channels passes
// unchanged for a second, and Mixlume's metering of a silent mix reads it at
// -23 LUFS (EBU Tech 3341, case 1). The momentary loudness spans the last
// 400 ms, so only blocks processed here count.
testing::AssertionResult handsItsStemToMixlume(juce::AudioPluginInstance& duolume, MixlumeStemMeter& mixlume)
{
    if (const auto passed = passToneThroughDuolume(duolume, mixlume, int(kSampleRate / kBlockSize)); !passed)
        return passed;
    const float loudness = mixlume.metering.getMomentaryLoudness();
    if (!(std::abs(loudness + 23.0f) <= 0.1f))
        return testing::AssertionFailure() << "Mixlume's metering reads " << loudness << " LUFS";
    return testing::AssertionSuccess();
}

class DamagedState : public testing::TestWithParam<std::tuple<const Bundle*, Format>> {};

} // namespace

TEST_P(DamagedState, LeavesThePluginProcessingWithDefaultsOrThePreviousState)
{
    const auto& [bundle, format] = GetParam();
    // Mixlume's side is there before Duolume is prepared, as in a session
    // with Mixlume on the mix.
    const auto mixlume = bundle == &duolume() ? std::make_unique<MixlumeStemMeter>() : nullptr;
    Host host;
    auto instance = host.load(*bundle, format);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(kSampleRate, kBlockSize);
    ASSERT_TRUE(processUntil(*instance, [] { return true; }));
    if (mixlume != nullptr) {
        ASSERT_TRUE(handsItsStemToMixlume(*instance, *mixlume)) << "before any damage";
    }
    const auto defaults = values(*instance);

    // A good state that differs from the defaults (where there are
    // parameters: Duolume has none).
    if (!defaults.empty()) {
        auto* changed = pluginParameters(*instance).front();
        changed->setValue(changed->getValue() < 0.5f ? 0.8f : 0.2f);
        ASSERT_TRUE(processUntil(*instance, [] { return true; }));
    }
    const auto good = pluginState(format, *instance);
    ASSERT_FALSE(good.empty());
    const auto goodValues = values(*instance);

    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        restorePluginState(format, *instance, good);
        restorePluginState(format, *instance, damage.make(good));
        const bool settled = processUntil(*instance, [&] {
            const auto now = values(*instance);
            return near(now, goodValues) || near(now, defaults);
        });
        EXPECT_TRUE(settled) << "the parameters are neither the previous state's nor the defaults";
        if (mixlume != nullptr) {
            EXPECT_TRUE(handsItsStemToMixlume(*instance, *mixlume));
        }
    }
    if (format == Format::Lv2) {
        // The wrapper's text is a byte count, a dot and the bytes in base64.
        SCOPED_TRACE("LV2 state text with a negative byte count");
        restorePluginState(format, *instance, good);
        restoreLv2Text(*instance, "-8.ABCDEFGH");
        EXPECT_TRUE(processUntil(*instance, [&] { return near(values(*instance), goodValues); }));
        if (mixlume != nullptr) {
            EXPECT_TRUE(handsItsStemToMixlume(*instance, *mixlume));
        }
    }
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Bundles, DamagedState,
                         testing::Combine(testing::ValuesIn(suiteBundles()), testing::Values(Format::Vst3, Format::Lv2)),
                         [](const testing::TestParamInfo<std::tuple<const Bundle*, Format>>& info) {
                             return std::string(std::get<0>(info.param)->name) + formatName(std::get<1>(info.param));
                         });
