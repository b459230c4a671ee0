#pragma once
// A stand-in host for Helmix's processor: a JUCE message thread for the
// whole program (the timer ticks there), processors made by the bundle's
// factory, and a second client of a processor's UI instance that records
// what the server sends (as the web page would see it).
#include "control/PluginProcessor.h"

#include "shell/UIClient.h"
#include "shell/ZEV_PluginShell.h"
#include "support/MessageThread.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace HelmixTest {

using ZEV::Audio::ControlPlugin;

using ZEVTest::MessageThread;
using ZEVTest::waitFor;

// The factory's product as the real processor; fails the test when it is the placeholder.
inline std::unique_ptr<ControlPlugin> makeHelmix()
{
    std::unique_ptr<juce::AudioProcessor> made(ControlPlugin::create());
    auto* helmix = dynamic_cast<ControlPlugin*>(made.get());
    EXPECT_NE(helmix, nullptr) << "a Helmix still lives in this process";
    if (helmix == nullptr)
        return nullptr;
    made.release();
    // The server answers the construction's request for stored values on the
    // UI client thread a moment later; a test's first look waits for it.
    EXPECT_TRUE(waitFor([&] { return !helmix->getBridge().replayPending(); }))
        << "the server's replay of the stored values did not end";
    return std::unique_ptr<ControlPlugin>(helmix);
}

inline bool setChannels(juce::AudioProcessor& processor, const juce::AudioChannelSet& in,
                        const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return processor.setBusesLayout(layout);
}

// Noise from the left (azimuth 90, elevation 0) as a third-order SN3D plane
// wave: the spherical harmonics there, in ACN order.
inline void noiseFromTheLeft(juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    const float gains[16] = { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, -std::sqrt(3.0f) / 2.0f,
                              -std::sqrt(5.0f / 8.0f), 0.0f, -std::sqrt(3.0f / 8.0f), 0.0f, 0.0f, 0.0f, 0.0f };
    buffer.clear();
    for (int i = 0; i < buffer.getNumSamples(); ++i) {
        const float s = 0.25f * (random.nextFloat() * 2.0f - 1.0f);
        for (int c = 0; c < std::min(16, buffer.getNumChannels()); ++c)
            buffer.setSample(c, i, gains[c] * s);
    }
}

// Another client of a processor's UI instance: sends, and records what arrives.
class Peer {
public:
    struct Record {
        unsigned short key;
        double value;
    };

    explicit Peer(unsigned short instance)
    {
        handler.onMessage = [this](ZEV::UI::Message* message) {
            std::lock_guard<std::mutex> guard(lock);
            records.push_back({ message->key, message->value });
        };
        client = ZEV::UI::IClient::createClient("127.0.0.1", ZEV::PluginShell::get()->uiServerPort.load(), handler,
                                                ZEV::UI::UIID::Control, instance);
        // A joining client asks for the values the server keeps, as the page does.
        if (client->getState() == ZEV::UI::Status::Success)
            replaysAsked = 1;
    }
    ~Peer() { client.reset(); }

    bool isReady() { return client->getStatus() == ZEV::UI::Status::Ready; }
    ZEV::UI::Status send(unsigned short key, double value) { return client->send(key, value); }

    std::vector<Record> all()
    {
        std::lock_guard<std::mutex> guard(lock);
        return records;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return records.size();
    }
    // Waits until every replay of the stored values this page asked for has arrived.
    bool waitForReplays()
    {
        return waitFor([&] { return replays() >= replaysAsked; });
    }
    // Asks for the stored values again and waits for them: whatever the
    // server sent this page, and every value the page sent, went through
    // before them.
    bool roundTrip()
    {
        if (client->getState() != ZEV::UI::Status::Success)
            return false;
        ++replaysAsked;
        return waitForReplays();
    }

private:
    // Replays that have arrived: the server sends each in one go, every
    // stored key in order.
    size_t replays()
    {
        constexpr unsigned short first = ZEV::UI::kFirstPropertyKey;
        constexpr unsigned short last = ZEV::UI::bridgeKeyCount(ZEV::UI::UIID::Control) - 1;
        std::lock_guard<std::mutex> guard(lock);
        size_t count = 0;
        unsigned short next = first;
        for (const Record& r : records) {
            if (r.key != next)
                next = first;
            if (r.key == next && ++next > last) {
                ++count;
                next = first;
            }
        }
        return count;
    }

    ZEV::UI::EventHandler handler;
    std::unique_ptr<ZEV::UI::IClient> client;
    std::mutex lock;
    std::vector<Record> records;
    size_t replaysAsked = 0;
};

} // namespace HelmixTest
