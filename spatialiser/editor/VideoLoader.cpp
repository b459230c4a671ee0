/*
 * Lets the user pick a video and frame layout, then opens it through the shared renderer. A change
 * in either control runs refresh(), which enables Load only for an existing file with a layout. A
 * click checks the installed player and the media-server library, then calls the environment's
 * openVideo. A successful answer starts a 100 ms timer that reads the codec text until
 * judgeCodecText gives a verdict other than Pending.
 */
#include "spatialiser/editor/VideoLoader.h"
#include "spatialiser/video/LibMediaServer.h"
#include "spatialiser/video/MediaLocations.h"
#include "spatialiser/video/SharedGlRenderer.h"
#include "spatialiser/video/VrPlayerCommand.h"
#include "framework/widgets/NotificationCard.h"

namespace ZEV {

namespace {
// A card with these flags takes no key presses, so the keyboard stays with the window behind it.
constexpr int kTemporaryIgnoringKeys = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;
// The highest version that is refused: the test is a strict greater-than, so 0x030302 fails and
// 0x030303 is the first to pass.
constexpr int kOldestRefusedVersion = 0x030302;

NotificationCard* makeTitledCard(const juce::String& title)
{
    auto* card = new NotificationCard();
    card->disableTopBorder(false);
    card->disableTitleSection(false);
    card->setTitle(title);
    card->repaint();
    return card;
}
} // namespace

void showErrorMessage(juce::String title, juce::String text)
{
    auto* card = makeTitledCard(title);
    card->showMessage(text, 1);
    card->addToDesktop(kTemporaryIgnoringKeys);
    card->centreWithSize(350, 200);
    card->setAlwaysOnTop(true);
    card->addToDesktop(kTemporaryIgnoringKeys);
}

// The accepted names are searched first, anywhere in the text and in any case, so they win
// whatever the word count. Otherwise the words decide: empty text is Pending, one or two words are
// Unsupported, three or more are NotRecommended. For example, "video h264 high" gives
// NotRecommended with the name "H264".
CodecVerdict judgeCodecText(const juce::String& text)
{
    for (auto const* accepted : { "prores", "dnxhd", "cineform" })
        if (text.containsIgnoreCase(accepted))
            return { CodecVerdict::Suitable, {} };
    juce::StringArray tokens;
    tokens.addTokens(text, true);
    tokens.removeEmptyStrings();
    if (tokens.size() < 3)
        return { text.isEmpty() ? CodecVerdict::Pending : CodecVerdict::Unsupported, {} };
    auto const& second = tokens[1];
    return { CodecVerdict::NotRecommended, second.substring(0, 1).toUpperCase() + second.substring(1) };
}

PannerEquirect::VideoLoader::Environment PannerEquirect::VideoLoader::defaultEnvironment()
{
    Environment e;
    e.openPage = [](const juce::String& address) { (void)juce::URL(address).launchInDefaultBrowser(); };
    e.hostIsProTools = [] {
        return juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFullPathName().contains("Pro Tools");
    };
    e.codecText = [] {
        // The timer calls this repeatedly, so it asks only for a renderer that already exists and
        // never creates one.
        auto renderer = SharedGlRenderer::getWithoutCreating();
        if (renderer == nullptr)
            return juce::String();
        return renderer->withMediaServer([](IServer* server) {
            VideoFileInfo info {};
            if (server != nullptr)
                (void)server->getVideoFileInfo(&info); // a failed call leaves the text null
            // The text is copied into a juce::String inside the callback, while the server that
            // filled in the pointer is still at hand.
            return info.codec != nullptr ? juce::String::fromUTF8(info.codec) : juce::String();
        });
    };
    e.openVideo = [](const juce::File& file, int format, std::function<void(bool)> answer) {
        auto renderer = SharedGlRenderer::get();
        if (renderer == nullptr)
            return;
        renderer->openVideoFile(file, static_cast<VideoFileInfo::Format>(format),
                                [answer](SharedGlRenderer::OpenResult result) {
                                    if (result == SharedGlRenderer::OpenResult::Dropped)
                                        return;
                                    // Looked up again instead of captured, so a pending open does
                                    // not keep the renderer alive and the window is shown only if
                                    // the renderer still exists.
                                    auto const opened = SharedGlRenderer::getWithoutCreating();
                                    if (result == SharedGlRenderer::OpenResult::Opened && opened != nullptr)
                                        opened->showVideoWindow(true);
                                    if (answer)
                                        answer(result == SharedGlRenderer::OpenResult::Opened);
                                });
    };
    return e;
}

PannerEquirect::VideoLoader::VideoLoader()
{
    fileLoader.setButtonText("Select");
    fileLoader.setButtonColors(Colours::ActionButtonColour, Colours::MenuBarText);
    loadButton.setEnabled(false);
    formatChoice.setLabelWidthPixels(0.0f);
    formatChoice.setTextWhenNothingSelected("Format");
    formatChoice.setNewComboBackgroundColour(Colours::Background);
    // Ids run from 1, since refresh() takes 0 as no choice. buttonClicked passes on the 0-based
    // index instead, so "Over-under" is id 2 but format 1.
    formatChoice.addItem("Mono", 1);
    formatChoice.addItem("Over-under", 2);
    formatChoice.addItem("Side-by-side", 3);
    formatChoice.setSelectedId(1, juce::sendNotificationAsync);

    addAndMakeVisible(fileLoader);
    addAndMakeVisible(loadButton);
    addAndMakeVisible(formatChoice);
    fileLoader.addListener(this);
    formatChoice.addListener(this);
    loadButton.addListener(this);
}

PannerEquirect::VideoLoader::~VideoLoader()
{
    stopTimer();
    loadButton.removeListener(this);
    formatChoice.removeListener(this);
    fileLoader.removeListener(this);
}

void PannerEquirect::VideoLoader::setEnvironment(Environment replacement) { environment = std::move(replacement); }

void PannerEquirect::VideoLoader::reset()
{
    // The file is cleared silently, the format asynchronously: the refresh() that follows later
    // finds no file and leaves Load disabled.
    fileLoader.setLoadedFile(juce::File(), juce::dontSendNotification);
    formatChoice.setSelectedId(1, juce::sendNotificationAsync);
    loadButton.setEnabled(false);
}

void PannerEquirect::VideoLoader::refresh()
{
    loadButton.setEnabled(formatChoice.getSelectedId() > 0 && fileLoader.getLoadedFile().existsAsFile());
}

void PannerEquirect::VideoLoader::onFileLoad(FileLoader&) { refresh(); }
void PannerEquirect::VideoLoader::onComboBoxChange(ComboBox&, int, juce::String) { refresh(); }

void PannerEquirect::VideoLoader::openPage(const juce::String& address)
{
    if (address.isNotEmpty() && environment.openPage)
        environment.openPage(address);
}

bool PannerEquirect::VideoLoader::checkMediaServerNeedsUpdate()
{
    bool current = false;
    try {
        // Loaded only to read its version; the object goes out of scope with the try block. A
        // library without a getVersion function counts as outdated too.
        LibMediaServer library(mediaServerFolder().c_str());
        current = library.getVersion != nullptr && library.getVersion() > kOldestRefusedVersion;
    } catch (std::exception const&) {
        current = false; // missing or unloadable
    }
    if (current)
        return false;
    juce::String const start = "Our media player seems to be missing or is an incorrect version. ";
    if (environment.hostIsProTools && environment.hostIsProTools()) {
        openPage(environment.pages.addOn);
        showErrorMessage("Media Player",
                         start + "Please download and install the AAX Addon from the page shown in your browser.");
    } else {
        openPage(environment.pages.downloads);
        showErrorMessage("Media Player",
                         start + "Please download and re-install Ambiora (VST) from the page shown in your browser.");
    }
    return true;
}

void PannerEquirect::VideoLoader::buttonClicked(juce::Button* button)
{
    if (button != &loadButton)
        return;
    int const format = formatChoice.getSelectedItemIndex();
    if (format < 0)
        return;
    auto const file = fileLoader.getLoadedFile();
    // The file may have been moved or deleted since refresh() enabled the button.
    if (!file.existsAsFile())
        return;
    // A missing player is handled first and without a card: the add-on page opens and the library
    // is not examined.
    if (!juce::File(vrPlayerMarker(juce::String::fromUTF8(vrPlayerRoot().c_str()))).exists()) {
        openPage(environment.pages.addOn);
        return;
    }
    if (checkMediaServerNeedsUpdate())
        return;
    if (!environment.openVideo)
        return;
    // The answer can come after this panel is deleted. The error card needs only the copied file
    // name and is shown anyway; the timer is started only on a panel that still exists.
    juce::Component::SafePointer<VideoLoader> self(this);
    environment.openVideo(file, format, [self, name = file.getFileName()](bool opened) {
        if (!opened)
            showErrorMessage("Error", "The video \"" + name + "\" cannot be played.");
        else if (self != nullptr)
            self->startTimer(100); // the codec check
    });
}

void PannerEquirect::VideoLoader::timerCallback()
{
    auto const verdict = judgeCodecText(environment.codecText ? environment.codecText() : juce::String());
    // Only Pending returns early and keeps the timer running; every other verdict leaves the
    // switch and stops it, so one opened video does not produce a card every 100 ms.
    switch (verdict.kind) {
    case CodecVerdict::Pending:
        return;
    case CodecVerdict::Suitable:
        break;
    case CodecVerdict::Unsupported:
        showErrorMessage("Error", "The video codec is not supported.");
        break;
    case CodecVerdict::NotRecommended: {
        auto* card = makeTitledCard("Warning");
        card->hyperlink.setButtonText("Read the documentation");
        card->hyperlink.setURL(juce::URL(environment.pages.guidelines));
        card->hyperlink.setVisible(true);
        card->showMessage("The video is encoded as " + verdict.codecName + ". This codec is not recommended.", 1);
        card->setAlwaysOnTop(true);
        card->centreWithSize(250, 150);
        card->addToDesktop(kTemporaryIgnoringKeys);
        break;
    }
    }
    stopTimer();
}

void PannerEquirect::VideoLoader::paint(juce::Graphics& g)
{
    g.fillAll(Colours::CardBackground);
    g.setColour(Colours::SonaviColour);
    g.drawRect(getLocalBounds(), 1);
    g.setColour(Colours::MenuBarText);
    g.setFont(juce::Font("Arial", 13.0f, juce::Font::plain));
    g.drawText("Select a file and format to load a video", juce::Rectangle<int>(0, 30, getWidth(), 20),
               juce::Justification::centredTop, true);
}

void PannerEquirect::VideoLoader::resized()
{
    fileLoader.setBounds(15, 60, getWidth() - 30, 22);
    formatChoice.setBounds(15, 92, 213, 22);
    loadButton.setBounds(formatChoice.getRight(), 92, getWidth() - 15 - formatChoice.getRight(), 22);
    int const height = loadButton.getBottom() + 30;
    // Changing the size runs resized() again. The height comes out as 92 + 22 + 30 = 144 each
    // time, so the second pass finds it already set and stops.
    if (getHeight() != height)
        centreWithSize(getWidth(), height);
}

} // namespace ZEV
