/*
 * Turns mouse gestures on the pucks into source parameter writes and, the other way, places pucks
 * and arrows from the parameter values. A drag runs from mouseDown, which settles the highlighted
 * group, through updateHandlesOnMouseMove, which opens the edit gesture, moves the pucks and
 * writes, to mouseUp, which closes it. The subclass supplies both directions of the position
 * mapping and says which coordinates may be written. Group state lives in two places, the selected
 * flag of a source and the highlight of its puck. Without a processor the pucks can still be moved
 * but nothing is written.
 */
#include "spatialiser/editor/Panner.h"

#include "spatialiser/processor/PluginProcessor.h"
#include "framework/widgets/LookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace ZEV {

PannerUI::PannerUI(Audio::ZEVSpatialiser* owner, bool addPucks) : processor(owner)
{
    setWantsKeyboardFocus(true);
    for (int i = 0; i < kNumPucks; ++i) {
        auto* puck = pucks.add(new PannerTracker(i));
        puck->setBounds(50, 50, 20, 20);
        puck->addMouseListener(this, true);
        if (addPucks)
            addChildComponent(puck);

        auto* twin = twinPucks.add(new PannerTracker(i));
        if (addPucks)
            addChildComponent(twin);
        puck->twin = twin;
        twin->twin = puck;
        trackerEnabled[i] = 0;

        auto* arrow = arrows.add(new PannerArrowTracker(i, puck));
        arrow->setBounds(1, 1, 1000, 1000);
        // An arrow component covers 1000 by 1000 pixels and lies above the pucks added before it,
        // so it would swallow the clicks meant for them if it took any.
        arrow->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(arrow);
    }
    selectionArea = {};
    juce::Desktop::getInstance().addGlobalMouseListener(this);
}

PannerUI::~PannerUI()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    for (auto* puck : pucks)
        puck->removeMouseListener(this);
    // The arrows were built with pointers to their pucks, so they go first.
    arrows.clear(true);
    twinPucks.clear(true);
    pucks.clear(true);
}

int PannerUI::numActiveSources(int inputType)
{
    switch (inputType) {
    case BFormatFuMa1st:
    case BFormatAmbiX1st:
    case BFormatAmbiX2nd:
    case BFormatAmbiX3rd:
        return 0;
    case Stereo:
        return 2;
    case Quad:
        return 4;
    case FivePointZero:
        return 5;
    case SixPointZero:
        return 6;
    case SevenPointZero:
        return 7;
    default:
        return 1;
    }
}

int PannerUI::indexOfPuck(juce::Component const* component) const
{
    // Compares addresses only: null, a twin or a foreign component gives -1, which callers read as
    // not a puck event.
    for (int i = 0; i < pucks.size(); ++i)
        if (pucks[i] == component)
            return i;
    return -1;
}

void PannerUI::activateHandlesForInput(InputTypes type)
{
    // Shown handles are always the first ones: Quad gives 4, so 0 to 3 are shown and 4 to 6
    // hidden. paintOverChildren relies on this order.
    int const active = numActiveSources(type);
    for (int i = 0; i < kNumPucks; ++i) {
        bool const shown = i < active;
        if (shown) {
            pucks[i]->setTracking(trackerEnabled[i] != 0);
            twinPucks[i]->setTracking(trackerEnabled[i] != 0);
        }
        // Twins are left alone here, since childBoundsChanged decides about them. Arrows do not
        // ask showsPucks and so stay visible in a view that hides its pucks.
        pucks[i]->setVisible(shown && showsPucks());
        arrows[i]->setVisible(shown);
    }
}

void PannerUI::updateUiFromProcessor()
{
    // The hook runs before the null check, so an override has to test the processor itself.
    onUiUpdate();
    if (processor == nullptr)
        return;
    activateHandlesForInput(static_cast<InputTypes>(processor->getInputType()));
    updateHandlesFromAudioParameters();
}

