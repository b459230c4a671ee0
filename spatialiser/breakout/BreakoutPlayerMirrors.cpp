// The breakout player's mirrors of the spatialiser instances: instance
// events queued by the renderer become mirrors with their pucks and labels
// on the player, on the message thread.
#include "spatialiser/breakout/BreakoutPlayer.h"

#include <algorithm>

namespace ZEV {

namespace {
constexpr int kNoClient = 65535;
} // namespace

// Drains the queue in order and tells whether the set of mirrors changed. The per-frame call
// passes the result to updateComponentForMode as force.
bool BreakoutPlayer::updateClientConnections()
{
    bool changed = false;
    SpatialiserState event;
    while (events.dequeue([&](SpatialiserState const& slot) { event = slot; })) {
        auto found = std::find_if(mirrors.begin(), mirrors.end(), [&](auto const& mirror) {
            return (int)mirror->getUiInstanceID() == (int)event.instance;
        });
        // State 0 adds a mirror and state 1 removes one. A repeated add, a removal of an unknown
        // instance and a negative instance are dropped.
        if (event.state == 0 && found == mirrors.end() && event.instance >= 0) {
            auto const before = mirrors.size();
            addMirror(event);
            // addMirror can give up without adding, so the size decides whether anything changed.
            changed = changed || mirrors.size() != before;
        } else if (event.state == 1 && found != mirrors.end()) {
            removeMirror(found);
            changed = true;
        }
    }
    return changed;
}

void BreakoutPlayer::addMirror(SpatialiserState event)
{
    auto mirror = std::make_unique<EquirectPannerUiClient>((unsigned short)event.instance);
    // Nothing has been attached to the player yet, so returning here just destroys the mirror.
    if (!mirror->isConnectedToServer())
        return;
    mirror->setBounds(getLocalBounds());
    addAndMakeVisible(*mirror);
    int const instance = mirror->getUiInstanceID();
    int n = 1;
    for (auto* puck : mirror->getHandles()) {
        if (puck->getParentComponent() != this) {
            addChildComponent(puck);
            auto* label = labels.add(new BreakoutPuckLabel(*puck, instance == kNoClient ? kNoClient : instance));
            addChildComponent(label);
            // Named after the label is made: the label listens to the puck and takes its text from
            // this change.
            puck->setName(mirror->getMirrorName() + "." + juce::String(n));
        }
        // Counts skipped pucks too, so the number is the puck's place among the handles: the third
        // is ".3" even if the second was skipped.
        ++n;
    }
    addMouseListener(mirror.get(), true);
    mirrors.push_back(std::move(mirror));
}

void BreakoutPlayer::removeMirror(std::list<std::unique_ptr<EquirectPannerUiClient>>::iterator found)
{
    auto& mirror = **found;
    removeMouseListener(&mirror);
    auto& handles = mirror.getHandles();
    // Labels go before their pucks, since a label's destructor still calls its puck. Counting down
    // keeps the remaining indices valid as entries are removed.
    for (int index = labels.size(); --index >= 0;)
        if (handles.contains(&labels[index]->getPuck())) {
            removeChildComponent(labels[index]);
            labels.remove(index);
        }
    mirror.removePucksFromComponent(*this);
    removeChildComponent(&mirror);
    // Destroys the mirror, so the references to it and its handles are dead from here on.
    mirrors.erase(found);
}

void BreakoutPlayer::updateComponentForMode(bool force)
{
    int const current = mode.load();
    // Force covers an unchanged mode with new mirrors, whose pucks were added hidden.
    if (current == lastMode && !force)
        return;
    lastMode = current;
    if (current == Flat)
        showEquirectPannerPucks(true);
    else if (current == Sphere)
        showEquirectPannerPucks(false);
}

void BreakoutPlayer::setMode(int projection)
{
    mode = projection;
    // Recorded here so that the next per-frame call sees no change and does not repeat the work.
    lastMode = projection;
    if (projection == Flat)
        showEquirectPannerPucks(true);
    else if (projection == Sphere)
        showEquirectPannerPucks(false);
}

void BreakoutPlayer::showEquirectPannerPucks(bool show)
{
    for (auto& mirror : mirrors) {
        mirror->setVisible(show);
        mirror->showAllHandles(show);
    }
}

} // namespace ZEV
