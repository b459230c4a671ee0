// One Helmix per bundle in a process: further inserts are the placeholder,
// which passes audio and tells the user to remove it, and takes over when
// the real one goes while it waits.
#include "HelmixRig.h"
#include "support/AllocationCounter.h"

#include "framework/companion/InheritingNoop.h"
#include "framework/widgets/PluginLogos.h"

#include <atomic>

namespace {

using namespace HelmixTest;
using Placeholder = ZEV::Audio::InheritingNoop<ZEV::ControlLogo>;

// Sets the wrapper type for processors made on this thread, and resets it.
class AsWrapper {
public:
    // Both values are set because JUCE keeps them apart: a new processor takes its wrapper type
    // from the first, while PluginHostType answers from the second.
    explicit AsWrapper(juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(type);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    }
    // Runs on an early return from a failed assertion too, so that later tests do not build their
    // processors as AAX.
    ~AsWrapper()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }
};

TEST(HelmixGuard, RacingInsertsGetOneRealProcessor)
{
    constexpr int kThreads = 16;
    // Sized before the threads start: each thread writes only its own element, so the vector needs
    // no lock.
    std::vector<std::unique_ptr<juce::AudioProcessor>> made(kThreads);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Spins until all 16 threads are here, so that their calls to create overlap as far as
            // possible. Without it the first could be done before the last begins.
            while (ready.load() < kThreads) {
            }
            made[static_cast<size_t>(t)].reset(ControlPlugin::create());
        });
    // Joining comes before the results are read, which makes the threads' writes visible here.
    for (auto& thread : threads)
        thread.join();
    int real = 0;
    for (auto& p : made) {
        const bool isReal = dynamic_cast<ControlPlugin*>(p.get()) != nullptr;
        real += isReal ? 1 : 0;
        EXPECT_EQ(p->getName(), isReal ? "Helmix" : "Noop");
    }
    EXPECT_EQ(real, 1);
    // Removes the placeholders along with the real one, so that none is left waiting to take over
    // the slot.
    made.clear();
    EXPECT_NE(makeHelmix(), nullptr) << "after removal a new insert is real";
}

TEST(HelmixGuard, SecondInsertIsAPlaceholderThatPassesAudio)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    // The first processor is still alive, which is what makes this one a placeholder.
    std::unique_ptr<juce::AudioProcessor> second(ControlPlugin::create());
    auto* placeholder = dynamic_cast<Placeholder*>(second.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getName(), "Noop");
    EXPECT_EQ(placeholder->getProgramName(0), "Noop");
    EXPECT_EQ(placeholder->getNumPrograms(), 1);
    EXPECT_TRUE(placeholder->hasEditor());
    EXPECT_EQ(placeholder->getParameters().size(), 0);
    // The real plug-in's default buses, enabled: ambisonic third order in and out.
    EXPECT_EQ(placeholder->getTotalNumInputChannels(), 16);
    EXPECT_EQ(placeholder->getTotalNumOutputChannels(), 16);
    EXPECT_TRUE(placeholder->getBus(true, 0)->isEnabled());
    // Mono in and 5.1 out, a pair unlike the ambisonic ones Helmix accepts. The third-order layout
    // is put back afterwards for the 16-channel audio below.
    EXPECT_TRUE(setChannels(*placeholder, juce::AudioChannelSet::mono(), juce::AudioChannelSet::create5point1()))
        << "every layout is accepted";
    ASSERT_TRUE(setChannels(*placeholder, juce::AudioChannelSet::ambisonic(3), juce::AudioChannelSet::ambisonic(3)));

    placeholder->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(16, 512);
    juce::Random random(3);
    // Every channel gets its own noise, so swapped, mixed or cleared channels would all differ
    // from the copy.
    for (int c = 0; c < 16; ++c)
        for (int i = 0; i < 512; ++i)
            buffer.setSample(c, i, random.nextFloat() - 0.5f);
    juce::AudioBuffer<float> copy(buffer);
    juce::MidiBuffer midi;
    placeholder->processBlock(buffer, midi);
    // Compares the bits, not the values within a tolerance: even a gain of almost one would fail.
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(std::memcmp(buffer.getReadPointer(c), copy.getReadPointer(c), 512 * sizeof(float)), 0);

    // The real one goes: the waiting placeholder holds the slot, and from
    // its next preparation on it is Helmix, decoding.
    helmix.reset();
    std::unique_ptr<juce::AudioProcessor> third(ControlPlugin::create());
    EXPECT_EQ(third->getName(), "Noop") << "the slot is the waiting placeholder's";
    third.reset();
    // The slot passed on when the real one went, but the name and the inner processor change only
    // with this preparation.
    placeholder->prepareToPlay(48000.0, 512);
    EXPECT_EQ(placeholder->getName(), "Helmix");
    ASSERT_NE(dynamic_cast<ControlPlugin*>(placeholder->getRealProcessor()), nullptr);
    // The buffer still holds the noise, as the earlier block passed it through, so it serves as
    // the decoder's input here.
    placeholder->processBlock(buffer, midi);
    EXPECT_GT(buffer.getMagnitude(0, 0, 512), 0.0f) << "binaural on the first two channels";
    EXPECT_EQ(buffer.getMagnitude(5, 0, 512), 0.0f) << "the others cleared";
    // Destroying the placeholder also gives up the Helmix inside it and the slot, so the next
    // insert is real.
    second.reset();
    EXPECT_NE(makeHelmix(), nullptr);
}

