#pragma once
#include "framework/crash/SharedInitialiser.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace ZEV {
namespace Audio {
class ControlPlugin;
}
namespace UI {

// A web view that loads one address only: every navigation to another
// address, page, query or fragment is refused.
class ControlWebView : public juce::WebBrowserComponent {
public:
    // JUCE's default options unload the page while the view is hidden.
    ControlWebView() = default;

    bool pageAboutToLoad(const juce::String& newURL) override { return newURL == allowedUrl; }
    void pageFinishedLoading(const juce::String& url) override { finishedUrl = url; }

    juce::String allowedUrl;
    // The last page the view finished loading.
    juce::String finishedUrl;
};

// Helmix's editor: the controller page of the local UI server, and nothing
// else, in the system web view.
class ControlReactUI : public juce::AudioProcessorEditor {
public:
    ControlReactUI(Audio::ControlPlugin& processor, unsigned short port);
    ~ControlReactUI() override;

    void resized() override;

    static juce::String pageAddress(unsigned short port, unsigned short instance);
    // The editor's height on a main display whose user area is this high
    // (no display: the height stays).
    static int limitHeight(int height, const juce::Displays::Display* mainDisplay);

    ControlWebView& getWebView() { return webView; }

private:
    EditorStartUp startUp;
    ControlWebView webView;
    Audio::ControlPlugin& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlReactUI)
};

} // namespace UI
} // namespace ZEV
