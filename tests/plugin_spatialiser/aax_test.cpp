// What differs when Pro Tools' wrapper makes the processor: the bus layouts
// it accepts, the plug-in ids of its bus configurations and the input type
// its first prepare derives from an ambisonic input bus. No AAX SDK here:
// the wrapper type is set the way the wrapper sets it.
#include "TestHost.h"

#include <string>

using Set = juce::AudioChannelSet;
using ZEV::Audio::ZEVSpatialiser;

namespace {

// Sets the wrapper type for processors made on this thread, and resets it.
class AsWrapper {
public:
    explicit AsWrapper(juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(type);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    }
    ~AsWrapper()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }
};

std::unique_ptr<ZEVSpatialiser> make(juce::AudioProcessor::WrapperType type)
{
    AsWrapper wrapper(type);
    return std::make_unique<ZEVSpatialiser>();
}

juce::AudioProcessor::BusesLayout layoutOf(const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}

juce::int32 codeOf(const std::string& text)
{
    juce::int32 code = 0;
    for (char c : text)
        code = static_cast<juce::int32>((static_cast<juce::uint32>(code) << 8) | static_cast<unsigned char>(c));
    return code;
}

} // namespace

TEST(AaxWrapper, BusRulesIdsAndFirstPrepare)
{
    auto aax = make(juce::AudioProcessor::wrapperType_AAX);
    auto vst3 = make(juce::AudioProcessor::wrapperType_VST3);
    ASSERT_EQ(aax->wrapperType, juce::AudioProcessor::wrapperType_AAX);
    ASSERT_EQ(vst3->wrapperType, juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ(juce::PluginHostType::getPluginLoadedAs(), juce::AudioProcessor::wrapperType_Undefined);

    struct Case {
        Set in, out;
        bool aaxAccepts, othersAccept;
        const char* id;          // AAX id with an ambisonic(2) output; null: JUCE's default
        const char* audioSuiteId;
        int firstPrepareType;    // under AAX; -1: left alone
    };
    const Case cases[] = {
        { Set::mono(), Set::ambisonic(2), true, true, "jcaa", "jyaa", -1 },
        { Set::stereo(), Set::ambisonic(2), true, true, "jcab", "jyab", -1 },
        { Set::quadraphonic(), Set::ambisonic(2), true, true, "jcac", "jyac", -1 },
        { Set::ambisonic(1), Set::ambisonic(2), true, true, "jcad", "jyad", ZEV::BFormatAmbiX1st },
        { Set::create5point0(), Set::ambisonic(2), true, true, "jcae", "jyae", -1 },
        { Set::create6point0(), Set::ambisonic(2), true, true, "jcaf", "jyaf", -1 },
        { Set::create7point0(), Set::ambisonic(2), true, true, "jcag", "jyag", -1 },
        { Set::ambisonic(2), Set::ambisonic(2), true, true, "jcah", "jyah", ZEV::BFormatAmbiX2nd },
        { Set::ambisonic(3), Set::ambisonic(3), true, true, nullptr, nullptr, ZEV::BFormatAmbiX3rd },
        { Set::createLCRS(), Set::ambisonic(3), true, true, nullptr, nullptr, -1 },
        { Set::create5point1(), Set::ambisonic(2), true, true, nullptr, nullptr, -1 },
        { Set::create6point1(), Set::ambisonic(3), true, true, nullptr, nullptr, -1 },
        // Sets outside the AAX list: elsewhere only the channel counts count.
        { Set::create7point1(), Set::ambisonic(2), false, true, nullptr, nullptr, -1 },
        { Set::discreteChannels(2), Set::ambisonic(2), false, true, nullptr, nullptr, -1 },
        { Set::mono(), Set::discreteChannels(9), false, true, nullptr, nullptr, -1 },
        { Set::mono(), Set::discreteChannels(16), false, true, nullptr, nullptr, -1 },
        { Set::mono(), Set::ambisonic(1), false, false, nullptr, nullptr, -1 },
        { Set::mono(), Set::stereo(), false, false, nullptr, nullptr, -1 },
        { Set::disabled(), Set::ambisonic(2), false, false, nullptr, nullptr, -1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ(aax->checkBusesLayoutSupported(layoutOf(c.in, c.out)), c.aaxAccepts);
        EXPECT_EQ(vst3->checkBusesLayoutSupported(layoutOf(c.in, c.out)), c.othersAccept);

        for (bool audioSuite : { false, true }) {
            auto const id = aax->getAAXPluginIDForMainBusConfig(c.in, c.out, audioSuite);
            auto const expected = c.id != nullptr
                ? codeOf(audioSuite ? c.audioSuiteId : c.id)
                : aax->juce::AudioProcessor::getAAXPluginIDForMainBusConfig(c.in, c.out, audioSuite);
            EXPECT_EQ(id, expected) << (audioSuite ? "AudioSuite" : "AAX");
        }
        // Only a second-order output has ids of its own.
        if (c.id != nullptr) {
            EXPECT_EQ(aax->getAAXPluginIDForMainBusConfig(c.in, Set::ambisonic(3), false),
                      aax->juce::AudioProcessor::getAAXPluginIDForMainBusConfig(c.in, Set::ambisonic(3), false));
        }

        if (!c.aaxAccepts)
            continue;
        // The first prepare reads the input bus; a later one leaves the type.
        for (auto type : { juce::AudioProcessor::wrapperType_AAX, juce::AudioProcessor::wrapperType_VST3 }) {
            auto processor = make(type);
            processor->setInputType(ZEV::Stereo);
            ASSERT_TRUE(processor->setBusesLayout(layoutOf(c.in, c.out)));
            processor->prepareToPlay(48000.0, 256);
            int const expected = type == juce::AudioProcessor::wrapperType_AAX && c.firstPrepareType >= 0
                ? c.firstPrepareType
                : ZEV::Stereo;
            EXPECT_EQ(processor->getInputType(), expected) << (type == juce::AudioProcessor::wrapperType_AAX ? "AAX" : "VST3");
            processor->setInputType(ZEV::Stereo);
            processor->prepareToPlay(44100.0, 256);
            EXPECT_EQ(processor->getInputType(), ZEV::Stereo);
        }
    }
    EXPECT_EQ(make(juce::AudioProcessor::wrapperType_Undefined)->wrapperType,
              juce::AudioProcessor::wrapperType_Undefined);
}
