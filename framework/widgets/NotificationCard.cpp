/*
 * Shows a message, an optional title and an optional link on a card that is hidden again when
 * closed. showMessage stores the text, makes the card visible and tells the change listeners; the
 * close button and clearMessages undo this and tell them again. The colour member serves two uses:
 * showMessage picks it by message type for the link, and each paint then resets it for the title
 * and the message.
 */
#include "framework/widgets/NotificationCard.h"

#include "framework/base/Colours.h"

namespace ZEV {

NotificationCard::NotificationCard()
{
    disableTopBorder(false);
    disableTitleSection(true);
    closeButton.addListener(this);
    closeButton.setConnectedEdges(0);
    addAndMakeVisible(closeButton);
    addChildComponent(hyperlink);
    hyperlink.setFont(juce::Font("Arial", 13.0f, juce::Font::underlined), false, juce::Justification::centredLeft);
    // Triggers resized(), which measures the link's text, so the link's font has to be set first.
    setSize(300, 200);
    setVisible(false);
}

NotificationCard::~NotificationCard() { closeButton.removeListener(this); }

void NotificationCard::paintCardBackground(juce::Graphics& g)
{
    HeightAdaptiveCard::paint(g);
    if (image.isValid())
        g.drawImage(image, juce::Rectangle<float>(10.0f, 15.0f, 15.0f, 15.0f), juce::RectanglePlacement::stretchToFit);
    // Set before the title and the message are drawn, which both use it. The type's colour lives
    // on in the hyperlink.
    colour = Colours::TextButtonBackground;
}

void NotificationCard::paintTitle(juce::Graphics& g)
{
    if (title.isEmpty())
        return;
    g.setColour(colour);
    g.setFont(juce::Font("Arial", 13.0f, juce::Font::plain));
    g.drawText(title.toUpperCase(), juce::Rectangle<int>(35, 15, getWidth() - 20, 15),
               juce::Justification::centredLeft, true);
}

void NotificationCard::paint(juce::Graphics& g)
{
    paintCardBackground(g);
    paintTitle(g);
    g.setColour(colour);
    g.setFont(juce::Font(13.0f, juce::Font::plain));
    g.drawFittedText(message, juce::Rectangle<int>(35, 0, getWidth() - 35, getHeight()),
                     juce::Justification::centredLeft, 4, 1.0f);
}

void NotificationCard::resized()
{
    int const w = getWidth(), h = getHeight();
    closeButton.setBounds(w - 30, 5, 30, 30);
    hyperlink.changeWidthToFitText();
    int const linkWidth = hyperlink.getWidth();
    hyperlink.setBounds(w / 2 - linkWidth / 2, h / 2, linkWidth, h / 2);
}

void NotificationCard::buttonClicked(juce::Button* button)
{
    if (button == &closeButton && isCurrentlyModal())
        exitModalState(0);
    clearMessages();
}

void NotificationCard::showMessage(const juce::String& text, int type)
{
    message = text;
    switch (type) {
    case Primary:
        colour = Colours::PrimaryOne;
        break;
    case Neutral:
        colour = Colours::TextButtonBackground;
        break;
    case Error:
        colour = Colours::ErrorStateColor;
        break;
    // An unknown type keeps whatever colour was last set.
    default:
        break;
    }
    hyperlink.setColour(juce::HyperlinkButton::textColourId, colour);
    setVisible(true);
    sendChangeMessage();
}

void NotificationCard::clearMessages()
{
    message.clear();
    // showMessage does not bring the link back, so whoever wants it must show it again.
    hyperlink.setVisible(false);
    setVisible(false);
    sendChangeMessage();
}

} // namespace ZEV
