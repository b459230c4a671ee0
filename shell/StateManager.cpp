/*
 * Keeps one State per kind and instance number, holding a table of property values, a name and the
 * attached listeners. An instance has to be registered before a listener can attach or a value be
 * set. A change is stored first and then passed synchronously to every listener of that state,
 * while a replay goes to one listener only. States live as long as they have listeners: detaching
 * a connection also removes the states left with none.
 */
#include "shell/StateManager.h"

#include <cstring>
#include <utility>

namespace ZEV {
namespace UI {

namespace {

unsigned kindIndex(UIID uiid) { return static_cast<unsigned>(uiid); }

} // namespace

// The counts include slot 0, which is never held. A count of 12 therefore means keys 1 to 11.
unsigned short StateManager::slotCountOf(UIID uiid)
{
    switch (uiid) {
    case UIID::Converter: return 12;
    case UIID::Control: return 28;
    case UIID::Encoder: return 16;
    case UIID::Spatialiser: return 27;
    default: return 0;
    }
}

// slots must be at least 1, because values[0] is written after the table is sized. That write also
// replaces the initial value there, which is -1.0 for the control table.
void StateManager::State::fill(unsigned short kind, unsigned short number, unsigned short slots,
                               double initial)
{
    uiid = kind;
    instance = number;
    slotCount = slots;
    values.assign(slots, initial);
    values[0] = 0.0; // key 0 is never held
}

void StateManager::State::initControlUI(State& state, unsigned short instance)
{
    state.fill(static_cast<unsigned short>(UIID::Control), instance, slotCountOf(UIID::Control), -1.0);
    // Pairs of key and starting value. Keys 1 to 4, 15 and 23 are not listed and keep the -1.0
    // from fill. Each key must stay below the slot count of 28, as the loop indexes without a
    // check.
    static const std::pair<unsigned short, double> overrides[] = {
        {7, 18.0}, {6, 20.0}, {5, 12.0}, {9, 0.8},  {8, 0.0},  {14, 90.0}, {13, 0.0},
        {16, 1.0}, {17, 0.0}, {18, 0.0}, {12, 0.0}, {10, 0.0}, {11, 0.0},  {19, 1.0},
        {20, 1.0}, {25, 1.0}, {24, 0.0}, {21, 0.0}, {22, 0.0}, {26, 0.0},  {27, 25.0},
    };
    for (const auto& o : overrides)
        state.values[o.first] = o.second;
}

void StateManager::State::initSpatialiserUI(State& state, unsigned short instance)
{
    state.fill(static_cast<unsigned short>(UIID::Spatialiser), instance,
               slotCountOf(UIID::Spatialiser), 0.0);
    for (unsigned short source = 0; source < 7; ++source)
        state.values[7 + 3 * source] = 1.0; // distances
}

bool StateManager::State::addListener(ParameterListener listener)
{
    // Ids must be unique within a state, since removeListener and sendState both stop at the first
    // match.
    for (const auto& l : listeners)
        if (l.id == listener.id)
            return false;
    listeners.push_back(std::move(listener));
    return true;
}

std::size_t StateManager::State::removeListener(unsigned long id)
{
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->id == id) {
            // erase invalidates the iterator, so the loop must end here.
            listeners.erase(it);
            break;
        }
    }
    return listeners.size();
}

// Stores without telling anyone; updateState follows it with updateListeners.
bool StateManager::State::set(unsigned short key, double value)
{
    if (!holds(key))
        return false;
    values[key] = value;
    return true;
}

void StateManager::State::updateListeners(unsigned short key, double value)
{
    for (auto& l : listeners)
        if (l.onProperty)
            l.onProperty(uiid, instance, key, value);
}

void StateManager::State::notifyName()
{
    // The length includes the terminating zero, so clearing a name still sends one byte.
    for (auto& l : listeners)
        if (l.onName)
            l.onName(&name[0], static_cast<unsigned long>(name.size() + 1));
}

bool StateManager::State::sendState(unsigned long id)
{
    for (auto& l : listeners) {
        if (l.id != id)
            continue;
        // Slots below kFirstPropertyKey are held but not replayed. With a first key of 5, a
        // 12-slot table sends keys 5 to 11.
        if (l.onProperty)
            for (unsigned short key = kFirstPropertyKey; key < slotCount; ++key)
                l.onProperty(l.uiid, l.instance, key, values[key]);
        if (!name.empty() && l.onName)
            l.onName(&name[0], static_cast<unsigned long>(name.size() + 1));
        return true;
    }
    return false;
}

double StateManager::State::get(unsigned short key) const
{
    return holds(key) ? values[key] : 0.0;
}

