/*
 * Lays out and paints the cards and the tab area that hold an editor's controls. Both cards treat
 * child 0 as the title and the rest as content, so the title has to be added first. The owner
 * sizes the children, then calls adaptHeight or adaptWidth, which places them and sets the card's
 * own size from where the last one ended. Painting uses a stored accent colour that is refreshed
 * on look-and-feel changes.
 */
#include "framework/widgets/GuiCards.h"

#include "framework/base/Colours.h"
#include "framework/widgets/GuiLabel.h"
#include "framework/widgets/GuiToggleButton.h"
#include "framework/widgets/LookAndFeel.h"

namespace ZEV {
namespace {

// The same 38 is written out in getTitleRect in the header, and the content top of 53 used below
// is this height plus a gap of 15. Change them together.
constexpr int kTitleHeight = 38;

void paintCard(juce::Graphics& g, juce::Component& card, bool titleHidden, bool topBorderHidden, juce::Colour accent)
{
    g.fillAll(Colours::CardBackground);
    if (!titleHidden) {
        g.setColour(Colours::CardTitle);
        // A card lower than the title band gets a band of its own height.
        g.fillRect(0, 0, card.getWidth(), juce::jmin(card.getHeight(), kTitleHeight));
    }
    // Drawn after the title band, which would otherwise cover this line.
    if (!topBorderHidden) {
        g.setColour(accent.withMultipliedAlpha(0.78f));
        g.fillRect(0, 0, card.getWidth(), 1);
    }
}

juce::Font titleFont()
{
    juce::Font font("Arial", 13.0f, juce::Font::bold);
    font.setHorizontalScale(1.01f);
    return font;
}

} // namespace

HeightAdaptiveCard::HeightAdaptiveCard() : accent(Colours::PrimaryOne) {}

void HeightAdaptiveCard::paint(juce::Graphics& g)
{
    paintCard(g, *this, titleSectionHidden, topBorderHidden, accent);
}

void HeightAdaptiveCard::lookAndFeelChanged()
{
    accent = findColour(LookAndFeel::accentColourId);
    repaint();
}

void HeightAdaptiveCard::addAndMakeVisible(juce::Component* titleComponent,
                                           const std::vector<juce::Component*>& children)
{
    addAndMakeVisible(titleComponent);
    // Here title is the member string, not the component. The component must not be null, as it is
    // used without a check.
    titleComponent->setComponentID(title);
    // Only these two title types get the title font; another component keeps its own.
    if (auto* label = dynamic_cast<Label*>(titleComponent))
        label->setFont(titleFont());
    else if (auto* toggle = dynamic_cast<ToggleButton*>(titleComponent))
        toggle->setLabelFont(titleFont());
    for (auto* child : children)
        addAndMakeVisible(child);
}

void HeightAdaptiveCard::adaptHeight(int x, int y, int width)
{
    setTopLeftPosition(x, y);
    int const contentWidth = width - 20;
    int top = 15;
    if (!titleSectionHidden && getNumChildComponents() > 0) {
        auto* titleComponent = getChildComponent(0);
        titleComponent->setSize(contentWidth, titleComponent->getHeight());
        // Used for the vertical position only: a title 20 high gets y = 19 - 10 = 9. The setBounds
        // below keeps that y and replaces x.
        titleComponent->setCentrePosition(contentWidth / 2, kTitleHeight / 2);
        titleComponent->setBounds(10, titleComponent->getY(), contentWidth, titleComponent->getHeight());
        top = 53;
    }
    // Content keeps its height and takes the card's width. With the title shown, children 25 and
    // 40 high span 53 to 78 and 93 to 133, and the card becomes 148 high. With the title hidden
    // the stack starts at 15, and child 0 is left where it is.
    for (int i = 1; i < getNumChildComponents(); ++i) {
        auto* child = getChildComponent(i);
        child->setBounds(10, top, contentWidth, child->getHeight());
        top = child->getBottom() + 15;
    }
    setSize(width, top);
}

void HeightAdaptiveCard::disableTopBorder(bool disable)
{
    topBorderHidden = disable;
    repaint();
}

void HeightAdaptiveCard::disableTitleSection(bool disable)
{
    // Changes the painting at once; the positions follow at the next adaptHeight.
    titleSectionHidden = disable;
    repaint();
}

WidthAdaptiveCard::WidthAdaptiveCard() : accent(Colours::PrimaryOne) {}

void WidthAdaptiveCard::paint(juce::Graphics& g)
{
    paintCard(g, *this, titleSectionHidden, topBorderHidden, accent);
}

void WidthAdaptiveCard::lookAndFeelChanged()
{
    accent = findColour(LookAndFeel::accentColourId);
    repaint();
}

void WidthAdaptiveCard::addAndMakeVisible(juce::Component* titleComponent,
                                          const std::vector<juce::Component*>& children)
{
    addAndMakeVisible(titleComponent);
    titleComponent->setComponentID("title");
    for (auto* child : children)
        addAndMakeVisible(child);
}

void WidthAdaptiveCard::adaptWidth(int x, int y, int height)
{
    setTopLeftPosition(x, y);
    auto* titleComponent = getNumChildComponents() > 0 ? getChildComponent(0) : nullptr;
    int top = 15;
    if (!titleSectionHidden && titleComponent != nullptr) {
        titleComponent->setCentrePosition(50, kTitleHeight / 2);
        top = 53;
    }
    int left = 15;
    // Content keeps its width and shares one height. For height 200 with the title shown it is 200
    // - 53 - 20 = 127; children 80 and 60 wide start at 15 and 105, and the card ends up 175 by
    // 185.
    for (int i = 1; i < getNumChildComponents(); ++i) {
        auto* child = getChildComponent(i);
        child->setBounds(left, top, child->getWidth(), height - top - 20);
        left = child->getRight() + 10;
    }
    setSize(left, height - 15);
    // Comes after setSize because it reads the card's new width.
    if (titleComponent != nullptr)
        titleComponent->setBounds(10, titleComponent->getY(), getWidth(), titleComponent->getHeight());
}

void WidthAdaptiveCard::disableTopBorder(bool disable)
{
    topBorderHidden = disable;
    repaint();
}

void WidthAdaptiveCard::disableTitleSection(bool disable)
{
    titleSectionHidden = disable;
    repaint();
}

TabbedComponent::TabbedComponent()
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), accent(Colours::PrimaryOne)
{
    setColour(outlineColourId, juce::Colours::transparentBlack);
    setTabBarDepth(40);
}

