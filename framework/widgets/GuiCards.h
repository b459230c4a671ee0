#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ZEV {

// A titled card that stacks its children vertically and takes the height
// they need. Child 0 is the title; the others are the content.
class HeightAdaptiveCard : public juce::Component {
public:
    HeightAdaptiveCard();

    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    using juce::Component::addAndMakeVisible;
    void addAndMakeVisible(juce::Component* title, const std::vector<juce::Component*>& children);
    void adaptHeight(int x, int y, int width);
    static juce::Rectangle<int> getTitleRect(int width) { return { 0, 0, width, 38 }; }
    void disableTopBorder(bool disable);
    void disableTitleSection(bool disable);

private:
    juce::String title { "title" };
    bool topBorderHidden = false;
    bool titleSectionHidden = false;
    juce::Colour accent;
};

// A titled card that places its children side by side and takes the width
// they need. Child 0 is the title; the others are the content.
class WidthAdaptiveCard : public juce::Component {
public:
    WidthAdaptiveCard();

    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    using juce::Component::addAndMakeVisible;
    void addAndMakeVisible(juce::Component* title, const std::vector<juce::Component*>& children);
    void adaptWidth(int x, int y, int height);
    static juce::Rectangle<int> getTitleRect(int width) { return { 0, 0, width, 38 }; }
    void disableTopBorder(bool disable);
    void disableTitleSection(bool disable);

private:
    bool topBorderHidden = false;
    bool titleSectionHidden = false;
    juce::Colour accent;
};

// Tabs on top, drawn as round badges by the look-and-feel, over a card strip.
class TabbedComponent : public juce::TabbedComponent {
public:
    TabbedComponent();

    void resized() override;
    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override;

private:
    juce::Colour accent;
    juce::Rectangle<int> headerArea;
};

} // namespace ZEV
