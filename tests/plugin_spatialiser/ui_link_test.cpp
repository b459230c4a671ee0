// The processor's link to the process's UI server, against the real server:
// changes and gestures from another client of the instance, sending while
// the I/O thread is held up, automation, and a state restored while the
// server still holds other values.
#include "TestHost.h"
#include "UiPeer.h"

#include <cmath>
#include <future>
#include <map>
#include <mutex>

using ZEV::Audio::Source;
using ZEV::Audio::ZEVSpatialiser;
using ZEVTest::UiPeer;

namespace {

constexpr unsigned short kInputTypeKey = 26;

int hostIndexOf(juce::AudioProcessor& processor, const juce::String& name)
{
    auto& params = processor.getParameters();
    for (int index = 0; index < params.size(); ++index)
        if (params[index]->getName(100) == name)
            return index;
    return -1;
}

void runBlock(juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(16, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

// True once the processor's client has read everything the server sent it
// before this call: a name for the instance, sent from another client,
// reaches every plug-in connection of the instance after what the server
// sent them before, and the processor takes it on the I/O thread that
// reads its messages. Renames the instance.
bool processorHasReadWhatTheServerSent(ZEVSpatialiser& processor, unsigned short instance)
{
    static int marks = 0;
    juce::String const mark = "mark " + juce::String(++marks);
    ZEV::UI::EventHandler handler;
    auto namer = ZEV::UI::IClient::createClient("127.0.0.1", ZEV::PluginShell::get()->uiServerPort.load(), handler,
                                                ZEV::UI::UIID::Spatialiser, instance);
    if (namer->getStatus() != ZEV::UI::Status::Ready || namer->setName(mark.toRawUTF8()) != ZEV::UI::Status::Success)
        return false;
    return ZEVTest::waitFor([&] { return processor.getUiName() == mark; });
}

// What a host sees of parameter changes and gestures, in order.
class HostListener : public juce::AudioProcessorListener {
public:
    struct Event {
        char kind; // 'b' gesture begins, 'v' value, 'e' gesture ends
        int index;
        float value;
        bool onMessageThread;
    };

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        add({ 'v', index, value, isMessageThread() });
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        add({ 'b', index, 0.0f, isMessageThread() });
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        add({ 'e', index, 0.0f, isMessageThread() });
    }

    std::vector<Event> seen()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }

private:
    static bool isMessageThread() { return juce::MessageManager::getInstance()->isThisTheMessageThread(); }
    void add(Event event)
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    }
    std::mutex lock;
    std::vector<Event> events;
};

// Keeps the message thread busy until released, as a host's UI thread is
// while it loads a project: nothing posted to it runs meanwhile.
class MessageThreadHold {
public:
    MessageThreadHold()
    {
        auto entered = std::make_shared<std::promise<void>>();
        auto future = entered->get_future();
        auto released = releasedFuture;
        juce::MessageManager::callAsync([entered, released] {
            entered->set_value();
            released.wait();
        });
        future.wait();
    }
    ~MessageThreadHold() { release(); }
    void release()
    {
        if (!done) {
            done = true;
            releasedPromise.set_value();
        }
    }

private:
    std::promise<void> releasedPromise;
    std::shared_future<void> releasedFuture { releasedPromise.get_future().share() };
    bool done = false;
};

} // namespace

TEST(UiLink, DistanceFromAnotherClientIsAppliedAndNotSentBack)
{
    auto processor = ZEVTest::makeSpatialiser(1, 16);
    ASSERT_TRUE(processor->hasUiLink());
    auto* distance = processor->getAudioSource(0).getParameter(Source::Distance);
    UiPeer peer(static_cast<unsigned short>(processor->getUiInstance()));
    ASSERT_TRUE(peer.isReady());

    ASSERT_EQ(peer.send(7, 2.5), ZEV::UI::Status::Success);
    EXPECT_TRUE(ZEVTest::waitFor([&] { return std::abs(distance->getDenormalisedValue() - 2.5) < 1e-6; }));
    // A block flushes whatever the processor has left to send.
    runBlock(*processor);
    // Fixed time: nothing more may arrive from the processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // The server echoes a client's own change to it; anything more came
    // from the processor.
    auto const received = peer.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].key, 7);
    EXPECT_EQ(received[0].value, 2.5);
}