// The placeholder keeps nothing of what it is given: whether it gets its own chunk or one from
// Helmix, it saves the same bytes as before.
TEST(HelmixGuard, PlaceholderStateIsAnEmptyNoopElement)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    std::unique_ptr<juce::AudioProcessor> placeholder(ControlPlugin::create());
    juce::MemoryBlock chunk;
    placeholder->getStateInformation(chunk);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("ZEV_Noop"));
    EXPECT_EQ(xml->getNumAttributes(), 0);
    EXPECT_EQ(xml->getNumChildElements(), 0);

    juce::MemoryBlock helmixChunk;
    helmix->getStateInformation(helmixChunk);
    for (const auto* restored : { &chunk, &helmixChunk }) {
        placeholder->setStateInformation(restored->getData(), static_cast<int>(restored->getSize()));
        juce::MemoryBlock after;
        placeholder->getStateInformation(after);
        EXPECT_EQ(after, chunk);
    }
}

TEST(HelmixGuard, FailedAllocationOfEitherProductLeavesTheSlotFree)
{
    {
        // The failing allocation is picked by its size, so it is the processor object itself. The
        // factory then answers with a placeholder and no exception reaches the caller.
        ZEVTest::failNextAllocationOfSize(sizeof(ControlPlugin));
        // The inner block destroys this placeholder before the next insert is tried.
        std::unique_ptr<juce::AudioProcessor> failed(ControlPlugin::create());
        EXPECT_NE(dynamic_cast<Placeholder*>(failed.get()), nullptr);
    }
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr) << "the slot is free again";
    // The placeholder's own allocation failing escapes to the wrapper, slot untouched.
    ZEVTest::failNextAllocationOfSize(sizeof(Placeholder));
    // The slot is taken by the processor above, so this call goes for the placeholder. The
    // unique_ptr is there to own the result should the call return one.
    EXPECT_THROW(std::unique_ptr<juce::AudioProcessor>(ControlPlugin::create()), std::bad_alloc);
    // Once the real one is gone a new insert must be real, which shows that the throw left no
    // claim on the slot behind.
    helmix.reset();
    EXPECT_NE(makeHelmix(), nullptr);
}

TEST(HelmixGuard, AaxBusesIdsAndPlaceholder)
{
    // Declared first and so destroyed last, after both processors. It has to exist before they are
    // made, since the wrapper type decides their default buses.
    AsWrapper aax(juce::AudioProcessor::wrapperType_AAX);
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    EXPECT_EQ(helmix->getChannelLayoutOfBus(true, 0), juce::AudioChannelSet::ambisonic(3));
    EXPECT_EQ(helmix->getChannelLayoutOfBus(false, 0), juce::AudioChannelSet::stereo());
    const auto second = juce::AudioChannelSet::ambisonic(2), stereo = juce::AudioChannelSet::stereo();
    // The last argument asks for the AudioSuite ID, so one pair of layouts has two IDs. Hosts find
    // a plug-in by these numbers, which must therefore not change.
    EXPECT_EQ(helmix->getAAXPluginIDForMainBusConfig(second, stereo, false), 1784897889); // 'jcaa'
    EXPECT_EQ(helmix->getAAXPluginIDForMainBusConfig(second, stereo, true), 1786339681); // 'jyaa'
    EXPECT_NE(helmix->getAAXPluginIDForMainBusConfig(second, second, false), 1784897889);
    // Under AAX the output is stereo while the input may be second order. An output equal to the
    // input, accepted under other wrappers, is refused here.
    EXPECT_TRUE(setChannels(*helmix, second, stereo));
    EXPECT_FALSE(setChannels(*helmix, second, second));

    // Set again for the second insert, so that it is made as AAX whatever value the first creation
    // left.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_AAX);
    std::unique_ptr<juce::AudioProcessor> placeholder(ControlPlugin::create());
    ASSERT_NE(dynamic_cast<Placeholder*>(placeholder.get()), nullptr);
    EXPECT_EQ(placeholder->getChannelLayoutOfBus(true, 0), juce::AudioChannelSet::ambisonic(3));
    EXPECT_EQ(placeholder->getChannelLayoutOfBus(false, 0), juce::AudioChannelSet::stereo());
}

} // namespace