void PannerUI::updateHandlesFromAudioParameters()
{
    if (processor == nullptr)
        return;
    for (int i = 0; i < kNumPucks; ++i) {
        auto& source = processor->getAudioSource(i);
        auto value = [&source](int parameter) {
            return static_cast<float>(source.getParameter(parameter)->getDenormalisedValue());
        };
        Aed const position { value(Audio::Source::Azimuth), value(Audio::Source::Elevation),
                             value(Audio::Source::Distance) };
        auto const point = getPixelPosition(position);
        // Moving a puck that is a child of this surface leads JUCE to call childBoundsChanged,
        // which is how the twin follows.
        pucks[i]->setPuckCentre(static_cast<int>(point.x), static_cast<int>(point.y));
        arrows[i]->setYaw(value(Audio::Source::DirectionalSourceYaw));
        arrows[i]->setCoverageAngle(value(Audio::Source::DirectionalCoverageAngle));
    }
}

void PannerUI::updateParametersForHandle(PannerTracker& puck)
{
    if (processor == nullptr)
        return;
    // The position is read back from the puck, not from the mouse, so whatever shaped the puck's
    // move also shapes the parameters.
    Aed const position = getSourcePosition(puck.getPuckCentre());
    puck.setBubbleDescription(getBubbleDescriptionForHandle(position));
    updateAziEleParams(puck.getIndex(), position.azimuth, position.elevation);
    if (mustNotifyDistanceParams())
        processor->getAudioSource(puck.getIndex())
            .getParameter(Audio::Source::Distance)
            ->setDenormalisedValue(position.distance, false);
}

void PannerUI::updateAziEleParams(int source, float azimuth, float elevation)
{
    if (processor == nullptr)
        return;
    auto& s = processor->getAudioSource(source);
    if (mustNotifyAzimuthParams())
        s.getParameter(Audio::Source::Azimuth)->setDenormalisedValue(azimuth, false);
    if (mustNotifyElevationParams())
        s.getParameter(Audio::Source::Elevation)->setDenormalisedValue(elevation, false);
}

void PannerUI::handleDragStarted(PannerTracker& puck)
{
    if (processor == nullptr)
        return;
    auto& s = processor->getAudioSource(puck.getIndex());
    if (mustNotifyAzimuthParams())
        s.getParameter(Audio::Source::Azimuth)->setAutomating(true);
    if (mustNotifyDistanceParams())
        s.getParameter(Audio::Source::Distance)->setAutomating(true);
    if (mustNotifyElevationParams())
        s.getParameter(Audio::Source::Elevation)->setAutomating(true);
}

void PannerUI::handleDragEnded(PannerTracker& puck)
{
    if (processor == nullptr)
        return;
    auto& s = processor->getAudioSource(puck.getIndex());
    // Closes what handleDragStarted opened; the pairs match only while the view's mustNotify
    // answers stay the same during a gesture.
    if (mustNotifyAzimuthParams())
        s.getParameter(Audio::Source::Azimuth)->setAutomating(false);
    if (mustNotifyDistanceParams())
        s.getParameter(Audio::Source::Distance)->setAutomating(false);
    if (mustNotifyElevationParams())
        s.getParameter(Audio::Source::Elevation)->setAutomating(false);
}

void PannerUI::mouseDown(juce::MouseEvent const& e)
{
    if (e.eventComponent == this) {
        selectionArea.setPosition(e.getMouseDownPosition());
        return;
    }
    int const index = indexOfPuck(e.eventComponent);
    if (index < 0 || processor == nullptr)
        return;
    // Pressing a member of the selected group keeps the group, pressing another puck highlights
    // that one alone. With sources 0 and 2 selected, a press on 2 highlights both, a press on 1
    // only puck 1; the selected flags do not change.
    if (processor->getAudioSource(index).selected) {
        for (int i = 0; i < kNumPucks; ++i)
            if (processor->getAudioSource(i).selected)
                pucks[i]->highlight(true);
    } else {
        for (int i = 0; i < kNumPucks; ++i)
            pucks[i]->highlight(i == index);
    }
}

void PannerUI::mouseDrag(juce::MouseEvent const& e)
{
    if (e.eventComponent == this) {
        auto const d = e.getMouseDownPosition();
        int const dx = e.getDistanceFromDragStartX(), dy = e.getDistanceFromDragStartY();
        // The drag may go left or up, so the smaller corner and the absolute size are used: a
        // press at (100, 80) moved by (-30, 20) gives x 70, y 80, width 30, height 20.
        selectionArea = { std::min(d.x, d.x + dx), std::min(d.y, d.y + dy), std::abs(dx), std::abs(dy) };
        for (int i = 0; i < kNumPucks; ++i) {
            auto const centre = pucks[i]->getPuckCentre();
            juce::Point<int> const c(static_cast<int>(centre.x), static_cast<int>(centre.y));
            bool const inside = selectionArea.contains(c);
            if (processor != nullptr)
                processor->getAudioSource(i).selected = inside;
            pucks[i]->highlight(inside);
        }
        repaint();
        return;
    }
    if (indexOfPuck(e.eventComponent) >= 0)
        updateHandlesOnMouseMove(e);
}

