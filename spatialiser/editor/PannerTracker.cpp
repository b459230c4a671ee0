/*
 * Turns mouse gestures and calls from the panner surface into a puck's position, size and look.
 * Position is held in puckCentre: a move writes it first, then resized() places the component
 * around it, so size changes leave the centre where it was. Latch state and size are handed on to
 * the twin, and the calls between the two stop as soon as both hold the same value. The change
 * between disc and region is two animations joined by a timer, while the latch grows or shrinks
 * the disc from within paint. The arrow component reads its puck's bounds and colour afresh at
 * each paint.
 */
#include "spatialiser/editor/PannerTracker.h"

#include <cmath>

namespace ZEV {
namespace {

constexpr int kLatchDistance = 11; // pixels of drag that latch a puck
constexpr int kTransitionMs = 70;
constexpr int kLatchedMaxSize = 30; // grows by 2 per paint while at most this
constexpr int kUnlatchedMinSize = 22; // shrinks by 2 per paint while at least this

juce::Font puckFont() { return juce::Font("Arial", 13.0f, juce::Font::plain); }

} // namespace

// The palette index is clamped, so source index 9 takes the colour of entry 6, while the number
// drawn on the disc still comes from the unclamped index.
PannerTracker::PannerTracker(int sourceIndex)
    : index(sourceIndex), puckColour(Colours::Palette[static_cast<size_t>(juce::jlimit(0, 6, sourceIndex))])
{
    regionConstrainer.setSizeLimits(15, 15, 300, 200);
    addAndMakeVisible(regionBorder);
    // The component takes ownership of the positioner. Resizing through regionBorder then goes
    // through it instead of setting the bounds directly.
    setPositioner(new PannerPositioner(*this));
}

PannerTracker::~PannerTracker()
{
    stopTimer();
    animator.cancelAllAnimations(false);
    // The twin's link is cleared only if it still points here, so a twin already paired with
    // another puck keeps that pairing.
    if (twin != nullptr && twin->twin == this)
        twin->twin = nullptr;
}

// Takes only the size from r and ignores its position, so pulling one edge grows the region on
// both sides. With the centre at (100, 80), a 40 x 30 request gives the top left corner (80, 65).
void PannerTracker::PannerPositioner::applyNewBounds(juce::Rectangle<int> const& r)
{
    owner.setBounds(static_cast<int>(owner.puckCentre.x) - r.getWidth() / 2,
                    static_cast<int>(owner.puckCentre.y) - r.getHeight() / 2, r.getWidth(), r.getHeight());
}

void PannerTracker::mouseMove(juce::MouseEvent const&)
{
    if (mouseBehaviour == ClickLatches && latched)
        setCursorOnParentAndSelf(juce::MouseCursor::NoCursor);
    else
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void PannerTracker::mouseDown(juce::MouseEvent const&)
{
    dragOrigin = puckCentre;
    highlighted = true;
    repaint();
    toFront(false);
}

void PannerTracker::mouseDrag(juce::MouseEvent const& e)
{
    if (!latched && e.getDistanceFromDragStart() >= kLatchDistance)
        setLatched(true);
}

// A press that moved far enough was latched in mouseDrag, so its release ends up in the first
// branch and lets go. A plain click on an unlatched puck takes the second branch and stays latched
// until the next click.
void PannerTracker::mouseUp(juce::MouseEvent const&)
{
    if (mouseBehaviour != ClickLatches)
        return;
    if (latched) {
        // The latch is released before the callback runs, so the callback already sees isLatched()
        // as false.
        setLatched(false);
        if (latchDisabledCallback_)
            latchDisabledCallback_(*this);
    } else {
        setLatched(true);
    }
}

void PannerTracker::setLatched(bool on)
{
    if (on == latched)
        return;
    // Must be stored before the twin is told: the twin calls back with the same value, and the
    // early return above is what ends that exchange.
    latched = on;
    setCursorOnParentAndSelf(on ? juce::MouseCursor::NoCursor : juce::MouseCursor::NormalCursor);
    if (twin != nullptr)
        twin->setLatched(on);
}

void PannerTracker::mouseCursorVisible(bool visible)
{
    setCursorOnParentAndSelf(visible ? juce::MouseCursor::NormalCursor : juce::MouseCursor::NoCursor);
}

// The parent gets the cursor too, so the pointer stays hidden when it runs ahead of the puck and
// is over the bare surface.
void PannerTracker::setCursorOnParentAndSelf(juce::MouseCursor const& cursor)
{
    if (auto* parent = getParentComponent())
        parent->setMouseCursor(cursor);
    setMouseCursor(cursor);
}

void PannerTracker::highlight(bool on)
{
    // The surface can start a drag through highlight() without a mouse press on the puck. Calling
    // it in mid-drag makes the current centre the new origin for setPuckDragging.
    dragOrigin = puckCentre;
    highlighted = on;
    repaint();
}

void PannerTracker::recentreRegion()
{
    trackingRegion.setPosition(static_cast<int>(puckCentre.x - static_cast<float>(trackingRegion.getWidth() / 2)),
                               static_cast<int>(puckCentre.y - static_cast<float>(trackingRegion.getHeight() / 2)));
}

void PannerTracker::setPuckCentre(int x, int y)
{
    puckCentre = { static_cast<float>(x), static_cast<float>(y) };
    recentreRegion();
    // Called directly because a move alone does not make the framework call resized(), and that is
    // where the component is put on its new centre.
    resized();
}

// The offsets count from the drag origin, not from the last call. From origin (100, 80), the calls
// (5, -3) and (8, -3) give (105, 77) and then (108, 77).
void PannerTracker::setPuckDragging(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    puckCentre = { static_cast<float>(static_cast<int>(static_cast<float>(dx) + dragOrigin.x)),
                   static_cast<float>(static_cast<int>(static_cast<float>(dy) + dragOrigin.y)) };
    recentreRegion();
    resized();
}

void PannerTracker::resized()
{
    setCentrePosition(static_cast<int>(puckCentre.x), static_cast<int>(puckCentre.y));
    bool const animating = animator.isAnimating();
    // While an animation runs, the passing sizes are not copied into trackingRegion. The region
    // thus remembers its last full size and can grow back to it after the shrink.
    if (!tracking || animating) {
        regionBorder.setVisible(false);
    } else {
        trackingRegion.setSize(getWidth(), getHeight());
        recentreRegion();
        regionBorder.setVisible(true);
        regionBorder.setBounds(getLocalBounds());
    }
    // The twin's own resized() hands the same size back, which changes nothing, so the exchange
    // ends there.
    if (twin != nullptr && !animating)
        twin->setSize(getWidth(), getHeight());
}

// First half of the change: the component shrinks to 4 x 4 pixels around its centre, for (100, 80)
// to the rectangle starting at (98, 78). isTracking() keeps its old answer until timerCallback()
// flips the flag.
void PannerTracker::setTracking(bool on)
{
    if (on == tracking)
        return;
    trackingTogglePending = true;
    animator.animateComponent(this,
                              { static_cast<int>(puckCentre.x - 2.0f), static_cast<int>(puckCentre.y - 2.0f), 4, 4 },
                              1.0f, kTransitionMs, false, 10.0, 10.0);
    startTimer(10);
}

// Second half of the change, polled every 10 ms. Once the shrink is over, it flips tracking, so
// the drawing switches at the smallest size, and grows the component to the remembered region or
// to a 20 x 20 disc. The timer then stops, as the second animation needs no follow-up.
void PannerTracker::timerCallback()
{
    if (animator.isAnimating(this))
        return;
    if (trackingTogglePending) {
        trackingTogglePending = false;
        tracking = !tracking;
        juce::Rectangle<int> const target = tracking
            ? trackingRegion
            : juce::Rectangle<int>(static_cast<int>(puckCentre.x - 10.0f), static_cast<int>(puckCentre.y - 10.0f),
                                   20, 20);
        animator.animateComponent(this, target, 1.0f, kTransitionMs, false, 1.0, 1.0);
    }
    stopTimer();
}

void PannerTracker::setTrackingSize(int width, int height)
{
    trackingRegion.setSize(width, height);
    setSize(width, height);
    if (twin != nullptr)
        twin->setSize(width, height);
}

void PannerTracker::setBoundsTracking(juce::Rectangle<int> r)
{
    // The centre is set before setSize() because resized() places the component by it. Half pixels
    // are kept here: a 15 x 15 rectangle at (10, 20) gives (17.5, 27.5), and resized() drops the
    // fraction.
    puckCentre = { static_cast<float>(r.getX()) + 0.5f * static_cast<float>(r.getWidth()),
                   static_cast<float>(r.getY()) + 0.5f * static_cast<float>(r.getHeight()) };
    trackingRegion.setSize(r.getWidth(), r.getHeight());
    setSize(r.getWidth(), r.getHeight());
    if (twin != nullptr)
        twin->setSize(r.getWidth(), r.getHeight());
}

void PannerTracker::setLatchStateChangeCallback(std::function<void(PannerTracker&)> callback)
{
    latchDisabledCallback_ = std::move(callback);
}

void PannerTracker::paint(juce::Graphics& g)
{
    if (tracking)
        paintRegion(g);
    else
        paintPuck(g);
}

void PannerTracker::paintPuck(juce::Graphics& g)
{
    g.setFont(puckFont());
    g.setColour(puckColour);
    auto r = getLocalBounds();
    if (latched) {
        // Each paint takes one step and asks for the next, so a 21 pixel disc passes 23, 25, 27
        // and 29 and rests at 31. The rectangle r was read before the step, so this pass still
        // draws the old size.
        if (getWidth() <= kLatchedMaxSize) {
            setSize(getWidth() + 2, getHeight() + 2);
            repaint();
        }
        r = r.reduced(1);
        int const cx = r.getX() + r.getWidth() / 2;
        int const cy = r.getY() + r.getHeight() / 2;
        juce::Path cross;
        auto segment = [&cross](int x0, int y0, int x1, int y1) {
            cross.startNewSubPath(static_cast<float>(x0), static_cast<float>(y0));
            cross.lineTo(static_cast<float>(x1), static_cast<float>(y1));
        };
        segment(r.getX(), cy, r.getX() + 6, cy);
        segment(r.getRight(), cy, r.getRight() - 6, cy);
        segment(cx, r.getY(), cx, r.getY() + 6);
        segment(cx, r.getBottom(), cx, r.getBottom() - 6);
        g.strokePath(cross, juce::PathStrokeType(0.5f));
        g.drawEllipse(r.toFloat(), 2.0f);
        return;
    }
    r = r.reduced(1);
    // The way back works alike: 31 goes down in steps of 2 to 21, which is below the limit and
    // ends the repaints.
    if (getWidth() >= kUnlatchedMinSize) {
        setSize(getWidth() - 2, getHeight() - 2);
        repaint();
    }
    if (highlighted || (twin != nullptr && twin->isHighlighted())) {
        g.fillEllipse(r.toFloat());
        g.setColour(juce::Colours::black);
    } else {
        g.drawEllipse(r.toFloat(), 1.0f);
    }
    g.drawText(juce::String(index + 1), r, juce::Justification::centred, true);
}

void PannerTracker::paintRegion(juce::Graphics& g)
{
    // The border is a child lying over the region and receives presses of its own, so it is asked
    // separately.
    bool const active = latched || isMouseButtonDown() || regionBorder.isMouseButtonDown();
    float const brightness = active ? 1.3f : 1.0f;
    auto const area = getLocalBounds().reduced(1).toFloat();
    g.setColour(puckColour.withAlpha(0.4f).withMultipliedBrightness(brightness));
    g.fillRect(area);
    g.setColour(puckColour.withMultipliedBrightness(brightness));
    g.drawRect(area, 1.0f);
    float const w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (active) {
        for (auto corner : { juce::Point<float>(0, 0), { w - 5, 0 }, { 0, h - 5 }, { w - 5, h - 5 } })
            g.fillEllipse(corner.x, corner.y, 5.0f, 5.0f);
        g.drawEllipse(w / 2 - 1.5f, h / 2 - 1.5f, 3.0f, 3.0f, 1.0f);
    } else {
        g.setFont(puckFont());
        g.drawText(juce::String(index + 1), getLocalBounds(), juce::Justification::centred, true);
    }
}

PannerArrowTracker::PannerArrowTracker(int, PannerTracker* owner) : puck(owner) {}

// Gives the centre in the coordinates of the puck's parent, without the one pixel shift that
// paint() applies. Needs a puck.
juce::Point<float> PannerArrowTracker::getArrowCentre() const
{
    auto const b = puck->getBounds();
    return { static_cast<float>(b.getX() + b.getWidth() / 2), static_cast<float>(b.getY() + b.getHeight() / 2) };
}

void PannerArrowTracker::paint(juce::Graphics& g)
{
    if (puck == nullptr || !puck->isDirectionEnabled())
        return;
    auto const b = puck->getBounds();
    juce::Point<float> const c(static_cast<float>(b.getX() + b.getWidth() / 2 - 1),
                               static_cast<float>(b.getY() + b.getHeight() / 2 - 1));
    auto const colour = puck->getPuckColour();
    g.setColour(colour.withAlpha(0.7f));
    // From here on, everything is drawn as if the source faced up. The transform turns it
    // clockwise about the puck's centre by the yaw.
    g.addTransform(juce::AffineTransform::rotation(yaw, c.x, c.y));
    // The radial gradient starts 5 pixels ahead of the centre and is fully transparent about 32
    // pixels from there. The sector therefore fades out before its 50 pixel outer edge.
    g.setGradientFill(
        juce::ColourGradient(colour.withAlpha(0.8f), c.x, c.y - 5.0f, colour.withAlpha(0.0f), c.x - 25.0f,
                             c.y - 25.0f, true));

    // Half the coverage angle in radians: 90 degrees gives 0.785, that is 45 degrees to each side
    // of straight up.
    float const half = coverageAngle / 360.0f * juce::MathConstants<float>::pi;
    juce::Path sector;
    sector.startNewSubPath(c);
    // The inner arc runs back from +half to -half and the outer one forward again, which encloses
    // a ring segment between radius 12 and 50. The lines from and to the centre lie on the same
    // radius and add no area.
    sector.addCentredArc(c.x, c.y, 12.0f, 12.0f, 0.0f, half, -half, false);
    sector.addCentredArc(c.x, c.y, 50.0f, 50.0f, 0.0f, -half, half, false);
    sector.closeSubPath();
    g.fillPath(sector);

    juce::Path head;
    head.startNewSubPath(c);
    head.addTriangle(c.x, c.y - 20.0f, c.x + 3.0f, c.y - 15.0f, c.x - 3.0f, c.y - 15.0f);
    g.fillPath(head);
}

} // namespace ZEV
