// Per-kind instance tables, listeners, replay and names.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "shell/StateManager.h"

using namespace ZEV::UI;

namespace {

// One recorder serves several listeners. Each callback carries the id it was made for, so a test
// can tell who was called, and in what order, from a single list.
struct Recorder {
    struct Call {
        unsigned long listener;
        unsigned short uiid, instance, key;
        double value;
        bool operator==(const Call& o) const
        {
            return std::tie(listener, uiid, instance, key, value) ==
                   std::tie(o.listener, o.uiid, o.instance, o.key, o.value);
        }
    };
    std::vector<Call> calls;
    std::vector<std::pair<unsigned long, std::string>> names;
    // Kept apart from the text because the reported length includes the terminating zero:
    // "Helmix1" has 7 characters and arrives with length 8.
    std::vector<unsigned long> nameLengths;

    StateManager::PropertyCallback property(unsigned long id)
    {
        // The callback keeps a pointer to this recorder, so the recorder must stay where it is for
        // as long as callbacks can run.
        return [this, id](unsigned short u, unsigned short i, unsigned short k, double v) {
            calls.push_back({id, u, i, k, v});
        };
    }
    StateManager::NameCallback name(unsigned long id)
    {
        return [this, id](char* text, unsigned long length) {
            // Copies the text up to its terminating zero, so the pointer has to be valid only
            // during the call.
            names.emplace_back(id, std::string(text));
            nameLengths.push_back(length);
        };
    }
};

class StateManagerTest : public ::testing::Test {
protected:
    Status attach(UIID kind, unsigned short instance, unsigned long id)
    {
        // The same id tags the recorded calls and identifies the listener to the manager, so the
        // two can be compared directly.
        return state.registerListener(kind, instance, rec.property(id), rec.name(id), id);
    }
    // GoogleTest builds a new fixture for each test, so instance numbers start again from 0.
    StateManager state;
    Recorder rec;
};

TEST_F(StateManagerTest, CountersArePerKindAndNeverReused)
{
    EXPECT_EQ(state.registerInstance(UIID::Control), 0);
    EXPECT_EQ(state.registerInstance(UIID::Control), 1);
    EXPECT_EQ(state.registerInstance(UIID::Control), 2);
    EXPECT_EQ(state.registerInstance(UIID::Spatialiser), 0);
    EXPECT_EQ(state.registerInstance(UIID::None), kNoInstance);
    EXPECT_FALSE(state.instanceExists(UIID::None, 0));
    // A number outside the known kinds is turned away like None, with the reserved value
    // kNoInstance.
    EXPECT_EQ(state.registerInstance(static_cast<UIID>(9)), kNoInstance);

    // Instance 2 of control loses its only listener: it goes, and the next
    // registration gets a fresh, higher number.
    ASSERT_EQ(attach(UIID::Control, 2, 77), Status::Success);
    state.unregisterListeners(77);
    EXPECT_FALSE(state.instanceExists(UIID::Control, 2));
    // Instance 2 is gone, yet the next number is 3: numbers come from a counter that does not step
    // back, so an old number cannot come to mean a new instance.
    EXPECT_EQ(state.registerInstance(UIID::Control), 3);
}

TEST_F(StateManagerTest, ExplicitRegistration)
{
    EXPECT_TRUE(state.registerInstance(UIID::Converter, 5));
    EXPECT_FALSE(state.registerInstance(UIID::Converter, 5));
    EXPECT_FALSE(state.registerInstance(UIID::None, 0));
    // kNoInstance is the failure value of the other overload, so it cannot also name an instance.
    EXPECT_FALSE(state.registerInstance(UIID::Converter, kNoInstance));
    EXPECT_TRUE(state.instanceExists(UIID::Converter, 5));
    EXPECT_FALSE(state.instanceExists(UIID::Encoder, 5));
}

TEST_F(StateManagerTest, InitialTablesOfEveryKind)
{
    for (UIID kind : {UIID::Converter, UIID::Control, UIID::Encoder, UIID::Spatialiser})
        ASSERT_EQ(state.registerInstance(kind), 0);

    // The array index is the key. Entry 0 just fills the place of a key that does not exist, which
    // is why the loop below starts at 1, and 28 slots mean keys 1 to 27.
    const double controlTable[28] = {
        0,   -1.0, -1.0, -1.0, -1.0, // 0 (not held), 1-4
        12.0, 20.0, 18.0, 0, 0.8,    // 5-9
        0,   0,    0,    0,   90.0,  // 10-14
        -1.0, 1.0, 0,    0,   1.0,   // 15-19
        1.0, 0,    0,    -1.0, 0,    // 20-24
        1.0, 0,    25.0,             // 25-27
    };
    const auto* control = state.findState(UIID::Control, 0);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->slotCount, 28);
    for (unsigned short key = 1; key < 28; ++key)
        EXPECT_EQ(control->get(key), controlTable[key]) << "control key " << key;