void TabbedComponent::resized()
{
    int const w = getWidth(), h = getHeight();
    int const depth = getTabBarDepth();
    // At depth 40 the header strip is 60 high, the bar sits at 10 to 50 and the content starts at
    // 75. The jmin calls keep sizes from going negative in a very small component.
    headerArea = { 0, 0, w, depth + 20 };
    int const left = juce::jmin(w, 10);
    getTabbedButtonBar().setBounds(left, 10, w - left, depth);
    int const contentTop = juce::jmin(depth + 35, h);
    // Hidden tabs are sized too; a tab may have no content component, hence the null check.
    for (int i = 0; i < getNumTabs(); ++i)
        if (auto* content = getTabContentComponent(i))
            content->setBounds(0, contentTop, w, h - contentTop);
}

void TabbedComponent::paint(juce::Graphics& g)
{
    g.setColour(Colours::CardBackground);
    g.fillRect(headerArea);
    g.setColour(accent);
    g.fillRect(0, 0, getWidth(), 1);
}

void TabbedComponent::lookAndFeelChanged()
{
    // The base class passes the change on to the tabs' content, including tabs that are not shown.
    juce::TabbedComponent::lookAndFeelChanged();
    accent = findColour(LookAndFeel::accentColourId);
    repaint();
}

} // namespace ZEV
