// Pannora's blocks on an audio thread while preparations run on others:
// another instance's (the shell then rebuilds this one on that thread) and
// two of this instance's own at once, as hosts and sessions with several
// instances do. Under ThreadSanitizer they must not race; afterwards the
// instance sounds as a fresh one does. Bounded by counts, not time.
#include "TestHost.h"
#include "support/Sanitized.h"

#include <atomic>
#include <cmath>
#include <iterator>
#include <thread>
#include <vector>

using ZEV::Audio::Source;
using ZEV::Audio::ZEVSpatialiser;

namespace {

// The tests' own thread is the message thread and runs no loop: the
// processors never fetch the video renderer (its windows, GL and DNS-SD
// browsing are not under test here), and their destructors hold the
// message lock at once.
class QuietMessageThread : public ::testing::Environment {
public:
    void SetUp() override { (void)juce::MessageManager::getInstance(); }
    void TearDown() override { juce::MessageManager::deleteInstance(); }
};
::testing::Environment* const kMessageThread = ::testing::AddGlobalTestEnvironment(new QuietMessageThread());

constexpr int kIns = 4; // four sources (4.0)
constexpr int kOuts = 16;
constexpr int kFrames = 512;
constexpr double kRate = 48000.0;

// What hosts switch between: rates, and sizes below, at and above the
// shell's smallest block (4096). Larger blocks cost more to build.
struct Setting {
    double rate;
    int block;
};
constexpr Setting kSettings[] = { { 44100.0, 512 }, { 48000.0, 8192 }, { 96000.0, 1024 }, { 88200.0, 4096 } };
constexpr int kNumSettings = static_cast<int>(std::size(kSettings));

std::unique_ptr<ZEVSpatialiser> makeQuadInstance()
{
    auto processor = ZEVTest::makeSpatialiser(kIns, kOuts, kRate, kFrames);
    processor->setInputType(ZEV::Quad);
    for (int k = 0; k < kIns; ++k)
        processor->getAudioSource(k).getParameter(Source::Azimuth)->setDenormalisedValue(-135.0f + 90.0f * float(k), false);
    return processor;
}

// A different tone on each input (block-continuous), the other channels silent.
void fillTones(juce::AudioBuffer<float>& buffer, int block)
{
    buffer.clear();
    for (int ch = 0; ch < kIns; ++ch)
        for (int s = 0; s < kFrames; ++s)
            buffer.setSample(ch, s,
                             0.25f * float(std::sin(2.0 * juce::MathConstants<double>::pi * 300.0 * (ch + 1)
                                                    * (block * kFrames + s) / kRate)));
}

// Runs blocks on a thread of its own until stopped (and at least `least`
// blocks); counts the blocks that rendered.
class AudioThread {
public:
    AudioThread(ZEVSpatialiser& processor, int least)
        : thread([this, &processor, least] {
            juce::AudioBuffer<float> buffer(kOuts, kFrames);
            juce::MidiBuffer midi;
            for (int k = 0; !stopped.load() || k < least; ++k) {
                fillTones(buffer, k);
                processor.processBlock(buffer, midi);
                if (buffer.getMagnitude(kIns, 0, kFrames) > 0.0f) // a channel only rendering writes
                    rendered.fetch_add(1);
            }
        })
    {
    }
    ~AudioThread() { stop(); }
    void stop()
    {
        stopped.store(true);
        if (thread.joinable())
            thread.join();
    }
    int renderedBlocks() const { return rendered.load(); }

private:
    std::atomic<bool> stopped { false };
    std::atomic<int> rendered { 0 };
    std::thread thread;
};

// The instance renders what a fresh instance with the same settings renders,
// both built by the same preparations.
void expectSoundsLikeAFreshInstance(ZEVSpatialiser& used)
{
    auto fresh = makeQuadInstance();
    // A change of rate makes the shell rebuild every instance; the second
    // preparation brings both back to the same settings.
    fresh->prepareToPlay(96000.0, kFrames);
    fresh->prepareToPlay(kRate, kFrames);
    used.prepareToPlay(kRate, kFrames);

    juce::AudioBuffer<float> a(kOuts, kFrames), b(kOuts, kFrames);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block) {
        fillTones(a, block);
        fillTones(b, block);
        used.processBlock(a, midi);
        fresh->processBlock(b, midi);
        ASSERT_GT(a.getMagnitude(kIns, 0, kFrames), 1e-3f) << "the instance renders nothing in block " << block;
        for (int ch = 0; ch < kOuts; ++ch)
            for (int s = 0; s < kFrames; ++s)
                ASSERT_NEAR(a.getSample(ch, s), b.getSample(ch, s), 1e-6f)
                    << "block " << block << " channel " << ch << " sample " << s;
    }
}

} // namespace

TEST(PreparationThreads, AnotherInstancePreparesWhileThisOneProcesses)
{
    const int preparations = ZEVTest::kSanitized ? 8 : 16;
    auto playing = makeQuadInstance();
    auto other = ZEVTest::makeSpatialiser(2, 9, kRate, kFrames);
    {
        AudioThread audio(*playing, ZEVTest::kSanitized ? 100 : 500);
        for (int k = 0; k < preparations; ++k) {
            const Setting setting = kSettings[k % kNumSettings];
            other->prepareToPlay(setting.rate, setting.block);
        }
        audio.stop();
        EXPECT_GT(audio.renderedBlocks(), 0) << "no block rendered between the preparations";
    }
    expectSoundsLikeAFreshInstance(*playing);
}

TEST(PreparationThreads, TwoThreadsPrepareOneInstanceWhileItProcesses)
{
    const int preparations = ZEVTest::kSanitized ? 6 : 12;
    auto playing = makeQuadInstance();
    {
        AudioThread audio(*playing, ZEVTest::kSanitized ? 100 : 500);
        auto prepare = [&](int offset) {
            for (int k = 0; k < preparations; ++k) {
                const Setting setting = kSettings[(k + offset) % kNumSettings];
                playing->prepareToPlay(setting.rate, setting.block);
            }
        };
        std::thread first(prepare, 0);
        std::thread second(prepare, 2);
        first.join();
        second.join();
        audio.stop();
        EXPECT_GT(audio.renderedBlocks(), 0) << "no block rendered between the preparations";
    }
    expectSoundsLikeAFreshInstance(*playing);
}
