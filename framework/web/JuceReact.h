#pragma once
// The link between a plug-in processor and its web page: a UI client of the
// process's UI server, registered as a new instance of one UI kind. Messages
// from the server call the handler of their key (a parameter update, a
// gesture or an action of the owner); value changes of bound parameters go
// to the server, except those made on the UI client thread, which came from
// the server and must not be echoed back.
//
// Two phases: the constructor binds the gestures and the processor's
// parameters (parameter i on key i + 5); the owner then binds its own keys;
// connect() opens the client, waits for it to be ready and asks for the
// instance's stored values. The replay runs the handlers on the UI client
// thread, so no handler is replaced once connect() has been called.
//
// The instance is a new one, so its stored values are the server's
// defaults. The replay can arrive at any time, also after the owner has set
// and announced a value of its own and before that announcement comes back.
// A key already sent since connecting drops its replayed value, which is
// older; keys the owner sets before announcing them (a preparation's
// choice) decline the replay altogether. The owner changes a value before
// it announces it, so the replay can still replace a value that is not yet
// marked as sent: the first announcement of a key the replay has set puts
// the owner's value back.
#include "framework/parameters/AudioParameter.h"

#include "shell/UIClient.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace ZEV {
namespace UI {

// Keys the server keeps per instance of the kinds that have a web page.
constexpr std::size_t bridgeKeyCount(UIID kind)
{
    return kind == UIID::Converter ? 12 : kind == UIID::Control ? 28 : 0;
}

// A message value the handlers may take: finite and within int32, so that
// gesture keys, list indices and frame offsets convert to int soundly and
// every parameter value converts to float.
inline bool isUsableBridgeValue(double value)
{
    return std::isfinite(value) && value >= double(std::numeric_limits<std::int32_t>::min())
        && value <= double(std::numeric_limits<std::int32_t>::max());
}

template <UIID kind>
class JuceReact {
public:
    static constexpr std::size_t kNumKeys = bridgeKeyCount(kind);
    static_assert(kNumKeys > 0, "only the converter and the controller have a web page");

    struct MessageHandler {
        std::function<void(double)> callback = [](double) {};
        AudioParameter* parameter = nullptr;
        // Whether the replay of the instance's stored values reaches the callback.
        bool takesReplay = true;
    };

    // The owner replaces callbacks of its own keys here, before connect().
    std::array<MessageHandler, kNumKeys> handlers;
    std::unique_ptr<IClient> client;
    EventHandler eventHandler;
    std::atomic<unsigned short> instance { kNoInstance };
    // The UI client I/O thread, known once the instance has arrived; a
    // default pthread_t is no thread.
    std::atomic<pthread_t> clientThread { pthread_t() };

    // Binds the gestures and every parameter of the processor; does not connect.
    JuceReact(juce::AudioProcessor* owner, unsigned long port, bool requestState)
        : serverPort(static_cast<unsigned short>(port & 0xffffu)), askForState(requestState)
    {
        handlers[kKeyGestureBegin].callback = [this](double value) { gesture(value, true); };
        handlers[kKeyGestureEnd].callback = [this](double value) { gesture(value, false); };
        auto const& parameters = owner->getParameters();
        for (int index = 0; index < parameters.size(); ++index) {
            std::size_t const key = std::size_t(index) + kFirstPropertyKey;
            if (key >= kNumKeys)
                break;
            if (auto* parameter = dynamic_cast<AudioParameter*>(parameters[index]))
                setParamHandler(static_cast<unsigned short>(key), parameter);
        }
        eventHandler.onInstance = [this](unsigned short number) {
            clientThread.store(pthread_self());
            instance.store(number);
        };
        eventHandler.onMessage = [this](Message* message) { onMessage(message); };
    }

    // Parameter senders stop first; deleting the client waits for its I/O
    // thread, so no handler runs once the handlers go.
    ~JuceReact()
    {
        for (auto& handler : handlers)
            if (handler.parameter != nullptr)
                handler.parameter->valueCallback = [](AudioParameter*, double) {};
        liveClient.store(nullptr);
        client.reset();
    }

    // Binds a parameter to a key: messages of the key set the parameter,
    // its changes are sent on the key. Before connect() only.
    void setParamHandler(unsigned short key, AudioParameter* parameter)
    {
        jassert(!connecting);
        if (key >= kNumKeys || parameter == nullptr || connecting)
            return;
        handlers[key].parameter = parameter;
        handlers[key].callback = [parameter](double value) {
            if (isUsableBridgeValue(value))
                parameter->updateDenormalisedValue(static_cast<float>(value));
        };
        parameter->valueCallback = [this, key](AudioParameter*, double value) { send(key, value); };
    }

