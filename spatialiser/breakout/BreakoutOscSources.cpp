// The breakout view's head-tracker sources: trackers the browse thread
// found become items of the head-tracking source combo; choosing one looks
// up its host's address and makes the shell subscribe to it.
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

int BreakoutView::trackerItemFor(juce::String const& name)
{
    auto& combo = header.getControlCombo();
    for (int index = 1; index < combo.getNumItems(); ++index)
        if (combo.getItemText(index) == name)
            return index + 1;
    if (combo.getNumItems() - 1 < kMaxTrackerItems) {
        int const id = combo.getNumItems() + 1;
        combo.addItem(name, id);
        return id;
    }
    // Full: a host that went away gives its item to the new one.
    for (int index = 1; index < combo.getNumItems(); ++index) {
        int const id = index + 1;
        if (!combo.isItemEnabled(id) && combo.getSelectedId() != id) {
            combo.changeItemText(id, name);
            return id;
        }
    }
    return 0;
}

void BreakoutView::trackerFound(OscBrowseThread::Tracker const& tracker)
{
    auto const name = shownName(tracker.host);
    int const id = trackerItemFor(name);
    if (id == 0)
        return;
    sources.add({ name, tracker.host, tracker.port, tracker.interfaceIndex });
    header.getControlCombo().setItemEnabled(id, true);
}

void BreakoutView::trackerLost(std::string const& host)
{
    auto const name = shownName(host);
    for (int index = sources.size(); --index >= 0;)
        if (sources.getReference(index).name == name)
            sources.remove(index);
    auto& combo = header.getControlCombo();
    for (int index = 1; index < combo.getNumItems(); ++index) {
        int const id = index + 1;
        if (combo.getItemText(index) != name || !combo.isItemEnabled(id))
            continue;
        combo.setItemEnabled(id, false);
        if (combo.getSelectedId() == id)
            combo.setSelectedId(0, juce::sendNotificationAsync);
    }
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

BreakoutView::AvailableOscSource const* BreakoutView::findSource(juce::String const& name) const
{
    for (auto const& source : sources)
        if (source.name == name)
            return &source;
    return nullptr;
}

unsigned short BreakoutView::getPortFor(juce::String const& name) const
{
    auto const* source = findSource(name);
    return source != nullptr ? source->port : kNoPort;
}

int BreakoutView::getSourceCountFor(juce::String const& name) const
{
    int count = 0;
    for (auto const& source : sources)
        count += source.name == name ? 1 : 0;
    return count;
}

void BreakoutView::chooseControl(int id)
{
    addressLookup.reset();
    if (id == kMouseId) {
        player.setSendOrientation(true);
        return;
    }
    if (id < 2)
        return;
    auto& controlCombo = header.getControlCombo();
    auto const name = controlCombo.getItemText(controlCombo.indexOfItemId(id));
    auto const* source = findSource(name);
    if (source == nullptr) {
        // Nothing known of this host: back to the mouse.
        controlCombo.setSelectedId(kMouseId, juce::sendNotificationSync);
        return;
    }
    // glibc cannot resolve "<name>.local." without nss-mdns: ask for the A record.
    addressLookup = std::make_unique<Zeroconf::AddressLookup>(
        source->interfaceIndex, source->host,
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
    auto const name = controlCombo.getItemText(controlCombo.indexOfItemId(id));
    auto const* source = findSource(name);
    if (address.isEmpty() || source == nullptr) {
        showTrackerProblem("Cannot reach " + name);
        controlCombo.setSelectedId(kMouseId, juce::sendNotificationSync);
        return;
    }
    showTrackerProblem({});
    player.setListenToOsc(address, source->port);
    player.setSendOrientation(false);
}

} // namespace ZEV