    const auto* spat = state.findState(UIID::Spatialiser, 0);
    ASSERT_NE(spat, nullptr);
    EXPECT_EQ(spat->slotCount, 27);
    for (unsigned short key = 1; key < 27; ++key) {
        // Picks keys 7, 10, 13 and so on up to 25, which start at 1.0. The lower bound is needed
        // because key 4 would give -3 % 3, which is also 0.
        const bool distance = key >= 7 && (key - 7) % 3 == 0;
        EXPECT_EQ(spat->get(key), distance ? 1.0 : 0.0) << "spatialiser key " << key;
    }
    for (UIID kind : {UIID::Converter, UIID::Encoder}) {
        const auto* s = state.findState(kind, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->slotCount, StateManager::slotCountOf(kind));
        for (unsigned short key = 1; key < s->slotCount; ++key)
            EXPECT_EQ(s->get(key), 0.0);
    }
    EXPECT_EQ(StateManager::slotCountOf(UIID::Converter), 12);
    EXPECT_EQ(StateManager::slotCountOf(UIID::Encoder), 16);
}

TEST_F(StateManagerTest, UpdateResultsAndRelayToEveryListenerInOrder)
{
    ASSERT_EQ(state.registerInstance(UIID::Control), 0);
    ASSERT_EQ(state.registerInstance(UIID::Converter), 0);
    ASSERT_EQ(attach(UIID::Control, 0, 1), Status::Success);
    ASSERT_EQ(attach(UIID::Control, 0, 2), Status::Success);

    EXPECT_EQ(state.updateState(UIID::Control, 0, 12, 30.0), Status::Success);
    // Both listeners get the same update in the order they were registered. The second number in
    // each entry is the kind, 1 for Control.
    EXPECT_EQ(rec.calls, (std::vector<Recorder::Call>{{1, 1, 0, 12, 30.0}, {2, 1, 0, 12, 30.0}}));

    rec.calls.clear();
    // The key limit depends on the kind. 0 is refused, 28 is the first key past Control's slots,
    // and 27 would do for Control but lies beyond the 12 slots of a Converter.
    EXPECT_EQ(state.updateState(UIID::Control, 0, 0, 1.0), Status::NoProperty);
    EXPECT_EQ(state.updateState(UIID::Control, 0, 28, 1.0), Status::NoProperty);
    EXPECT_EQ(state.updateState(UIID::Converter, 0, 27, 1.0), Status::NoProperty);
    EXPECT_EQ(state.updateState(UIID::Control, 1, 12, 1.0), Status::NoState);
    EXPECT_EQ(state.updateState(UIID::None, 0, 12, 1.0), Status::NoState);
    EXPECT_EQ(state.updateState(static_cast<UIID>(9), 0, 12, 1.0), Status::NoState);
    // An update that is refused must not reach a listener.
    EXPECT_TRUE(rec.calls.empty());

    // Gesture keys are stored and relayed like properties; no range check.
    EXPECT_EQ(state.updateState(UIID::Control, 0, 1, 12.0), Status::Success);
    EXPECT_EQ(state.updateState(UIID::Control, 0, 9, 1e300), Status::Success);
    EXPECT_EQ(state.findState(UIID::Control, 0)->get(9), 1e300);
    // Two accepted updates, each relayed to two listeners.
    EXPECT_EQ(rec.calls.size(), 4u);
}

TEST_F(StateManagerTest, ReplaySendsPropertiesThenName)
{
    ASSERT_EQ(state.registerInstance(UIID::Control), 0);
    ASSERT_EQ(attach(UIID::Control, 0, 1), Status::Success);
    ASSERT_EQ(attach(UIID::Control, 0, 2), Status::Success);
    ASSERT_EQ(state.updateState(UIID::Control, 0, 12, 30.0), Status::Success);
    // The update above has already been relayed, so those calls are dropped before the replay is
    // counted.
    rec.calls.clear();

    EXPECT_EQ(state.sendState(UIID::Control, 0, 2), Status::Success);
    ASSERT_EQ(rec.calls.size(), 23u); // keys 5 to 27, only to listener 2
    for (unsigned short i = 0; i < 23; ++i) {
        EXPECT_EQ(rec.calls[i].listener, 2u);
        EXPECT_EQ(rec.calls[i].key, 5 + i);
    }
    // Replay starts at key 5, so a key's call is at index key - 5. Key 12 shows the updated value
    // and key 27 its initial 25.0.
    EXPECT_EQ(rec.calls[12 - 5].value, 30.0);
    EXPECT_EQ(rec.calls[27 - 5].value, 25.0);
    // No name has been set, so the replay leaves out the name callback.
    EXPECT_TRUE(rec.names.empty());

    ASSERT_EQ(state.setName(UIID::Control, 0, "Helmix1"), Status::Success);
    // Setting a name notifies the listeners at once. Both lists are cleared so that the checks
    // below see just the replay.
    rec.calls.clear();
    rec.names.clear();
    rec.nameLengths.clear();
    EXPECT_EQ(state.sendState(UIID::Control, 0, 1), Status::Success);
    EXPECT_EQ(rec.calls.size(), 23u);
    ASSERT_EQ(rec.names.size(), 1u);
    EXPECT_EQ(rec.names[0], std::make_pair(1ul, std::string("Helmix1")));
    EXPECT_EQ(rec.nameLengths[0], 8u);

    // The two failures differ: here the instance exists but has no such listener, while in the
    // next line the instance itself does not exist.
    EXPECT_EQ(state.sendState(UIID::Control, 0, 99), Status::ListenerError);
    EXPECT_EQ(state.sendState(UIID::Control, 5, 1), Status::NoState);
}