unsigned short StateManager::registerInstance(UIID uiid)
{
    const unsigned kind = kindIndex(uiid);
    if (kind >= kKinds)
        return kNoInstance;
    const unsigned short number = nextInstance[kind].load(std::memory_order_relaxed);
    // kNoInstance means "none" to every caller, so it is never handed out:
    // a kind whose numbers are used up registers nothing more.
    if (!registerInstance(uiid, number))
        return kNoInstance;
    // The counter moves only after a successful registration. When it reaches kNoInstance it stays
    // there, and later calls keep failing instead of wrapping to numbers already used.
    nextInstance[kind].store(static_cast<unsigned short>(number + 1), std::memory_order_relaxed);
    return number;
}

bool StateManager::registerInstance(UIID uiid, unsigned short number)
{
    const unsigned kind = kindIndex(uiid);
    if (kind >= kKinds || number == kNoInstance)
        return false;
    if (states[kind].count(number) != 0)
        return false;
    // operator[] creates the empty state, which the switch then fills. The duplicate check above
    // keeps this from resetting a live instance.
    State& state = states[kind][number];
    switch (uiid) {
    case UIID::Control: State::initControlUI(state, number); break;
    case UIID::Spatialiser: State::initSpatialiserUI(state, number); break;
    default: state.fill(static_cast<unsigned short>(uiid), number, slotCountOf(uiid), 0.0); break;
    }
    return true;
}

void StateManager::setNextInstance(UIID uiid, unsigned short number)
{
    const unsigned kind = kindIndex(uiid);
    if (kind < kKinds)
        nextInstance[kind].store(number, std::memory_order_relaxed);
}

bool StateManager::instanceExists(UIID uiid, unsigned short number) const
{
    return findState(uiid, number) != nullptr;
}

const StateManager::State* StateManager::findState(UIID uiid, unsigned short instance) const
{
    const unsigned kind = kindIndex(uiid);
    if (kind >= kKinds)
        return nullptr;
    auto it = states[kind].find(instance);
    return it == states[kind].end() ? nullptr : &it->second;
}

StateManager::State* StateManager::find(UIID uiid, unsigned short instance)
{
    // Casting const away is sound because this method is not const, so the state found belongs to
    // a modifiable object.
    return const_cast<State*>(findState(uiid, instance));
}

Status StateManager::registerListener(UIID uiid, unsigned short instance, PropertyCallback onProperty,
                                      NameCallback onName, unsigned long id)
{
    State* state = find(uiid, instance);
    if (state == nullptr)
        return Status::NoState;
    ParameterListener listener;
    listener.uiid = static_cast<unsigned short>(uiid);
    listener.instance = instance;
    listener.onProperty = std::move(onProperty);
    listener.onName = std::move(onName);
    listener.id = id;
    // ListenerError here means that the id is already attached to this state.
    return state->addListener(std::move(listener)) ? Status::Success : Status::ListenerError;
}

void StateManager::unregisterListeners(unsigned long id)
{
    for (auto& kind : states) {
        for (auto it = kind.begin(); it != kind.end();) {
            // A state that never had a listener also returns 0. An instance made for a page but
            // not yet attached is therefore dropped when any connection closes, and
            // ServerProtocol::instanceForPage makes it again under the same number.
            if (it->second.removeListener(id) == 0)
                it = kind.erase(it);
            else
                ++it;
        }
    }
}

Status StateManager::updateState(UIID uiid, unsigned short instance, unsigned short key, double value)
{
    State* state = find(uiid, instance);
    if (state == nullptr)
        return Status::NoState;
    // An unknown key returns before the listeners are called, so they hear only values that were
    // stored.
    if (!state->set(key, value))
        return Status::NoProperty;
    state->updateListeners(key, value);
    return Status::Success;
}

Status StateManager::sendState(UIID uiid, unsigned short instance, unsigned long id)
{
    State* state = find(uiid, instance);
    if (state == nullptr)
        return Status::NoState;
    return state->sendState(id) ? Status::Success : Status::ListenerError;
}

Status StateManager::setName(UIID uiid, unsigned short instance, const char* name)
{
    const std::size_t length = name ? std::strlen(name) : 0;
    // One is added for the terminating zero. The check comes before the lookup, so a name that is
    // too long gives NameTooLong even for an unknown instance, and the old name stays. A null name
    // counts as empty.
    if (length + 1 > kMaxNameBytes)
        return Status::NameTooLong;
    State* state = find(uiid, instance);
    if (state == nullptr)
        return Status::NoState;
    state->name.assign(name ? name : "", length);
    state->notifyName();
    return Status::Success;
}

} // namespace UI
} // namespace ZEV