TEST(UiLink, GestureKeysBracketTheHostsGesture)
{
    auto processor = std::make_unique<ZEVSpatialiser>();
    ASSERT_TRUE(processor->hasUiLink());
    HostListener host;
    processor->addListener(&host);
    UiPeer peer(static_cast<unsigned short>(processor->getUiInstance()));
    ASSERT_TRUE(peer.isReady());
    int const index = hostIndexOf(*processor, "S02: Azimuth");
    ASSERT_GE(index, 0);

    // Key 8 is source 1's azimuth; keys 1 and 2 carry it as their value.
    EXPECT_EQ(peer.send(1, 8.0), ZEV::UI::Status::Success);
    EXPECT_EQ(peer.send(8, 90.0), ZEV::UI::Status::Success);
    EXPECT_EQ(peer.send(2, 8.0), ZEV::UI::Status::Success);
    EXPECT_TRUE(ZEVTest::waitFor([&] {
        auto const events = host.seen();
        return !events.empty() && events.back().kind == 'e';
    }));
    processor->removeListener(&host);

    auto const events = host.seen();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, 'b');
    EXPECT_EQ(events[1].kind, 'v');
    EXPECT_FLOAT_EQ(events[1].value, 0.75f); // 90 degrees of -180..180
    EXPECT_EQ(events[2].kind, 'e');
    for (auto const& event : events) {
        EXPECT_EQ(event.index, index);
        EXPECT_TRUE(event.onMessageThread) << event.kind;
    }
    EXPECT_FALSE(processor->getAudioSource(1).getParameter(Source::Azimuth)->isAutomating());
}

