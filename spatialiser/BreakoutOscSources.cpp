// The breakout view's head-tracker sources: browse results from the browse
// thread become items of the head-tracking source combo and commands in a
// ring that the message thread drains into the source list.
#include "BreakoutView.h"

namespace ZEV {

namespace {
constexpr int kMouseId = 1;
constexpr unsigned short kNoPort = 65535;
} // namespace

void BreakoutView::browseReply(Zeroconf::BrowseRef&, DNSServiceFlags flags, uint32_t interfaceIndex,
                               DNSServiceErrorType error, const char* name, const char* regType,
                               const char* domain, std::atomic<bool> const& stop)
{
    if (error != kDNSServiceErr_NoError || name == nullptr || regType == nullptr)
        return;
    // A null domain becomes an empty string because std::string can't be built from a null
    // pointer.
    Zeroconf::Service const service { name, regType, domain != nullptr ? domain : "", interfaceIndex };
    if (!juce::String(regType).equalsIgnoreCase("_osc._udp."))
        return;

    bool const added = (flags & kDNSServiceFlagsAdd) != 0;
    // A withdrawn service no longer resolves: its removal uses what its
    // addition found.
    auto const key = service.name + '\n' + service.regType + '\n' + service.domain + '\n'
        + std::to_string(interfaceIndex);
    // The key includes the interface, so one service seen on two interfaces has two entries, each
    // with its own resolved address.
    FoundService found;
    if (added) {
        try {
            // Resolving comes before anything is recorded. A service that fails here leaves no
            // entry, and its later withdrawal is ignored by the lookup below.
            auto const resolved = Zeroconf::resolveSync(service, &stop);
            found.host = resolved.hostName;
            found.port = resolved.port;
            // glibc cannot resolve "<name>.local." without nss-mdns: ask for the A record.
            found.address = Zeroconf::queryAddressSync(resolved.interfaceIndex, resolved.hostName, &stop);
        } catch (std::exception const&) {
            return;
        }
        if (found.address.empty())
            return;
        // Hosts are never taken out of this set, so the limit counts distinct hosts over the
        // view's life: the 65th new one is dropped, while a returning one still passes.
        if (trackerHosts.count(found.host) == 0) {
            if ((int)trackerHosts.size() >= kMaxTrackerItems)
                return;
            trackerHosts.insert(found.host);
        }
        foundServices[key] = found;
    } else {
        auto const known = foundServices.find(key);
        if (known == foundServices.end())
            return;
        // Copied before the erase, which invalidates the iterator.
        found = known->second;
        foundServices.erase(known);
    }

    juce::String const host(found.host);
    // Queued before the item changes, so a chosen item's source is known.
    bool const pushed = commands.push([&](OSCClientCmd& command) {
        command.removed = !added;
        command.name = host;
        command.address = juce::String(found.address);
        command.port = found.port;
    });
    if (pushed)
        juce::MessageManager::callAsync([view = self] {
            // The view may be gone by the time this message is handled; the weak reference then
            // yields null.
            if (auto* target = view.get())
                target->drainOscCommands();
        });
    {
        // Passing the current thread lets the wait end when that thread is told to exit. Otherwise
        // a message thread waiting for it to stop could deadlock with it.
        juce::MessageManagerLock lock(juce::Thread::getCurrentThread());
        if (!lock.lockWasGained())
            return;
        auto& controlCombo = header.getControlCombo();
        // Ids are index plus one, which holds because items are disabled here and never removed.
        // With "Mouse" and two hosts listed, a new host gets id 4, while a match at index 2 gives
        // id 3.
        int id = controlCombo.getNumItems() + 1;
        for (int index = 0; index < controlCombo.getNumItems(); ++index)
            if (controlCombo.getItemText(index) == host) {
                id = index + 1;
                break;
            }
        bool const known = id <= controlCombo.getNumItems();
        if (added) {
            if (!known)
                controlCombo.addItem(host, id);
            controlCombo.setItemEnabled(id, true);
        } else if (known && controlCombo.isItemEnabled(id)) {
            controlCombo.setItemEnabled(id, false);
            // Asynchronous, so listeners aren't called from inside this locked section on the
            // browse thread.
            if (controlCombo.getSelectedId() == id)
                controlCombo.setSelectedId(0, juce::sendNotificationAsync);
        }
    }
}

void BreakoutView::drainOscCommands()
{
    while (commands.pop([this](OSCClientCmd& command) {
        if (command.removed) {
            // Runs backwards so that a removal doesn't shift the entries still to be visited.
            for (int index = sources.size(); --index >= 0;)
                if (sources.getReference(index).name == command.name)
                    sources.remove(index);
        } else {
            sources.add({ command.name, command.address, command.port });
        }
        // Empties the entry so its strings are let go here and don't linger until it is filled
        // again.
        command = {};
    })) {
    }
}

BreakoutView::AvailableOscSource const* BreakoutView::findSource(juce::String const& name) const
{
    // The result points into the array and is valid until sources next changes, so callers drain
    // first and search afterwards.
    for (auto const& source : sources)
        if (source.name == name)
            return &source;
    return nullptr;
}

unsigned short BreakoutView::getPortFor(juce::String const& name)
{
    // Takes in commands whose asynchronous drain hasn't run yet.
    drainOscCommands();
    auto const* source = findSource(name);
    return source != nullptr ? source->port : kNoPort;
}

void BreakoutView::chooseControl(int id)
{
    if (id == kMouseId) {
        // This also sets the source type to Video, so the shell stops accepting tracker messages
        // even though its subscription remains.
        player.setSendOrientation(true);
        return;
    }
    // Id 0 means no selection, as after a chosen host is withdrawn; the player keeps its current
    // source.
    if (id < 2)
        return;
    auto& controlCombo = header.getControlCombo();
    auto const name = controlCombo.getItemText(controlCombo.indexOfItemId(id));
    drainOscCommands();
    auto const* source = findSource(name);
    if (source == nullptr) {
        // Nothing known of this host (its commands were dropped): back to the mouse.
        controlCombo.setSelectedId(kMouseId, juce::sendNotificationSync);
        return;
    }
    player.setListenToOsc(source->address, source->port);
    // False just stops the player from writing the orientation; unlike true, it leaves the source
    // type alone.
    player.setSendOrientation(false);
}

} // namespace ZEV
