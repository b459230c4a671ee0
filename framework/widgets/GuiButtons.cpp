/*
 * Draws the suite's buttons and the strip that stacks them. A toolbar button first installs the
 * icon for its toggle state, then hands over to the shape button, which chooses the colours, fills
 * the background and separator lines and lets JUCE draw the shape on top. The setters for colours,
 * lines and paths only store values and ask for a repaint, so the state is resolved at paint time.
 * The accent colour comes from the look-and-feel and is fetched again when that changes.
 */
#include "framework/widgets/GuiButtons.h"

#include "framework/base/Colours.h"
#include "framework/widgets/LookAndFeel.h"

namespace ZEV {

ShapeButton::ShapeButton(const juce::String& name)
    : juce::ShapeButton(name, juce::Colours::white, juce::Colours::white, juce::Colours::white),
      backgroundColour(Colours::CardBackground)
{
    // The painted image is cached, so a changed field shows only after repaint(); the setters of
    // this class end with one for that reason.
    setBufferedToImage(true);
}

void ShapeButton::setButtonColours(juce::Colour normal, juce::Colour over, juce::Colour down,
                                   juce::Colour disabled, juce::Colour toggledOn, juce::Colour background)
{
    normalColour = normal;
    overColour = over;
    downColour = down;
    disabledColour = disabled;
    toggledOnColour = toggledOn;
    backgroundColour = background;
    repaint();
}

void ShapeButton::drawVerticalLine(bool right, bool left)
{
    rightLineShown = right;
    leftLineShown = left;
    repaint();
}

void ShapeButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    bool const toggled = getToggleState();
    auto normal = toggled ? toggledOnColour : normalColour;
    auto const over = toggled ? toggledOnColour : overColour;
    // Tested after the toggle state, so it wins: a button that is both toggled on and disabled
    // shows the disabled colour.
    if (!isEnabled())
        normal = disabledColour;
    setColours(normal, over, downColour);

    auto background = backgroundColour;
    // A press wins over hover and toggled, with a contrast of 0.02 instead of 0.05. A transparent
    // background stays transparent in every state.
    if (!background.isTransparent() && (isMouseOver || isButtonDown || toggled))
        background = background.contrasting(isButtonDown ? 0.02f : 0.05f);
    g.fillAll(background);

    g.setColour(Colours::Disabled);
    if (leftLineShown)
        g.fillRect(0, 4, 2, getHeight() - 8);
    if (rightLineShown)
        g.fillRect(getWidth() - 2, 4, 2, getHeight() - 8);

    juce::ShapeButton::paintButton(g, isMouseOver, isButtonDown);
}

// Fetches the colours once at the start, since the first paint may come before any look-and-feel
// change.
ToolbarButton::ToolbarButton(const juce::String& name) : ShapeButton(name) { lookAndFeelChanged(); }

void ToolbarButton::setPaths(const juce::Path& normal, const juce::Path& toggled)
{
    normalPath = normal;
    toggledPath = toggled;
    // -1 matches neither 0 nor 1, so the next paint installs the new path even when the toggle
    // state is the same.
    shownPath = -1;
    repaint();
}

void ToolbarButton::useAsToggle(bool toggles) { setClickingTogglesState(toggles); }

void ToolbarButton::resized()
{
    // The width sets the border on all four sides: at width 40 it is 12, which leaves 16 pixels
    // across for the icon.
    int const border = proportionOfWidth(0.3f);
    setBorderSize(juce::BorderSize<int>(border));
}

void ToolbarButton::lookAndFeelChanged()
{
    // The current background is passed back in and so survives, while the icon colours are reset.
    setButtonColours(juce::Colours::white, juce::Colours::white, juce::Colours::white, Colours::Disabled,
                     findColour(LookAndFeel::accentColourId), getBackgroundColour());
}

void ToolbarButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    int const wanted = getClickingTogglesState() && getToggleState() ? 1 : 0;
    if (wanted != shownPath) {
        shownPath = wanted;
        // setShape asks for a repaint itself; without the check above, each paint would cause
        // another.
        setShape(wanted == 1 ? toggledPath : normalPath, false, true, false);
    }
    ShapeButton::paintButton(g, isMouseOver, isButtonDown);
}

VerticalToolbar::VerticalToolbar() : accent(Colours::PrimaryOne) {}

void VerticalToolbar::paint(juce::Graphics& g)
{
    g.fillAll(Colours::CardBackground);
    g.setColour(accent.withMultipliedAlpha(0.78f));
    g.fillRect(0, 0, getWidth(), 1);
}

void VerticalToolbar::resized()
{
    // Children become squares of the strip's width, in child order: at width 40 their tops are 2,
    // 44 and 86.
    int y = 2;
    for (auto* child : getChildren()) {
        child->setBounds(0, y, getWidth(), getWidth());
        y = child->getBottom() + 2;
    }
}

void VerticalToolbar::lookAndFeelChanged()
{
    accent = findColour(LookAndFeel::accentColourId);
    repaint();
}

void VerticalToolbar::addAndMakeVisible(const std::vector<juce::Component*>& children)
{
    for (auto* child : children)
        addAndMakeVisible(child);
    // Adding children does not place them, and the strip's own size has not changed, so the layout
    // is run by hand.
    resized();
}

CancelButton::CancelButton(const juce::String& name) : juce::Button(name)
{
    setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour(juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    setSize(400, 400);
}

void CancelButton::paintButton(juce::Graphics& g, bool isMouseOver, bool)
{
    g.fillAll(findColour(juce::TextButton::buttonColourId));
    // Sizes follow the height alone: at height 40 the circle is 20 across and the cross spans 8.
    float const d = (float)getHeight() * 0.5f;
    auto const circle = juce::Rectangle<float>(d, d).withCentre(getLocalBounds().toFloat().getCentre());
    auto const circleColour = juce::Colour(57, 57, 57);
    g.setColour(isMouseOver ? circleColour.brighter(0.08f) : circleColour);
    g.fillEllipse(circle);

    auto const cross = juce::Rectangle<float>(0.4f * d, 0.4f * d).withCentre(circle.getCentre());
    g.setColour(juce::Colour(220, 220, 220));
    g.drawLine(cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 1.0f);
    g.drawLine(cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), 1.0f);
}

ActionTextButton::ActionTextButton()
{
    setColour(buttonColourId, Colours::ActionButtonColour);
    setColour(textColourOffId, juce::Colours::white);
    setColour(textColourOnId, juce::Colours::white);
    setConnectedEdges(ConnectedOnLeft | ConnectedOnRight);
}

void ActionTextButton::showBorder(bool show, juce::Colour colour)
{
    borderShown = show;
    borderColour = colour;
    repaint();
}

} // namespace ZEV
