#pragma once
#include "framework/crash/SharedInitialiser.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace ZEV {
namespace Audio {
class ZEVConverter;
}
namespace UI {

// The system web view, remembering the last page it finished loading.
class ConverterWebView : public juce::WebBrowserComponent {
public:
    void pageFinishedLoading(const juce::String& url) override { finishedUrl = url; }
    juce::String finishedUrl;
};

// Formshift's editor: the converter page of the local UI server in the
// system web view. Every control lives in the page.
class ReactUIConverter : public juce::AudioProcessorEditor {
public:
    ReactUIConverter(Audio::ZEVConverter& processor, unsigned short port);
    ~ReactUIConverter() override;

    void resized() override;

    // The page's address: the port and the processor's UI instance.
    static juce::String pageAddress(unsigned short port, unsigned short instance);
    const juce::String& getPageAddress() const { return address; }
    ConverterWebView& getWebView() { return webView; }

private:
    EditorStartUp startUp;
    // JUCE's default options unload the page while the view is hidden.
    ConverterWebView webView;
    Audio::ZEVConverter& processor;
    juce::String address;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReactUIConverter)
};

} // namespace UI
} // namespace ZEV
