// The bus-layout checks and how each companion plug-in combines them: one
// table of proposed layouts, under AAX and under another wrapper.
#include "framework/companion/BusLayouts.h"
#include "framework/companion/CompanionLayouts.h"
#include "framework/companion/InertProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ZEV;
using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;
using Wrapper = juce::AudioProcessor::WrapperType;

// The layout checks treat AAX apart from the other wrappers; VST3 stands for the others throughout
// these tables.
constexpr Wrapper kAax = juce::AudioProcessor::wrapperType_AAX;
constexpr Wrapper kVst3 = juce::AudioProcessor::wrapperType_VST3;

// A processor that only carries buses and the wrapper type it was made under.
class BusOnlyProcessor : public ZEV::Audio::InertProcessor {
public:
    // Both buses are enabled from the start, so the processor has a current layout that a check
    // can compare a proposal with.
    BusOnlyProcessor(const Set& in, const Set& out)
        : ZEV::Audio::InertProcessor(BusesProperties().withInput("Input", in, true).withOutput("Output", out, true))
    {
    }
    const juce::String getName() const override { return "bus only"; }
};

// Makes the processor as the given wrapper would; resets the wrapper type
// for whatever is constructed next.
std::unique_ptr<BusOnlyProcessor> makeProcessor(Wrapper wrapper, Set in = Set::stereo(), Set out = Set::stereo())
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
    auto processor = std::make_unique<BusOnlyProcessor>(in, out);
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// A layout of main buses; a null set leaves that bus out.
Layout layoutOf(const Set* in, const Set* out)
{
    // Leaving a bus out differs from adding an empty set, which would still count as a bus in the
    // array. JUCE reports no channels and an empty set for a main bus that is absent.
    Layout layout;
    if (in != nullptr)
        layout.inputBuses.add(*in);
    if (out != nullptr)
        layout.outputBuses.add(*out);
    return layout;
}

// Taking the addresses of temporaries works here because they live until the caller's full
// expression ends, and the layout holds copies of the sets by then.
Layout layoutOf(const Set& in, const Set& out) { return layoutOf(&in, &out); }

TEST(BusLayouts, ProcessorsTakeTheWrapperTheyWereMadeUnder)
{
    EXPECT_EQ(makeProcessor(kAax)->wrapperType, kAax);
    EXPECT_EQ(makeProcessor(kVst3)->wrapperType, kVst3);
    // This one is constructed directly, without the helper, so it would come out as VST3 if the
    // helper left its type behind.
    BusOnlyProcessor next(Set::stereo(), Set::stereo());
    EXPECT_EQ(next.wrapperType, juce::AudioProcessor::wrapperType_Undefined) << "the test resets the type";
}

// The check is held as a function so that a row can call any of the helpers, whatever their
// arguments, and runs when the loop reaches it.
struct CheckCase {
    std::string what;
    std::function<bool()> check;
    bool expected;
};