TEST_F(StateManagerTest, ReplayCountsPerKind)
{
    // Replay leaves out keys 0 to 4, so each count is the slot count minus 5: 12 gives 7, 28 gives
    // 23, 16 gives 11 and 27 gives 22.
    const std::pair<UIID, size_t> kinds[] = {
        {UIID::Converter, 7}, {UIID::Control, 23}, {UIID::Encoder, 11}, {UIID::Spatialiser, 22}};
    for (const auto& k : kinds) {
        rec.calls.clear();
        ASSERT_EQ(state.registerInstance(k.first), 0);
        ASSERT_EQ(attach(k.first, 0, 5), Status::Success);
        ASSERT_EQ(state.sendState(k.first, 0, 5), Status::Success);
        EXPECT_EQ(rec.calls.size(), k.second);
    }
}

TEST_F(StateManagerTest, ListenerIdsAreUniquePerState)
{
    ASSERT_EQ(state.registerInstance(UIID::Converter), 0);
    ASSERT_EQ(state.registerInstance(UIID::Converter), 1);
    EXPECT_EQ(attach(UIID::Converter, 0, 9), Status::Success);
    // An id can be used once per instance, but the same id may listen to several instances, as the
    // next line shows.
    EXPECT_EQ(attach(UIID::Converter, 0, 9), Status::ListenerError);
    EXPECT_EQ(attach(UIID::Converter, 1, 9), Status::Success);
    EXPECT_EQ(attach(UIID::Converter, 2, 9), Status::NoState);
    EXPECT_EQ(attach(UIID::None, 0, 9), Status::NoState);

    // Unregistering 9 drops both states (no listener left), keeps others.
    ASSERT_EQ(state.registerInstance(UIID::Converter), 2);
    ASSERT_EQ(attach(UIID::Converter, 2, 9), Status::Success);
    ASSERT_EQ(attach(UIID::Converter, 2, 10), Status::Success);
    ASSERT_EQ(state.registerInstance(UIID::Encoder), 0); // never had a listener
    // Removes the id from its instances and then drops those left without listeners. The Encoder
    // goes as well although id 9 was not attached to it, so an instance that still has no listener
    // does not survive this call.
    state.unregisterListeners(9);
    EXPECT_FALSE(state.instanceExists(UIID::Converter, 0));
    EXPECT_FALSE(state.instanceExists(UIID::Converter, 1));
    EXPECT_TRUE(state.instanceExists(UIID::Converter, 2));
    EXPECT_FALSE(state.instanceExists(UIID::Encoder, 0));
    // The instance that is left must have lost listener 9 but still relay to listener 10.
    ASSERT_EQ(state.updateState(UIID::Converter, 2, 5, 1.0), Status::Success);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].listener, 10u);
}

TEST_F(StateManagerTest, NamesUpToTheLimit)
{
    ASSERT_EQ(state.registerInstance(UIID::Spatialiser), 0);
    ASSERT_EQ(attach(UIID::Spatialiser, 0, 1), Status::Success);

    // With the terminating zero this makes 65535, the largest length that fits 16 bits. One more
    // character would need 65536.
    const std::string longest(65534, 'n');
    EXPECT_EQ(state.setName(UIID::Spatialiser, 0, longest.c_str()), Status::Success);
    ASSERT_EQ(rec.nameLengths.size(), 1u);
    EXPECT_EQ(rec.nameLengths[0], 65535u);
    EXPECT_EQ(state.findState(UIID::Spatialiser, 0)->name, longest);

    const std::string tooLong(65535, 'x');
    EXPECT_EQ(state.setName(UIID::Spatialiser, 0, tooLong.c_str()), Status::NameTooLong);
    // The long name is refused as a whole: the earlier name stays, it is not cut short, and the
    // listener hears nothing.
    EXPECT_EQ(state.findState(UIID::Spatialiser, 0)->name, longest);
    EXPECT_EQ(rec.nameLengths.size(), 1u);

    EXPECT_EQ(state.setName(UIID::Spatialiser, 1, "x"), Status::NoState);
    EXPECT_EQ(state.setName(UIID::None, 0, "x"), Status::NoState);
}

} // namespace