void PannerUI::mouseMove(juce::MouseEvent const& e) { updateHandlesOnMouseMove(e); }

void PannerUI::updateHandlesOnMouseMove(juce::MouseEvent const& e)
{
    bool const onPuck = indexOfPuck(e.eventComponent) >= 0;
    bool const anyButtonDown = juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
    for (int i = 0; i < kNumPucks; ++i) {
        auto& puck = *pucks[i];
        // A puck moves when it is held, when it is latched, or when it is highlighted while
        // another puck is dragged: with 0 and 2 highlighted and the button down on 0, puck 2 joins
        // through the last test.
        bool const active = puck.isMouseButtonDown() || puck.isLatched()
            || (puck.isHighlighted() && anyButtonDown && onPuck);
        if (!active)
            continue;
        puck.toFront(false);

        // Where this event happened (the mouse source's position is the
        // system pointer's, which an event may precede).
        auto p = e.eventComponent != nullptr ? e.eventComponent->localPointToGlobal(e.position)
                                             : e.source.getScreenPosition();
        auto const b = getScreenBounds().toFloat();
        bool const inside = p.x >= b.getX() && p.y >= b.getY() && p.x < b.getRight() && p.y < b.getBottom();
        if (!inside) {
            // Wrapping adds one width before the remainder, because % keeps the sign of a negative
            // value. With the left edge at 100 and a width of 400, x 90 gives 390 and becomes 490,
            // and x 510 gives 810, then 10, and becomes 110.
            if (pucksWrapAround) {
                // A surface never laid out has no width to wrap around.
                if (b.getWidth() >= 1.0f)
                    p.x = b.getX()
                        + static_cast<float>(static_cast<int>(p.x - b.getX() + b.getWidth())
                                             % static_cast<int>(b.getWidth()));
            } else {
                p.x = juce::jlimit(b.getX(), b.getRight(), p.x);
            }
            p.y = juce::jlimit(b.getY(), b.getBottom(), p.y);
            // The system pointer is put on the corrected point too, so the next movement continues
            // from there.
            if (auto* source = juce::Desktop::getInstance().getMouseSource(e.source.getIndex()))
                source->setScreenPosition(p);
        }

        auto local = p - getScreenPosition().toFloat();
        auto const bounds = puck.getBounds();
        if (e.mods.isShiftDown())
            local.y = static_cast<float>(bounds.getY() + bounds.getHeight() / 2);
        else if (e.mods.isCtrlDown())
            local.x = static_cast<float>(bounds.getX() + bounds.getWidth() / 2);

        // The gesture begins before the first write, so the host hears it.
        if (puck.getMouseState() != PannerTracker::GestureRunning) {
            puck.setMouseState(PannerTracker::GestureRunning);
            handleDragStarted(puck);
        }

        if (puck.isHighlighted() && onPuck) {
            // The offset counts from the press, not from the previous event, so the second
            // delivery of an event passes the same numbers instead of adding to them, and a group
            // moves by a common amount.
            puck.setPuckDragging(e.getDistanceFromDragStartX(), e.getDistanceFromDragStartY());
            updateParametersForHandle(puck);
        } else if (puck.isLatched()) {
            puck.setPuckCentre(static_cast<int>(local.x), static_cast<int>(local.y));
            updateParametersForHandle(puck);
        }
    }
}

void PannerUI::mouseUp(juce::MouseEvent const& e)
{
    // paintOverChildren takes an x of 0 as no selection, so this hides the rectangle; the flags
    // and highlights it set remain.
    if (e.eventComponent == this)
        selectionArea.setPosition(0, 0);
    // All pucks are checked, not just the one released, because a group drag opened a gesture on
    // every puck it moved.
    for (int i = 0; i < kNumPucks; ++i) {
        auto& puck = *pucks[i];
        if (puck.getMouseState() == PannerTracker::GestureRunning) {
            puck.setMouseState(PannerTracker::NoGesture);
            handleDragEnded(puck);
            puck.repaint();
        } else if (e.eventComponent == &puck) {
            puck.mouseDown(e);
            if (processor != nullptr)
                processor->selectedSource.store(i);
            puck.repaint();
        }
    }
}

