// The breakout view's head-tracker sources: the hosts of the trackers the
// browse thread found become items of the head-tracking source combo (keyed
// by their escaped names, shown unescaped); choosing one looks up its host's
// address and makes the shell subscribe to one of its trackers.
#include "spatialiser/breakout/BreakoutView.h"

#include "framework/zeroconf/DnsNames.h"

namespace ZEV {

namespace {
constexpr int kMouseId = 1;
constexpr unsigned short kNoPort = 65535;

juce::String shownName(std::string const& host)
{
    return juce::String::fromUTF8(Zeroconf::displayName(host).c_str());
}
} // namespace

std::string BreakoutView::hostOfItemId(int id) const
{
    auto const item = hostOfItem.find(id);
    return item != hostOfItem.end() ? item->second : std::string {};
}

int BreakoutView::trackerItemFor(std::string const& host)
{
    for (auto const& [id, itemHost] : hostOfItem)
        if (itemHost == host)
            return id;
    auto& combo = header.getControlCombo();
    int id = 0;
    if (combo.getNumItems() - 1 < kMaxTrackerItems) {
        id = combo.getNumItems() + 1;
        combo.addItem(shownName(host), id);
    } else {
        // Full: the item of a host that went, else of one that waits.
        for (auto const& [itemId, itemHost] : hostOfItem) {
            if (combo.isItemEnabled(itemId) || combo.getSelectedId() == itemId)
                continue;
            if (id == 0 || !trackerHosts.isKnown(itemHost))
                id = itemId;
            if (!trackerHosts.isKnown(itemHost))
                break;
        }
        if (id == 0)
            return 0;
        combo.changeItemText(id, shownName(host));
    }
    hostOfItem[id] = host;
    return id;
}

void BreakoutView::showTrackerHosts(Zeroconf::HostList::Changes const& changes)
{
    auto& combo = header.getControlCombo();
    for (auto const& host : changes.unlisted)
        for (auto const& [id, itemHost] : hostOfItem) {
            if (itemHost != host)
                continue;
            combo.setItemEnabled(id, false);
            if (combo.getSelectedId() == id)
                combo.setSelectedId(0, juce::sendNotificationAsync);
        }
    for (auto const& host : changes.listed)
        if (int const id = trackerItemFor(host); id != 0)
            combo.setItemEnabled(id, true);
}

void BreakoutView::trackerFound(OscBrowseThread::Tracker const& tracker)
{
    // The chosen host keeps its place.
    trackerHosts.pin(hostOfItemId(header.getControlCombo().getSelectedId()));
    showTrackerHosts(trackerHosts.add(
        { tracker.key, tracker.host, tracker.port, tracker.interfaceIndex, tracker.announced }));
}

void BreakoutView::trackerLost(std::string const& serviceKey)
{
    auto& combo = header.getControlCombo();
    trackerHosts.pin(hostOfItemId(combo.getSelectedId()));
    showTrackerHosts(trackerHosts.remove(serviceKey));
    // The subscribed service went but its host stays chosen: subscribe to another of its services.
    int const chosen = combo.getSelectedId();
    if (serviceKey == chosenService.key && hostOfItemId(chosen) == chosenService.host
        && trackerHosts.isListed(chosenService.host))
        chooseControl(chosen);
}

void BreakoutView::discoveryStopped()
{
    discoveryEnded = true;
    showTrackerProblem({});
}

void BreakoutView::showTrackerProblem(juce::String const& problem)
{
    juce::StringArray lines;
    if (discoveryEnded)
        lines.add("Head-tracker discovery stopped");
    if (problem.isNotEmpty())
        lines.add(problem);
    header.setStatus(lines.joinIntoString("; "));
}

unsigned short BreakoutView::getPortFor(int itemId) const
{
    auto const host = hostOfItemId(itemId);
    auto const services = trackerHosts.servicesOf(host);
    return trackerHosts.isListed(host) && !services.empty() ? services.front().port : kNoPort;
}

int BreakoutView::getSourceCountFor(int itemId) const
{
    auto const host = hostOfItemId(itemId);
    return trackerHosts.isListed(host) ? (int)trackerHosts.servicesOf(host).size() : 0;
}

void BreakoutView::chooseControl(int id)
{
    addressLookup.reset();
    chosenService = {};
    if (id == kMouseId) {
        player.setSendOrientation(true);
        return;
    }
    if (id < 2)
        return;
    auto& controlCombo = header.getControlCombo();
    auto const host = hostOfItemId(id);
    auto const services = trackerHosts.servicesOf(host);
    if (!trackerHosts.isListed(host) || services.empty()) {
        // Nothing known of this host: back to the mouse.
        controlCombo.setSelectedId(kMouseId, juce::sendNotificationSync);
        return;
    }
    chosenService = services.front();
    // glibc cannot resolve "<name>.local." without nss-mdns: ask for the A record.
    addressLookup = std::make_unique<Zeroconf::AddressLookup>(
        chosenService.interfaceIndex, chosenService.host,
        [view = juce::WeakReference<BreakoutView>(this), id](std::string const& address) {
            juce::MessageManager::callAsync([view, id, address = juce::String(address)] {
                if (auto* target = view.get())
                    target->addressFound(id, address);
            });
        });
}

void BreakoutView::addressFound(int id, juce::String const& address)
{
    auto& controlCombo = header.getControlCombo();
    if (controlCombo.getSelectedId() != id)
        return; // chosen otherwise meanwhile
    if (address.isEmpty() || !trackerHosts.isListed(chosenService.host)) {
        showTrackerProblem("Cannot reach " + controlCombo.getItemText(controlCombo.indexOfItemId(id)));
        controlCombo.setSelectedId(kMouseId, juce::sendNotificationSync);
        return;
    }
    showTrackerProblem({});
    player.setListenToOsc(address, chosenService.port);
    player.setSendOrientation(false);
}

} // namespace ZEV
