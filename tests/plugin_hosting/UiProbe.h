#pragma once
// A second client of the UI server, joined to a plug-in's instance the way
// the breakout player's mirror joins it: records what the server sends.
#include "shell/UIClient.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HostingTest {

class UiProbe {
public:
    struct Received {
        unsigned short key;
        double value;
    };

    UiProbe(unsigned short port, unsigned short instance)
    {
        handler.onMessage = [this](ZEV::UI::Message* message) {
            std::lock_guard<std::mutex> guard(lock);
            messages.push_back({ message->key, message->value });
        };
        handler.onName = [this](char* text) {
            std::lock_guard<std::mutex> guard(lock);
            names.emplace_back(text);
        };
        client = ZEV::UI::IClient::createClient("127.0.0.1", port, handler, ZEV::UI::UIID::Spatialiser, instance);
        // A joining client asks for the instance's properties and name.
        if (joined())
            (void)client->getState();
    }

    ~UiProbe() { client.reset(); }

    bool joined() { return client->getStatus() == ZEV::UI::Status::Ready; }
    ZEV::UI::Status send(unsigned short key, double value) { return client->send(key, value); }

    std::vector<Received> received()
    {
        std::lock_guard<std::mutex> guard(lock);
        return messages;
    }
    std::vector<std::string> namesReceived()
    {
        std::lock_guard<std::mutex> guard(lock);
        return names;
    }
    // The last value received for the key, if any.
    bool lastValue(unsigned short key, double& value)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->key == key) {
                value = it->value;
                return true;
            }
        return false;
    }

private:
    std::mutex lock;
    std::vector<Received> messages;
    std::vector<std::string> names;
    ZEV::UI::EventHandler handler;
    std::unique_ptr<ZEV::UI::IClient> client;
};

// Probes joined to the first UI instances of the spatialiser kind on one
// server: which instance belongs to which hosted plug-in is found by moving
// its source 1 and seeing which probe hears key 5 (a host may build extra
// instances while it loads a plug-in, so numbers alone say little).
class InstanceFinder {
public:
    static constexpr unsigned short kCandidates = 8;

    explicit InstanceFinder(unsigned short port)
    {
        // An instance whose plug-in has gone may have been forgotten: the
        // numbers after it are still tried.
        for (unsigned short instance = 0; instance < kCandidates; ++instance) {
            auto probe = std::make_unique<UiProbe>(port, instance);
            if (probe->joined())
                probes.emplace(instance, std::move(probe));
        }
    }

    // The instance whose probe last heard source 1 at these degrees, or -1.
    int heardAzimuth(double degrees)
    {
        for (auto& [instance, probe] : probes) {
            double value = 0.0;
            if (probe->lastValue(5, value) && std::abs(value - degrees) < 1e-3)
                return instance;
        }
        return -1;
    }

    UiProbe& probe(int instance) { return *probes.at(instance); }
    // How many instances the server knows.
    size_t size() const { return probes.size(); }

private:
    std::map<int, std::unique_ptr<UiProbe>> probes;
};

} // namespace HostingTest
