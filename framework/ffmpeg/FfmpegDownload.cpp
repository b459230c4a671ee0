/*
 * Offers the FFmpeg download in a message box and runs it behind a progress window.
 * testAndDownloadFfmpeg creates a heap object that lives through its callbacks: declining the
 * offer deletes it, and accepting starts the thread. run then does the installation on that thread
 * and leaves its outcome in lastResult, which threadComplete hands to onFinished on the message
 * thread. onFinished shows a failure box if needed and deletes the object.
 */
#include "framework/ffmpeg/FfmpegDownload.h"

#include "shell/UserFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZEV {

namespace {

// An editor that is itself the top-level component is found first; one embedded in another window
// is found by walking up from parent. Without either, the application's name is used, then a fixed
// text.
juce::String pluginNameOf(juce::Component* parent)
{
    if (parent != nullptr) {
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*>(parent->getTopLevelComponent()))
            return editor->processor.getName();
        if (auto* editor = parent->findParentComponentOfClass<juce::AudioProcessorEditor>())
            return editor->processor.getName();
    }
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationName();
    return "plug-in";
}

void showBox(juce::String const& title, juce::String const& message)
{
    juce::NativeMessageBox::showAsync(juce::MessageBoxOptions()
                                          .withIconType(juce::MessageBoxIconType::NoIcon)
                                          .withTitle(title)
                                          .withMessage(message)
                                          .withButton("OK"),
                                      [](int) {});
}

} // namespace

juce::String FfmpegDownload::failureText(juce::Result const& result)
{
    juce::String text = "Failed to download and install FFmpeg.";
    // juce::Result carries no error code, so failures are told apart by comparing their message
    // with the shared constants. Other failures get the first sentence alone.
    if (result.getErrorMessage() == kErrorArchiveTooLarge)
        text << " The download was larger than " << juce::String(kMaxArchiveBytes / (1024 * 1024))
             << " MB, more than an FFmpeg archive can be.";
    else if (result.getErrorMessage() == kErrorTimedOut)
        text << " The download took too long or stopped coming.";
    return text;
}

void FfmpegDownload::testAndDownloadFfmpeg(juce::Component* parent, bool showIfInstalled)
{
    std::string const folder = applicationSupportFolder();
    if (ffmpegExecutableIn(folder).existsAsFile()) {
        if (showIfInstalled)
            showBox("All is good!", "FFmpeg is installed and setup correctly.");
        return;
    }
    // Owned by its own callbacks until the offer is declined or the download ends.
    auto* download = new FfmpegDownload(folder);
    if (parent != nullptr)
        download->setLookAndFeel(&parent->getLookAndFeel());
    download->setUrl(kDldURL);
    download->setSha256(kFfmpegSha256);
    // A cancelled download ends without a box, as the user already knows.
    download->onFinished = [download](juce::Result result) {
        if (result.failed() && result.getErrorMessage() != kErrorUserCancelled)
            showBox("Failed!", failureText(result));
        // The deletion is posted because this lambda is a member of download and runs from its
        // threadComplete. Deleting here would destroy both while they are still executing.
        juce::MessageManager::callAsync([download] { delete download; });
    };
    juce::String const name = pluginNameOf(parent);
    download->showAlertWindow(name,
                              "The " + name
                                  + " requires you to install an external library to be fully functional. Click "
                                    "'Install' to download and install FFmpeg directly from an external website.",
                              "Cancel", "Install", true, [download](bool install) {
                                  // Posted for a similar reason: the answer arrives in a callback
                                  // of the offer window, which download owns. After "Install"
                                  // nothing is deleted here, since onFinished does it later.
                                  if (!install)
                                      juce::MessageManager::callAsync([download] { delete download; });
                              });
}

// The window has a progress bar and a cancel button; on cancel the thread gets 10000 ms to stop.
FfmpegDownload::FfmpegDownload(juce::String destinationFolder)
    : juce::ThreadWithProgressWindow({}, true, true, 10000), destination(std::move(destinationFolder))
{
}

FfmpegDownload::~FfmpegDownload()
{
    // A download still running is asked to stop and waited for.
    (void)stopThread(10000);
    // The look-and-feel belongs to someone else, so the reference to it is dropped before the
    // component goes.
    setLookAndFeel(nullptr);
}

void FfmpegDownload::setUrl(juce::String newUrl) { url = std::move(newUrl); }
void FfmpegDownload::setSha256(juce::String newSha256) { sha256 = std::move(newSha256); }
void FfmpegDownload::setAddressRule(AddressRule rule) { addressRule = rule; }

void FfmpegDownload::showAlertWindow(juce::String const& title, juce::String const& message,
                                     juce::String const& button1, juce::String const& button2, bool download,
                                     std::function<void(bool)> onChosen)
{
    // Neither alert window is a child of this component, so each is given its look-and-feel
    // explicitly.
    auto style = [this](juce::AlertWindow& window) {
        window.setLookAndFeel(&getLookAndFeel());
        window.setColour(juce::AlertWindow::backgroundColourId, kForegroundPanelColour);
        window.setColour(juce::AlertWindow::textColourId, juce::Colours::white);
    };
    if (auto* progressWindow = getAlertWindow())
        style(*progressWindow);
    offer = std::make_unique<juce::AlertWindow>(title, message, juce::MessageBoxIconType::NoIcon);
    style(*offer);
    offer->addButton(button1, 0);
    offer->addButton(button2, 1);
    // The owner may go before the offer is answered: then nothing happens.
    juce::Component::SafePointer<FfmpegDownload> self(this);
    // The final false keeps JUCE from deleting the window on dismissal, because the unique_ptr
    // owns it. An answer other than 1 counts as declined.
    offer->enterModalState(true, juce::ModalCallbackFunction::create([self, download, onChosen](int choice) {
                               if (self == nullptr)
                                   return;
                               bool const chosen = choice == 1;
                               // Only hidden, not reset: this callback still belongs to the
                               // window's dismissal.
                               self->offer->setVisible(false);
                               if (chosen && download) {
                                   // Cleared before the thread starts, so that threadComplete does
                                   // not take an earlier failure for the result of this download.
                                   self->lastResult = juce::Result::ok();
                                   self->launchThread(juce::Thread::Priority::normal);
                               }
                               if (onChosen)
                                   onChosen(chosen);
                           }),
                           false);
}

// Runs on the download thread. Size limit, deadline and stall time keep the defaults of
// FfmpegSource; the installer itself checks the address and the hash.
void FfmpegDownload::run()
{
    setStatusMessage(kProgressMessage);
    FfmpegSource source { url, sha256 };
    source.rule = addressRule;
    FfmpegInstaller installer(destination.toStdString(), source);
    // The cancel button makes threadShouldExit true, which the installer sees through the first
    // callback. A progress of -1 shows as a bar without a known length.
    lastResult = installer.install([this] { return threadShouldExit(); },
                                   [this](double progress) { setProgress(progress); });
}

void FfmpegDownload::threadComplete(bool userPressedCancel)
{
    // A cancel while the result is still ok, for example before run stored one, is reported as
    // cancelled. A failure already stored keeps its own message.
    if (userPressedCancel && lastResult.wasOk())
        lastResult = juce::Result::fail(kErrorUserCancelled);
    if (onFinished)
        onFinished(lastResult);
}

} // namespace ZEV
