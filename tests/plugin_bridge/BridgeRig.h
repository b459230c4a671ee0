#pragma once
// A processor with the converter's four host parameters, what a host sees of
// it, and a second UI client of the bridge's instance that records what the
// server sends it.
#include "framework/parameters/AudioParameter.h"
#include "framework/web/JuceReact.h"

#include "shell/UIClient.h"
#include "shell/ZEV_PluginShell.h"
#include "framework/companion/InertProcessor.h"
#include "support/WaitFor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace BridgeTest {

using ConverterBridge = ZEV::UI::JuceReact<ZEV::UI::UIID::Converter>;

using ZEVTest::waitFor;

// The port of the process's UI server, once it runs.
inline unsigned short serverPort()
{
    auto* shell = ZEV::PluginShell::get();
    waitFor([shell] { return shell->uiServerPort.load() != 0; });
    return shell->uiServerPort.load();
}

// Yaw, pitch and roll (-180..180 degrees) and the cross-order gain (0..4 dB).
class ConverterLikeProcessor : public ZEV::Audio::InertProcessor {
public:
    ConverterLikeProcessor()
    {
        for (auto const* name : { "Yaw Rotation", "Pitch Rotation", "Roll Rotation" })
            add(ZEV::ParamSettings::centred180DegreeParam(name, true));
        add(ZEV::ParamSettings::genericParam("Gain", "dB", 0.0, 4.0, 0.0, 2, true,
                                             juce::AudioProcessor::getDefaultNumParameterSteps(), false));
    }

    ZEV::AudioParameter& parameter(int index) { return *parameters[size_t(index)]; }

    const juce::String getName() const override { return "BridgeTest"; }

private:
    void add(const ZEV::ParamSettings& settings)
    {
        auto* parameter = settings.createParam();
        parameters.push_back(parameter);
        addParameter(parameter);
    }
    std::vector<ZEV::AudioParameter*> parameters;
};

// Gestures the host sees, by parameter index.
class GestureListener : public juce::AudioProcessorListener {
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override { add(index); }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override { add(-1 - index); }

    // Begins as the index, ends as -1 - index.
    std::vector<int> seen()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }

private:
    void add(int event)
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    }
    std::mutex lock;
    std::vector<int> events;
};

// Another client of an instance (as the page is): sends, and records what arrives.
class Peer {
public:
    struct Record {
        unsigned short key;
        double value;
    };

    Peer(ZEV::UI::UIID kind, unsigned short instance)
    {
        handler.onMessage = [this](ZEV::UI::Message* message) {
            std::lock_guard<std::mutex> guard(lock);
            records.push_back({ message->key, message->value });
        };
        client = ZEV::UI::IClient::createClient("127.0.0.1", serverPort(), handler, kind, instance);
    }
    ~Peer() { client.reset(); }

    bool isReady() { return client->getStatus() == ZEV::UI::Status::Ready; }
    ZEV::UI::Status send(unsigned short key, double value) { return client->send(key, value); }

    std::vector<double> valuesOf(unsigned short key)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<double> values;
        for (auto const& record : records)
            if (record.key == key)
                values.push_back(record.value);
        return values;
    }

private:
    ZEV::UI::EventHandler handler;
    std::unique_ptr<ZEV::UI::IClient> client;
    std::mutex lock;
    std::vector<Record> records;
};

} // namespace BridgeTest