TEST(UiLink, NewestValueOfEachKeyArrivesAfterTheIOThreadWasHeldUp)
{
    auto processor = ZEVTest::makeSpatialiser(1, 16);
    ASSERT_TRUE(processor->hasUiLink());
    auto const instance = static_cast<unsigned short>(processor->getUiInstance());
    UiPeer peer(instance);
    ASSERT_TRUE(peer.isReady());

    // The peer's own input-type message comes back to it and holds the I/O
    // thread: the processor's client can write nothing meanwhile.
    peer.stallOn(kInputTypeKey);
    ASSERT_EQ(peer.send(kInputTypeKey, 0.0), ZEV::UI::Status::Success);
    ASSERT_TRUE(peer.waitUntilStalled());

    // Far more changes than the client's 128 queue slots: its send refuses.
    struct Ramp {
        Source::Parameter parameter;
        int source;
        unsigned short key;
    };
    const Ramp ramps[] = { { Source::Azimuth, 0, 5 },
                           { Source::Elevation, 0, 6 },
                           { Source::Distance, 0, 7 },
                           { Source::Azimuth, 3, 14 } };
    constexpr int kSteps = 150;
    std::map<unsigned short, double> newest;
    for (int step = 1; step <= kSteps; ++step)
        for (auto const& ramp : ramps) {
            auto* parameter = processor->getAudioSource(ramp.source).getParameter(ramp.parameter);
            parameter->setValue(0.2f + 0.6f * static_cast<float>(step) / kSteps);
            newest[ramp.key] = static_cast<double>(static_cast<float>(parameter->getDenormalisedValue()));
        }

    peer.release();
    // The host's blocks send what the full queue refused.
    auto const arrived = [&] {
        runBlock(*processor);
        for (auto const& entry : newest) {
            auto const values = peer.valuesOf(entry.first);
            if (values.empty() || values.back() != entry.second)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(ZEVTest::waitFor(arrived));

    std::size_t total = 0;
    for (auto const& entry : newest) {
        auto const values = peer.valuesOf(entry.first);
        total += values.size();
        // The ramps rise: an older value after a newer one would fall.
        for (std::size_t index = 1; index < values.size(); ++index)
            EXPECT_LT(values[index - 1], values[index]) << "key " << entry.first << " at " << index;
    }
    // Every change would have arrived had none been refused.
    EXPECT_LT(total, newest.size() * kSteps);

    UiPeer fresh(instance);
    ASSERT_TRUE(fresh.isReady());
    auto const state = fresh.askState();
    ASSERT_FALSE(state.empty());
    for (auto const& entry : newest)
        EXPECT_EQ(state.at(entry.first), entry.second) << "key " << entry.first;
}

TEST(UiLink, AutomationRampLeavesParameterAndServerAtItsLastValue)
{
    auto processor = ZEVTest::makeSpatialiser(1, 16);
    ASSERT_TRUE(processor->hasUiLink());
    auto const instance = static_cast<unsigned short>(processor->getUiInstance());
    int const index = hostIndexOf(*processor, "S01: Azimuth");
    ASSERT_GE(index, 0);
    auto* azimuth = processor->getParameters()[index];

    // The host writes automation between blocks, as its audio thread does.
    constexpr int kBlocks = 400;
    for (int block = 0; block <= kBlocks; ++block) {
        azimuth->setValue(0.1f + 0.8f * static_cast<float>(block) / kBlocks);
        runBlock(*processor);
    }
    double const last = -180.0 + 360.0 * 0.9;

    UiPeer fresh(instance);
    ASSERT_TRUE(fresh.isReady());
    // The host keeps processing: its blocks send what a full queue refused.
    EXPECT_TRUE(ZEVTest::waitFor([&] {
        runBlock(*processor);
        auto const state = fresh.askState();
        return !state.empty() && std::abs(state.at(5) - last) < 1e-3;
    }));
    // Every echo of the ramp has been read and then handled; the last one
    // is the last value.
    ASSERT_TRUE(processorHasReadWhatTheServerSent(*processor, instance))
        << "the server's echoes of the ramp did not all reach the processor";
    ZEVTest::drainMessageThread();
    EXPECT_NEAR(azimuth->getValue(), 0.9f, 1e-6f);
}

// The replay answering the construction's state request waits for the
// message thread; a host that automates before that thread gets to it must
// keep its value, which is newer.
TEST(UiLink, HostChangeMadeWhileTheReplayWaitsSurvivesIt)
{
    std::unique_ptr<ZEVSpatialiser> processor;
    MessageThreadHold hold;
    processor = std::make_unique<ZEVSpatialiser>();
    ASSERT_TRUE(processor->hasUiLink());
    auto const instance = static_cast<unsigned short>(processor->getUiInstance());
    ASSERT_TRUE(ZEVTest::waitFor([&] { return !processor->replayPending(); }))
        << "the server's replay of the stored values did not end";

    int const index = hostIndexOf(*processor, "S01: Azimuth");
    ASSERT_GE(index, 0);
    auto* azimuth = processor->getParameters()[index];
    azimuth->setValue(0.75f); // 90 degrees
    UiPeer fresh(instance);
    ASSERT_TRUE(fresh.isReady());
    EXPECT_TRUE(ZEVTest::waitFor([&] {
        auto const state = fresh.askState();
        return !state.empty() && std::abs(state.at(5) - 90.0) < 1e-3;
    }));
    hold.release();
    ZEVTest::drainMessageThread();
    EXPECT_NEAR(azimuth->getValue(), 0.75f, 1e-6f);
}

TEST(UiLink, StateRestoredRightAfterConstructionSurvivesTheServersReplay)
{
    std::unique_ptr<ZEVSpatialiser> processor;
    MessageThreadHold hold; // nothing reaches the processor from the server's side but the I/O thread
    processor = std::make_unique<ZEVSpatialiser>();
    ASSERT_TRUE(processor->hasUiLink());
    auto const instance = static_cast<unsigned short>(processor->getUiInstance());

    // Another client of the instance sets other values before the restore.
    UiPeer other(instance);
    ASSERT_TRUE(other.isReady());
    const std::map<unsigned short, double> otherValues = { { 5, -120.0 }, { 6, 30.0 }, { 7, 4.0 }, { 11, 60.0 } };
    for (auto const& entry : otherValues)
        ASSERT_EQ(other.send(entry.first, entry.second), ZEV::UI::Status::Success);
    ASSERT_TRUE(ZEVTest::waitFor([&] { return other.valuesOf(11).size() == 1; }));
    // The processor's client reads them before the restore; then the I/O
    // thread is held, so that the processor's own values cannot come back
    // from the server while the replay is judged.
    ASSERT_TRUE(processorHasReadWhatTheServerSent(*processor, instance))
        << "the other client's values did not reach the processor";
    other.stallOn(kInputTypeKey);
    ASSERT_EQ(other.send(kInputTypeKey, 3.0), ZEV::UI::Status::Success);
    ASSERT_TRUE(other.waitUntilStalled());

    // S01 azimuth 45, elevation 45, distance 30; S03's azimuth keeps its
    // default 0 though the server holds 60.
    juce::XmlElement xml("ZEV_TALVERIN_SPAT");
    xml.setAttribute("S01:Azimuth", 0.625);
    xml.setAttribute("S01:Elevation", 0.75);
    xml.setAttribute("S01:Distance", 0.5);
    xml.setAttribute("InputType", static_cast<int>(ZEV::Quad));
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(xml, chunk);
    processor->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));

    std::map<unsigned short, double> restored;
    for (int source = 0; source < ZEVSpatialiser::kNumSources; ++source) {
        auto& s = processor->getAudioSource(source);
        auto const key = static_cast<unsigned short>(5 + 3 * source);
        restored[key] = static_cast<float>(s.getParameter(Source::Azimuth)->getDenormalisedValue());
        restored[key + 1] = static_cast<float>(s.getParameter(Source::Elevation)->getDenormalisedValue());
        restored[key + 2] = static_cast<float>(s.getParameter(Source::Distance)->getDenormalisedValue());
    }
    EXPECT_NEAR(restored[5], 45.0, 1e-4);
    EXPECT_NEAR(restored[6], 45.0, 1e-4);
    EXPECT_NEAR(restored[7], 30.0, 1e-4);
    EXPECT_EQ(restored[11], 0.0);

    auto const holdsRestored = [&] {
        for (auto const& entry : restored) {
            auto const source = (entry.first - 5) / 3;
            auto const which = static_cast<Source::Parameter>(Source::Azimuth + (entry.first - 5) % 3);
            auto const value = processor->getAudioSource(source).getParameter(which)->getDenormalisedValue();
            if (std::abs(value - entry.second) > 1e-4)
                return false;
        }
        return true;
    };
    // The replay and the other client's values, received before the
    // restore, are now handed to the message thread: none may apply.
    hold.release();
    ZEVTest::drainMessageThread();
    EXPECT_TRUE(holdsRestored());

    // Freed, the I/O thread carries the restored values to the server.
    other.release();
    UiPeer fresh(instance);
    ASSERT_TRUE(fresh.isReady());
    std::map<unsigned short, double> server;
    EXPECT_TRUE(ZEVTest::waitFor([&] {
        server = fresh.askState();
        if (server.empty() || server.at(kInputTypeKey) != ZEV::Quad)
            return false;
        for (auto const& entry : restored)
            if (std::abs(server.at(entry.first) - entry.second) > 1e-4)
                return false;
        return true;
    }));
    for (auto const& entry : restored)
        EXPECT_NEAR(server[entry.first], entry.second, 1e-4) << "key " << entry.first;
    // The server's echoes of the restored values, once read and handled,
    // must not move them back.
    ASSERT_TRUE(processorHasReadWhatTheServerSent(*processor, instance))
        << "the server's echoes of the restored values did not reach the processor";
    ZEVTest::drainMessageThread();
    EXPECT_TRUE(holdsRestored());
    EXPECT_EQ(processor->getInputType(), ZEV::Quad);
}