TEST(BusLayouts, ChecksOnTheMainBuses)
{
    const auto aax = makeProcessor(kAax);
    const auto other = makeProcessor(kVst3);
    const Set stereo = Set::stereo();
    const Set mono = Set::mono();
    const Set amb2 = Set::ambisonic(2);
    const Set amb3 = Set::ambisonic(3);
    // These layouts lack one or both main buses, which shows how the count checks treat a missing
    // bus: as one with 0 channels.
    const Layout noInput = layoutOf(nullptr, &stereo);
    const Layout noInputMono = layoutOf(nullptr, &mono);
    const Layout none = layoutOf(nullptr, nullptr);

    // Order n has (n + 1) * (n + 1) channels, so second order has 9 and third has 16. Nine
    // discrete channels match second order by count but not by set, hence refused under AAX and
    // accepted elsewhere. Second order in with third out goes the other way: both sets are known
    // to AAX, but 9 and 16 differ. The lambdas capture the locals above by reference, so the table
    // must not outlive this test.
    const std::vector<CheckCase> cases = {
        // Ambisonic input and output: exact sets under AAX, counts elsewhere.
        { "AAX 2nd order in, 3rd order out", [&] { return isDefaultAmbisonicIOChannelSetSupported(layoutOf(amb2, amb3), *aax); }, true },
        { "AAX 3rd order in and out", [&] { return isDefaultAmbisonicIOChannelSetSupported(layoutOf(amb3, amb3), *aax); }, true },
        { "AAX nine discrete channels", [&] { return isDefaultAmbisonicIOChannelSetSupported(layoutOf(Set::discreteChannels(9), Set::discreteChannels(9)), *aax); }, false },
        { "AAX 2nd order in, stereo out", [&] { return isDefaultAmbisonicIOChannelSetSupported(layoutOf(amb2, stereo), *aax); }, false },
        { "other 9 in, 16 out", [&] { return isDefaultAmbisonicIOChannelSetSupported(layoutOf(amb2, amb3), *other); }, false },
        { "other 9 in, 9 out", [&] { return isDefaultAmbisonicIOChannelSetSupported(layoutOf(amb2, amb2), *other); }, true },
        { "other 16 in, 16 out", [&] { return isDefaultAmbisonicIOChannelSetSupported(layoutOf(amb3, amb3), *other); }, true },
        { "other nine discrete in and out", [&] { return isDefaultAmbisonicIOChannelSetSupported(layoutOf(Set::discreteChannels(9), Set::discreteChannels(9)), *other); }, true },
        { "other 16 in, 2 out", [&] { return isDefaultAmbisonicIOChannelSetSupported(layoutOf(amb3, stereo), *other); }, false },
        // Exact channel counts.
        { "16 in, 2 out equal 16", [&] { return busEqualsChannelCount(layoutOf(amb3, stereo), 16); }, false },
        { "16 in, 16 out equal 16", [&] { return busEqualsChannelCount(layoutOf(amb3, amb3), 16); }, true },
        { "no input bus equals 2", [&] { return busEqualsChannelCount(noInput, 2); }, false },
        { "no buses equal 0", [&] { return busEqualsChannelCount(none, 0); }, true },
        // Minimum channel counts: the output is asked only after the input passed.
        { "no input bus, min 0 in, 2 out, stereo out", [&] { return busHasMinimumChannelCount(noInput, 0, 2); }, true },
        { "no input bus, min 0 in, 2 out, mono out", [&] { return busHasMinimumChannelCount(noInputMono, 0, 2); }, false },
        { "no input bus, min 1 in", [&] { return busHasMinimumChannelCount(noInput, 1, 0); }, false },
        { "16 in, 2 out, min 9 and 2", [&] { return busHasMinimumChannelCount(layoutOf(amb3, stereo), 9, 2); }, true },
        // The eight-channel hybrid format.
        { "HHOA AAX 7.1", [&] { return isHHOAChannelSetSupported(Set::create7point1(), kAax); }, true },
        { "HHOA AAX eight discrete", [&] { return isHHOAChannelSetSupported(Set::discreteChannels(8), kAax); }, false },
        { "HHOA AAX 2nd order", [&] { return isHHOAChannelSetSupported(amb2, kAax); }, false },
        { "HHOA other eight discrete", [&] { return isHHOAChannelSetSupported(Set::discreteChannels(8), kVst3); }, true },
        { "HHOA other 7.1", [&] { return isHHOAChannelSetSupported(Set::create7point1(), kVst3); }, true },
        { "HHOA other ten discrete", [&] { return isHHOAChannelSetSupported(Set::discreteChannels(10), kVst3); }, true },
        { "HHOA other seven discrete", [&] { return isHHOAChannelSetSupported(Set::discreteChannels(7), kVst3); }, false },
        { "HHOA other 7.0", [&] { return isHHOAChannelSetSupported(Set::create7point0(), kVst3); }, false },
        // The accepted-sets helper itself.
        { "empty input list accepts nothing", [&] { return busSupportsChannelSets(layoutOf(stereo, stereo), {}, { stereo }); }, false },
        { "no input bus matches the empty set", [&] { return busSupportsChannelSets(noInput, { Set() }, { stereo }); }, true },
    };
    // A failed row does not stop the loop, so one run reports all the rows that disagree, by their
    // description.
    for (const auto& c : cases)
        EXPECT_EQ(c.check(), c.expected) << c.what;
}

