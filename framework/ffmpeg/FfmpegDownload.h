#pragma once
#include "framework/ffmpeg/FfmpegInstaller.h"
#include "framework/ffmpeg/FfmpegSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ZEV {

// Offers to download and install FFmpeg into the suite's application-support
// folder, with a progress window and a cancel button. Everything is
// asynchronous (plug-ins run no modal loops): the offer and the boxes call
// back on the message thread, the download runs on the window's thread.
class FfmpegDownload : public juce::Component, public juce::ThreadWithProgressWindow {
public:
    // When the executable is there: shows "All is good!" if asked to.
    // Otherwise offers the download and, when it fails (not when it is
    // cancelled), shows "Failed!". Message thread; returns at once.
    static void testAndDownloadFfmpeg(juce::Component* parent, bool showIfInstalled);

    explicit FfmpegDownload(juce::String destinationFolder);
    ~FfmpegDownload() override;

    void setUrl(juce::String url);
    void setSha256(juce::String sha256);
    void setAddressRule(AddressRule rule);
    juce::Result result() const { return lastResult; }

    // Shows a box with the two buttons (the first answers 0, the second 1);
    // on 1 with download set, starts the download. onChosen gets whether 1
    // was chosen; onFinished the result once a started download ends.
    void showAlertWindow(juce::String const& title, juce::String const& message, juce::String const& button1,
                         juce::String const& button2, bool download, std::function<void(bool)> onChosen = {});
    std::function<void(juce::Result)> onFinished;

    // What the "Failed!" box says for a failed install.
    static juce::String failureText(juce::Result const& result);

    void run() override;
    void threadComplete(bool userPressedCancel) override;

private:
    juce::String url;
    juce::String sha256;
    AddressRule addressRule = AddressRule::httpsOnly;
    juce::Result lastResult = juce::Result::ok();
    juce::String destination;
    std::unique_ptr<juce::AlertWindow> offer;
};

} // namespace ZEV
