#pragma once
#include <cstddef>
#include <vector>

namespace ZEV {

// Registered callback objects, called in registration order. A repeated
// registration adds a second entry; removal takes the first equal entry.
template <typename ListenerType>
struct EventBroadcaster {
    void addListener(ListenerType* listener) { listeners.push_back(listener); }

    void removeListener(ListenerType* listener)
    {
        for (auto it = listeners.begin(); it != listeners.end(); ++it)
            if (*it == listener) {
                listeners.erase(it);
                return;
            }
    }

    // Calls (listener->*callback)(args...) on every entry, on this thread.
    template <typename Callback, typename... Args>
    void call(Callback callback, Args const&... args)
    {
        for (std::size_t i = 0; i < listeners.size(); ++i)
            (listeners[i]->*callback)(args...);
    }

    std::vector<ListenerType*> listeners;
};

} // namespace ZEV