void PannerUI::childBoundsChanged(juce::Component* child)
{
    if (!pucksWrapAround)
        return;
    // Placing the twin below triggers this callback again; the twin is not in pucks, so that call
    // ends here.
    int const index = indexOfPuck(child);
    if (index < 0)
        return;
    auto const b = child->getBounds();
    int const x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    int const width = getWidth();
    auto& twin = *twinPucks[index];
    // At least one puck width away from both sides no twin is needed: at width 400 with a puck of
    // 20, that is x from 20 to 360.
    if (x >= w && x + w <= width - w) {
        twin.setVisible(false);
        return;
    }
    twin.setVisible(showsPucks());
    // The twin sits one surface width away: at width 400, x 390 puts it at -10, so the part cut
    // off on the right appears on the left.
    int const twinX = x > width / 2 ? x - width : x + width;
    twin.setPuckCentre(twinX + w / 2, y + h / 2);
    if (twin.isTracking())
        twin.setBoundsTracking({ twinX, y, w, h });
    else
        twin.setBounds(twinX, y, w, h);
}

void PannerUI::paintOverChildren(juce::Graphics& g)
{
    if (selectionArea.getX() != 0) {
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.fillRect(selectionArea);
        g.setColour(juce::Colours::white);
        g.drawRect(selectionArea, 1);
    }

    PannerTracker* shown = nullptr;
    for (auto* puck : pucks) {
        // Visible pucks come first in the array, so the first hidden one ends the search.
        if (!puck->isVisible())
            break;
        if (puck->isHighlighted()) {
            shown = puck;
            break;
        }
    }
    if (shown == nullptr || !(shown->isLatched() || shown->isMouseButtonDown())
        || shown->getBubbleDescription().isEmpty())
        return;
    auto const b = shown->getBounds();
    float const ax = static_cast<float>(b.getX() + b.getWidth() / 2 - 25);
    float const ay = static_cast<float>(b.getY() - 25);
    juce::Path bubble;
    bubble.addBubble({ ax + 2.0f, ay + 2.0f, 46.0f, 16.0f }, getLocalBounds().toFloat(),
                     { ax + 25.0f, static_cast<float>(b.getY()) }, 0.0f, 3.0f);
    g.setColour(juce::Colours::white);
    g.fillPath(bubble);
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font("Arial", 12.0f, juce::Font::plain));
    g.drawText(shown->getBubbleDescription(), juce::Rectangle<float>(ax, ay, 50.0f, 20.0f),
               juce::Justification::centred, true);
}

juce::Array<PannerTracker*> PannerUI::getPucks() const
{
    juce::Array<PannerTracker*> list;
    for (auto* puck : pucks)
        list.add(puck);
    return list;
}

void PannerUI::showGrid(bool visible)
{
    if (visible == gridVisible)
        return;
    gridVisible = visible;
    repaint();
}

bool PannerUI::isTrackerEnabled(int source) const
{
    return source >= 0 && source < kNumPucks && trackerEnabled[source] != 0;
}

void PannerUI::addPucksToComponent(juce::Component& component)
{
    // Adding a component takes it from its former parent. All pucks become visible here until
    // activateHandlesForInput hides the unused ones.
    for (auto* puck : pucks)
        component.addAndMakeVisible(puck);
}

void PannerUI::removePucksFromComponent(juce::Component& component)
{
    for (auto* puck : pucks)
        component.removeChildComponent(puck);
}

void PannerUI::onHandleSelected(PannerTracker& puck)
{
    if (processor != nullptr)
        processor->selectedSource.store(puck.getIndex());
}

void PannerUI::paintBorder(juce::Graphics& g, juce::Component* component)
{
    auto const accent = component->findColour(LookAndFeel::accentColourId);
    auto const bounds = component->getLocalBounds();
    if (component->hasKeyboardFocus(true)) {
        g.setColour(accent);
        g.drawRect(bounds, 1);
        return;
    }
    g.setColour(Colours::Background);
    g.drawRect(bounds, 1);
    g.setColour(accent);
    g.fillRect(0, 0, component->getWidth(), 1);
}

} // namespace ZEV
