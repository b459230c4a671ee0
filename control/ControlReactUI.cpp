/*
 * Opens one page of the local server in a web view that fills the editor. The processor's bridge
 * instance number travels in the page's query, and the window height is held to a share of the
 * main display.
 */
#include "control/ControlReactUI.h"

#include "control/PluginProcessor.h"

#include "framework/web/WebViewProcess.h"

#include "shell/SuiteVersion.h"

namespace ZEV {
namespace UI {

ControlReactUI::ControlReactUI(Audio::ControlPlugin& owner, unsigned short port)
    : juce::AudioProcessorEditor(owner), startUp({ "Helmix", ControlVersion }), processor(owner)
{
    addAndMakeVisible(webView);
    setSize(380, 800);
    // Set before loading, because pageAboutToLoad compares every navigation with it and would
    // refuse even the first one.
    webView.allowedUrl = pageAddress(port, processor.getBridge().instance.load());
    if (hasWebViewProcess(webView))
        webView.goToURL(webView.allowedUrl);
}

ControlReactUI::~ControlReactUI()
{
    if (hasWebViewProcess(webView))
        webView.stop();
}

void ControlReactUI::resized()
{
    const int height = limitHeight(getHeight(), juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    if (height != getHeight()) {
        // This calls resized again with a height already within the limit, so the second pass goes
        // on to place the web view.
        setSize(getWidth(), height); // lays out again
        return;
    }
    webView.setBounds(0, 0, getWidth(), getHeight());
}

juce::String ControlReactUI::pageAddress(unsigned short port, unsigned short instance)
{
    return "http://127.0.0.1:" + juce::String(port) + "/controller/index.html?idx=" + juce::String(instance);
}

int ControlReactUI::limitHeight(int height, const juce::Displays::Display* mainDisplay)
{
    if (mainDisplay == nullptr)
        return height;
    // With a user area 900 high the limit is 720, so the initial 800 shrinks to 720; with 1080 it
    // is 864 and 800 stays.
    return juce::jmin(height, static_cast<int>(0.8 * mainDisplay->userArea.getHeight()));
}

} // namespace UI
} // namespace ZEV
