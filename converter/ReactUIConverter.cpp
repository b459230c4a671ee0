/*
 * Shows the converter page in the system web view: the constructor builds the address from the
 * server port and the processor's UI instance, and both loading and teardown depend on
 * hasWebViewProcess accepting the view.
 */
#include "converter/ReactUIConverter.h"

#include "converter/PluginProcessor.h"

#include "framework/web/WebViewProcess.h"

#include "shell/SuiteVersion.h"

namespace ZEV {
namespace UI {

ReactUIConverter::ReactUIConverter(Audio::ZEVConverter& owner, unsigned short port)
    : juce::AudioProcessorEditor(owner), startUp({ "Formshift", ConverterVersion }), processor(owner)
{
    addAndMakeVisible(webView);
    setSize(370, 630);
    address = pageAddress(port, processor.getUiInstance());
    // The address is stored before this test, so getPageAddress returns it even when nothing is
    // loaded.
    if (hasWebViewProcess(webView))
        webView.goToURL(address);
}

ReactUIConverter::~ReactUIConverter()
{
    if (hasWebViewProcess(webView)) {
        webView.goBack();
        webView.stop();
    }
}

void ReactUIConverter::resized() { webView.setBounds(0, 0, getWidth(), getHeight()); }

juce::String ReactUIConverter::pageAddress(unsigned short port, unsigned short instance)
{
    return "http://" + juce::String("127.0.0.1") + ":" + juce::String(port) + "/converter/index.html?idx="
        + juce::String(instance);
}

} // namespace UI
} // namespace ZEV
