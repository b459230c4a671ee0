#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/UIMessage.h"

namespace ZEV {
namespace UI {

// The UI server's store of user-interface state: per UI kind, per instance, a
// fixed table of property values, an optional name and the listeners (one per
// attached connection) that hear every change. Used from one thread only (the
// server's event loop); no lock. Listener callbacks run synchronously and
// must not change the listener list they are called from.
class StateManager {
public:
    using PropertyCallback =
        std::function<void(unsigned short uiid, unsigned short instance, unsigned short key, double value)>;
    // length counts the terminating zero.
    using NameCallback = std::function<void(char* name, unsigned long length)>;

    struct ParameterListener {
        unsigned short uiid = 0;
        unsigned short instance = 0;
        PropertyCallback onProperty;
        NameCallback onName;
        unsigned long id = 0; // chosen by the caller, unique within one state
    };

    // One registered instance.
    class State {
    public:
        // Fill a state with the control or spatialiser table.
        static void initControlUI(State& state, unsigned short instance);
        static void initSpatialiserUI(State& state, unsigned short instance);

        // False when a listener with that id is already there.
        bool addListener(ParameterListener listener);
        // Removes the listener with that id, if any; returns how many are left.
        std::size_t removeListener(unsigned long id);
        // False when the state does not hold key.
        bool set(unsigned short key, double value);
        void updateListeners(unsigned short key, double value);
        // Replays keys 5 and up, then the name if set, to listener id; false
        // when no listener has that id.
        bool sendState(unsigned long id);
        // Stored value, or 0.0 for a key the state does not hold.
        double get(unsigned short key) const;
        bool holds(unsigned short key) const { return key >= 1 && key < slotCount; }
        void notifyName();

        // Values indexed by key; keys 1 to slotCount - 1 are held, key 0 never.
        std::vector<double> values;
        std::vector<ParameterListener> listeners;
        unsigned short uiid = 0;
        unsigned short instance = 0;
        std::string name;
        unsigned short slotCount = 0;

    private:
        void fill(unsigned short kind, unsigned short number, unsigned short slots, double initial);
        friend class StateManager;
    };

    StateManager() = default;

    // The next instance number of the kind, or kNoInstance when it cannot.
    unsigned short registerInstance(UIID uiid);
    // Creates instance number with the kind's initial table; false when it
    // exists, the kind has no table, or number is kNoInstance.
    bool registerInstance(UIID uiid, unsigned short number);
    bool instanceExists(UIID uiid, unsigned short number) const;

    Status registerListener(UIID uiid, unsigned short instance, PropertyCallback onProperty,
                            NameCallback onName, unsigned long id);
    // Detaches id everywhere; drops states left without listeners.
    void unregisterListeners(unsigned long id);
    Status updateState(UIID uiid, unsigned short instance, unsigned short key, double value);
    Status sendState(UIID uiid, unsigned short instance, unsigned long id);
    Status setName(UIID uiid, unsigned short instance, const char* name);

    // For tests of running out of numbers: the next number registerInstance
    // tries for the kind; any thread, before the registrations it affects.
    void setNextInstance(UIID uiid, unsigned short number);

    // The state of an instance, or null (for inspection).
    const State* findState(UIID uiid, unsigned short instance) const;

    // Slot count of a kind's table, 0 for a kind without one.
    static unsigned short slotCountOf(UIID uiid);

private:
    static constexpr unsigned kKinds = 4;
    State* find(UIID uiid, unsigned short instance);

    std::map<unsigned short, State> states[kKinds];
    // Atomic only so that a test may set it from its own thread.
    std::atomic<unsigned short> nextInstance[kKinds] = {{0}, {0}, {0}, {0}};
};

} // namespace UI
} // namespace ZEV
