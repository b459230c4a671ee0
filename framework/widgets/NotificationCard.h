#pragma once
#include "framework/widgets/GuiButtons.h"
#include "framework/widgets/GuiCards.h"

namespace ZEV {

// A floating message card with a close button, an optional title and an
// optional hyperlink. Hidden until a message is shown.
class NotificationCard : public HeightAdaptiveCard,
                         public juce::Button::Listener,
                         public juce::ChangeBroadcaster,
                         public juce::DeletedAtShutdown {
public:
    // Selects the hyperlink's text colour.
    enum NCMessageType { Primary = 0, Neutral = 1, Error = 2 };

    NotificationCard();
    ~NotificationCard() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    void setTitle(const juce::String& text)
    {
        disableTopBorder(false);
        disableTitleSection(false);
        title = text;
        repaint();
    }
    void showMessage(const juce::String& text, int type);
    void clearMessages();

    juce::String getMessage() const { return message; }
    juce::String getTitle() const { return title; }
    juce::Colour getCardColour() const { return colour; }

protected:
    // The card's background and, when set, its image; leaves the colour set
    // for the text.
    void paintCardBackground(juce::Graphics& g);
    void paintTitle(juce::Graphics& g);

    juce::String message;
    juce::String title;
    juce::Colour colour { juce::Colours::black };
    juce::Image image;
    CancelButton closeButton { {} };

public:
    juce::HyperlinkButton hyperlink;
};

} // namespace ZEV
