#pragma once
// A second UI client on a spatialiser instance, as the video player's mirror
// of the instance is: it sends to the server, records what the server sends
// it, and can hold the process's UI client I/O thread (shared by every
// client of the process) inside its callback.
#include "shell/UIClient.h"
#include "shell/ZEV_PluginShell.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ZEVTest {

class UiPeer {
public:
    struct Record {
        unsigned short key;
        double value;
    };

    explicit UiPeer(unsigned short instance)
    {
        handler.onMessage = [this](ZEV::UI::Message* message) { onMessage(*message); };
        client = ZEV::UI::IClient::createClient("127.0.0.1", ZEV::PluginShell::get()->uiServerPort.load(), handler,
                                                ZEV::UI::UIID::Spatialiser, instance);
    }

    ~UiPeer()
    {
        release();
        client.reset();
    }

    bool isReady() { return client->getStatus() == ZEV::UI::Status::Ready; }
    ZEV::UI::Status send(unsigned short key, double value) { return client->send(key, value); }

    std::vector<Record> received()
    {
        std::lock_guard<std::mutex> guard(lock);
        return records;
    }

    // Values of key in arrival order.
    std::vector<double> valuesOf(unsigned short key)
    {
        std::vector<double> values;
        for (auto const& record : received())
            if (record.key == key)
                values.push_back(record.value);
        return values;
    }

    // The server's current values of keys 5 to 26: asks for the instance's
    // state and collects the replay, which ends with key 26. Empty on timeout.
    std::map<unsigned short, double> askState(int milliseconds = 3000)
    {
        std::size_t const start = received().size();
        if (client->getState() != ZEV::UI::Status::Success)
            return {};
        std::unique_lock<std::mutex> guard(lock);
        bool const complete = changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] {
            for (std::size_t index = start; index < records.size(); ++index)
                if (records[index].key == kLastKey)
                    return true;
            return false;
        });
        if (!complete)
            return {};
        std::map<unsigned short, double> state;
        for (std::size_t index = start; index < records.size() && state.count(kLastKey) == 0; ++index)
            state[records[index].key] = records[index].value;
        return state;
    }

    // The next message with key holds this client's callback, and with it
    // the I/O thread of every client of the process, until release().
    void stallOn(unsigned short key)
    {
        std::lock_guard<std::mutex> guard(lock);
        stallKey = key;
        stalling = true;
    }

    bool waitUntilStalled(int milliseconds = 3000)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return stalled; });
    }

    void release()
    {
        std::lock_guard<std::mutex> guard(lock);
        stalling = false;
        changed.notify_all();
    }

private:
    static constexpr unsigned short kLastKey = 26;

    void onMessage(const ZEV::UI::Message& message)
    {
        std::unique_lock<std::mutex> guard(lock);
        records.push_back({ message.key, message.value });
        if (stalling && message.key == stallKey) {
            stalled = true;
            changed.notify_all();
            changed.wait(guard, [this] { return !stalling; });
        }
        changed.notify_all();
    }

    ZEV::UI::EventHandler handler;
    std::unique_ptr<ZEV::UI::IClient> client;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Record> records;
    unsigned short stallKey = 0;
    bool stalling = false;
    bool stalled = false;
};

} // namespace ZEVTest