// Unlike the checks above, the rules share one signature, so a row can be plain data and the loop
// makes the call. The wrapper is kept per row because a processor has its type fixed when it is
// constructed.
struct RuleCase {
    std::string plugin;
    Wrapper wrapper;
    Set in, out;
    bool expected;
};

TEST(CompanionLayouts, EachPluginCombinesTheChecks)
{
    const Set stereo = Set::stereo();
    const Set amb2 = Set::ambisonic(2);
    const Set amb3 = Set::ambisonic(3);
    const Set sevenOne = Set::create7point1();
    using Rule = bool (*)(const Layout&, const juce::AudioProcessor&);
    // A rule gets the proposed layout and the processor, and learns the wrapper type through the
    // processor. That is why the same pair of sets can give different answers in the table below.
    const std::map<std::string, Rule> rules = {
        { "Mixlume", &isMixLoudnessLayoutSupported },
        { "Formshift", &isConverterLayoutSupported },
        { "Helmix", &isControlLayoutSupported },
        { "Duolume", &isStereoLoudnessLayoutSupported },
    };
    // The same sets can fare differently by plug-in and wrapper. Helmix takes second order into
    // stereo under AAX but refuses it under VST3, and does the reverse for second order in and
    // out. Formshift under AAX wants 7.1 itself, not eight discrete channels, while under VST3
    // eight discrete channels pass and seven do not. Duolume refuses 5.1 under AAX, yet accepts
    // quadraphonic in and out under VST3.
    const std::vector<RuleCase> cases = {
        { "Mixlume", kAax, amb2, amb3, true },
        { "Mixlume", kAax, Set::discreteChannels(9), Set::discreteChannels(9), false },
        { "Mixlume", kVst3, amb3, amb3, true },
        { "Mixlume", kVst3, amb2, amb3, false },
        { "Formshift", kAax, sevenOne, amb2, true },
        { "Formshift", kAax, Set::discreteChannels(8), amb2, false },
        { "Formshift", kAax, amb3, amb2, true },
        { "Formshift", kVst3, Set::discreteChannels(8), stereo, true },
        { "Formshift", kVst3, Set::discreteChannels(7), stereo, false },
        { "Helmix", kAax, amb2, stereo, true },
        { "Helmix", kAax, amb3, stereo, true },
        { "Helmix", kAax, amb2, amb2, false },
        { "Helmix", kVst3, amb2, amb2, true },
        { "Helmix", kVst3, amb2, stereo, false },
        { "Duolume", kAax, stereo, stereo, true },
        { "Duolume", kAax, Set::create5point1(), Set::create5point1(), false },
        { "Duolume", kVst3, stereo, stereo, true },
        { "Duolume", kVst3, Set::quadraphonic(), Set::quadraphonic(), true },
        { "Duolume", kVst3, Set::mono(), stereo, false },
    };
    for (const auto& c : cases) {
        // Duolume compares with its current (stereo) buses.
        const auto processor = makeProcessor(c.wrapper);
        // The layout is proposed to the rule and not applied, so the processor keeps its stereo
        // buses during the call. The lookup with at throws on a plug-in name that is missing from
        // the map, so a misspelt row cannot pass unnoticed.
        EXPECT_EQ(rules.at(c.plugin)(layoutOf(c.in, c.out), *processor), c.expected)
            << c.plugin << (c.wrapper == kAax ? " AAX " : " other ") << c.in.getDescription() << " -> "
            << c.out.getDescription();
    }
}

} // namespace
