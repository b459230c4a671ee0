#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ZEV {

// A vector-shape button with colours per state, a background that answers
// the mouse, and optional separator lines at its edges.
class ShapeButton : public juce::ShapeButton {
public:
    explicit ShapeButton(const juce::String& name);

    void setButtonColours(juce::Colour normal, juce::Colour over, juce::Colour down, juce::Colour disabled,
                          juce::Colour toggledOn, juce::Colour background);
    void drawVerticalLine(bool right, bool left);
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

protected:
    juce::Colour getBackgroundColour() const { return backgroundColour; }

private:
    bool rightLineShown = false;
    bool leftLineShown = false;
    juce::Colour backgroundColour;
    juce::Colour normalColour, overColour, downColour, disabledColour, toggledOnColour;
};

// A toolbar button: white icon, accent colour when toggled on, with a second
// icon for the on state.
class ToolbarButton : public ShapeButton {
public:
    explicit ToolbarButton(const juce::String& name);

    void setPaths(const juce::Path& normal, const juce::Path& toggled);
    void useAsToggle(bool toggles);
    void resized() override;
    void lookAndFeelChanged() override;
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    juce::Path normalPath, toggledPath;
    // Which path the shape holds: setting the shape repaints, so it is set
    // only when it changes.
    int shownPath = -1;
};

// A column of square buttons on a card strip.
class VerticalToolbar : public juce::Component {
public:
    VerticalToolbar();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    using juce::Component::addAndMakeVisible;
    void addAndMakeVisible(const std::vector<juce::Component*>& children);

private:
    juce::Colour accent;
};

// A round close button with a cross.
class CancelButton : public juce::Button {
public:
    explicit CancelButton(const juce::String& name);
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
};

// A blue text button, optionally framed.
class ActionTextButton : public juce::TextButton {
public:
    ActionTextButton();
    void showBorder(bool show, juce::Colour colour = juce::Colours::grey);
    bool isBorderShown() const { return borderShown; }
    juce::Colour getBorderColour() const { return borderColour; }

private:
    bool borderShown = false;
    juce::Colour borderColour = juce::Colours::grey;
};

} // namespace ZEV
