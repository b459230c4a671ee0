#pragma once
#include "framework/base/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ZEV {

// The numbered disc that stands for one source on a panner surface. A click
// latches it to the pointer (the pointer hides and the disc grows into a
// crosshair), a further click or the end of a drag releases it. It can turn
// into a resizable tracking region instead of a disc. The surface creates,
// places and deletes it; a twin on the other side of a wrap-around surface
// follows its latch state, highlight and size.
class PannerTracker : public juce::Component, private juce::Timer {
public:
    enum MouseState : int { GestureRunning = 0, NoGesture = 1 };
    enum PuckMouseBehaviour : int { ClickLatches = 1, NoLatching = 0 };

    explicit PannerTracker(int index);
    ~PannerTracker() override;

    void mouseMove(juce::MouseEvent const& e) override;
    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void highlight(bool on);
    bool isHighlighted() const { return highlighted; }
    juce::Point<float> getPuckCentre() const { return puckCentre; }
    void setPuckCentre(int x, int y);
    // Moves the puck to its drag origin plus (dx, dy); (0, 0) leaves it.
    void setPuckDragging(int dx, int dy);
    int getIndex() const { return index; }

    void setMouseState(MouseState state) { mouseState = state; }
    MouseState getMouseState() const { return mouseState; }
    bool wasMouseButtonDownOnPuck() const { return mouseState == GestureRunning; }
    void clearMouseDown() { mouseState = NoGesture; }

    bool isLatched() const { return latched; }
    void setLatched(bool on);
    void setMouseBehaviour(PuckMouseBehaviour behaviour) { mouseBehaviour = behaviour; }
    PuckMouseBehaviour getMouseBehaviour() const { return mouseBehaviour; }
    void mouseCursorVisible(bool visible);

    void setCurrentlyTracking(bool on) { currentlyTracking = on; }
    bool isCurrentlyTracking() const { return currentlyTracking; }
    void setPuckColour(juce::Colour const& colour) { puckColour = colour; }
    juce::Colour getPuckColour() const { return puckColour; }
    void setBubbleDescription(juce::String const& text) { bubbleDescription = text; }
    juce::String getBubbleDescription() const { return bubbleDescription; }
    void setDirectionEnabled(bool on) { directionEnabled = on; }
    bool isDirectionEnabled() const { return directionEnabled; }

    // Starts the animated change between disc and tracking region.
    void setTracking(bool on);
    bool isTracking() const { return tracking; }
    void setTrackingSize(int width, int height);
    void setBoundsTracking(juce::Rectangle<int> bounds);
    juce::Point<int> getRegionBeginPoint() const { return getBounds().getTopLeft(); }
    juce::Point<int> getRegionEndPoint() const { return getBounds().getBottomRight(); }
    // Called when a click releases the latch.
    void setLatchStateChangeCallback(std::function<void(PannerTracker&)> callback);

    static int getLineThickness() { return 1; }
    static int getDefaultPuckSize() { return 21; }
    static int getLargePuckSize() { return 31; }

    void paintPuck(juce::Graphics& g);
    void paintRegion(juce::Graphics& g);

    // The puck of the same source on the other side of the surface.
    PannerTracker* twin = nullptr;

private:
    // Keeps the puck centred on its centre whatever size the border gives it.
    class PannerPositioner : public juce::Component::Positioner {
    public:
        explicit PannerPositioner(PannerTracker& puck) : juce::Component::Positioner(puck), owner(puck) {}
        void applyNewBounds(juce::Rectangle<int> const& r) override;

    private:
        PannerTracker& owner;
    };

    void timerCallback() override;
    void setCursorOnParentAndSelf(juce::MouseCursor const& cursor);
    void recentreRegion();

    juce::Point<float> puckCentre;
    juce::Rectangle<int> trackingRegion { 0, 0, 70, 50 };
    int index;
    bool highlighted = false;
    juce::Point<float> dragOrigin;
    bool latched = false;
    juce::Colour puckColour;
    juce::String bubbleDescription;
    bool directionEnabled = false;
    MouseState mouseState = NoGesture;
    PuckMouseBehaviour mouseBehaviour = ClickLatches;
    juce::ComponentAnimator animator;
    bool currentlyTracking = false;
    bool tracking = false;
    bool trackingTogglePending = false;
    juce::ComponentBoundsConstrainer regionConstrainer;
    juce::ResizableBorderComponent regionBorder { this, &regionConstrainer };
    std::function<void(PannerTracker&)> latchDisabledCallback_ = [](PannerTracker&) {};

    JUCE_DECLARE_NON_COPYABLE(PannerTracker)
};

// The directivity of one source drawn around its puck: a sector as wide as
// the coverage angle and an arrowhead, turned by the source's yaw. Covers
// the surface from (1, 1), so puck coordinates are shifted by one pixel.
class PannerArrowTracker : public juce::Component {
public:
    PannerArrowTracker(int index, PannerTracker* puck);

    void paint(juce::Graphics& g) override;
    void setYaw(float degrees) { yaw = degrees * 0.017453292f; }
    void setCoverageAngle(float degrees) { coverageAngle = degrees; }
    juce::Point<float> getArrowCentre() const;

private:
    float yaw = 0.0f; // radians
    float coverageAngle = 0.0f; // degrees
    PannerTracker* puck;
};

} // namespace ZEV
