// Changes from other UI clients wait in a bounded queue for the message
// thread; when it is full, values and new gestures are refused but the end
// of a gesture it let begin still gets through, so the host never keeps a
// gesture open.
#include "TestHost.h"
#include "UiPeer.h"

#include "spatialiser/processor/RemoteChangeQueue.h"

#include <future>
#include <mutex>

using ZEV::RemoteChange;
using ZEV::RemoteChangeQueue;

namespace {

RemoteChange change(unsigned short key, double value) { return { key, value, false, 0 }; }

TEST(RemoteChangeQueue, GestureEndsFindRoomInAFullQueue)
{
    auto queue = std::make_unique<RemoteChangeQueue>();
    ASSERT_TRUE(queue->push(change(RemoteChangeQueue::kGestureBeginKey, 8.0)));
    ASSERT_TRUE(queue->push(change(RemoteChangeQueue::kGestureBeginKey, 11.0)));
    std::uint32_t values = 0;
    while (values < RemoteChangeQueue::kCapacity && queue->push(change(8, values)))
        ++values;
    EXPECT_LT(values, RemoteChangeQueue::kCapacity - 2) << "the queue filled without refusing a value";
    EXPECT_FALSE(queue->push(change(RemoteChangeQueue::kGestureBeginKey, 14.0)));

    EXPECT_TRUE(queue->push(change(RemoteChangeQueue::kGestureEndKey, 11.0)));
    EXPECT_TRUE(queue->push(change(RemoteChangeQueue::kGestureEndKey, 8.0)));

    std::vector<RemoteChange> popped;
    RemoteChange c {};
    while (queue->pop(c))
        popped.push_back(c);
    ASSERT_EQ(popped.size(), values + 4u);
    EXPECT_EQ(popped[popped.size() - 2].key, RemoteChangeQueue::kGestureEndKey);
    EXPECT_EQ(popped[popped.size() - 2].value, 11.0);
    EXPECT_EQ(popped.back().key, RemoteChangeQueue::kGestureEndKey);
    EXPECT_EQ(popped.back().value, 8.0);
}

// Counts the gestures a host sees.
class GestureCounter : public juce::AudioProcessorListener {
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
    std::atomic<int> begins { 0 }, ends { 0 };
};

TEST(UiLink, GestureEndArrivesAfterTheQueueFilledUp)
{
    auto processor = ZEVTest::makeSpatialiser(1, 16);
    ASSERT_TRUE(processor->hasUiLink());
    GestureCounter host;
    processor->addListener(&host);
    ZEVTest::UiPeer peer(static_cast<unsigned short>(processor->getUiInstance()));
    ASSERT_TRUE(peer.isReady());
    auto* azimuth = processor->getAudioSource(1).getParameter(ZEV::Audio::Source::Azimuth);

    // The message thread is kept busy, as a host's is while it loads a
    // project, so everything the peer sends piles up in the queue.
    std::promise<void> entered, released;
    auto releasedFuture = released.get_future().share();
    juce::MessageManager::callAsync([&entered, releasedFuture] {
        entered.set_value();
        releasedFuture.wait();
    });
    entered.get_future().wait();

    // Lets the message thread go on, also when an assertion leaves early.
    struct Release {
        std::promise<void>& released;
        bool done = false;
        void now()
        {
            if (!done)
                released.set_value();
            done = true;
        }
        ~Release() { now(); }
    } release { released };

    // The peer's own outgoing queue is short: a refused send is tried again.
    auto send = [&](unsigned short key, double value) {
        return ZEVTest::waitFor([&] { return peer.send(key, value) == ZEV::UI::Status::Success; }, 2000);
    };
    // Key 8 is source 1's azimuth; keys 1 and 2 carry it as their value.
    ASSERT_TRUE(send(1, 8.0));
    int const valueCount = static_cast<int>(RemoteChangeQueue::kCapacity) + 100;
    for (int i = 0; i < valueCount; ++i)
        ASSERT_TRUE(send(8, -90.0 + 0.1 * (i % 1000))) << "value " << i << " not sent";
    ASSERT_TRUE(send(2, 8.0));
    // The server answers each send with its echo, in order: once the end's
    // echo is back, the processor has received everything before it too.
    bool const allDelivered = ZEVTest::waitFor([&] {
        auto const r = peer.received();
        return !r.empty() && r.back().key == 2;
    }, 10000);
    release.now();
    ASSERT_TRUE(allDelivered) << "the server did not deliver the gesture end";

    EXPECT_TRUE(ZEVTest::waitFor([&] { return host.ends.load() >= 1; }))
        << "the gesture end was dropped: begins " << host.begins.load() << ", ends " << host.ends.load();
    EXPECT_EQ(host.begins.load(), 1);
    EXPECT_EQ(host.ends.load(), 1);
    EXPECT_FALSE(azimuth->isAutomating());
    processor->removeListener(&host);
}

} // namespace