    // Opens the client (blocks while it connects, then up to about 2 s until
    // it is ready) and asks for the instance's stored values. Once only.
    void connect()
    {
        if (connecting)
            return;
        connecting = true;
        client = IClient::createClient("127.0.0.1", serverPort, eventHandler, kind);
        liveClient.store(client.get());
        for (int waits = 0; client->getStatus() != Status::Ready && waits < kReadyWaits; ++waits)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A client that is not ready answers NoState and sends nothing: the
        // plug-in then carries on without its page.
        if (askForState) {
            // The server answers with every key in order; the last one ends the replay.
            replaying.store(true);
            if (client->getState() != Status::Success)
                replaying.store(false);
        }
    }

    // Whether the replay of the instance's stored values is still under way.
    bool replayPending() const { return replaying.load(); }

    bool isClientThread() const { return pthread_equal(pthread_self(), clientThread.load()) != 0; }

    // Sends a value of the owner, unless it came from the server (on the
    // client thread) or no client exists yet. A client that is not ready
    // or whose queue is full drops it; the page asks for the state anyway.
    // The first value of a key since connecting may wait for the replay's
    // handler of that key, if it is running.
    void send(unsigned short key, double value)
    {
        if (isClientThread())
            return;
        if (IClient* target = liveClient.load()) {
            if (key < kNumKeys && !sentSinceConnecting[key].load())
                markSent(key, value);
            (void)target->send(key, value);
        }
    }

private:
    static constexpr int kReadyWaits = 2000;

    void onMessage(Message* message)
    {
        if (message == nullptr || message->key >= kNumKeys)
            return;
        bool const fromReplay = replaying.load();
        if (fromReplay)
            replay(message->key, message->value);
        else if (isUsableBridgeValue(message->value))
            handlers[message->key].callback(message->value);
        // The replay ends once its last key has been handled.
        if (fromReplay && message->key == kNumKeys - 1)
            replaying.store(false);
    }

    // The check and the handler are one step for the owner's first
    // announcement of the key (markSent), which waits for the handler; no
    // lock is held while it runs.
    void replay(unsigned short key, double value)
    {
        {
            std::lock_guard<std::mutex> guard(replayLock);
            if (!handlers[key].takesReplay || sentSinceConnecting[key].load() || !isUsableBridgeValue(value))
                return;
            replayingKey = key;
        }
        handlers[key].callback(value);
        {
            std::lock_guard<std::mutex> guard(replayLock);
            replayingKey = kNoKey;
            replayedSinceConnecting[key] = true;
        }
        replayKeyDone.notify_all();
    }

    // The owner set its value before this first announcement; a replayed
    // value set since connecting, also in between, is older and gives way.
    void markSent(unsigned short key, double value)
    {
        bool replayed = false;
        {
            std::unique_lock<std::mutex> guard(replayLock);
            sentSinceConnecting[key].store(true);
            replayKeyDone.wait(guard, [&] { return replayingKey != key; });
            replayed = replayedSinceConnecting[key];
        }
        if (replayed)
            putBack(key, value);
    }

    void putBack(unsigned short key, double value)
    {
        if (AudioParameter* parameter = handlers[key].parameter) {
            // Through setValue, as the owner set it: exactly the host's
            // value, which the handler's float in parameter units is not.
            // When the value was not replaced this is no change.
            parameter->setValue(static_cast<float>(parameter->normalise(value)));
        } else if (isUsableBridgeValue(value)) {
            handlers[key].callback(value);
        }
    }

    // The value of a gesture message is the key of the edited parameter.
    void gesture(double value, bool begins)
    {
        if (!isUsableBridgeValue(value))
            return;
        auto const key = static_cast<unsigned short>(static_cast<int>(value));
        if (key >= kNumKeys)
            return;
        if (AudioParameter* parameter = handlers[key].parameter)
            parameter->setAutomating(begins);
    }

    unsigned short const serverPort;
    bool const askForState;
    bool connecting = false;
    std::atomic<IClient*> liveClient { nullptr };
    std::atomic<bool> replaying { false };
    std::array<std::atomic<bool>, kNumKeys> sentSinceConnecting {};
    static constexpr std::size_t kNoKey = kNumKeys;
    std::mutex replayLock;
    std::condition_variable replayKeyDone;
    // Under replayLock: the key whose replayed value is being handled, and
    // the keys that took a replayed value.
    std::size_t replayingKey = kNoKey;
    std::array<bool, kNumKeys> replayedSinceConnecting {};

    JUCE_DECLARE_NON_COPYABLE(JuceReact)
};

} // namespace UI
} // namespace ZEV
