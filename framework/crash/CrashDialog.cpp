/*
 * Offers a crash log found on disk for viewing, sending or deleting, in a window that deletes
 * itself. Send builds the report on the message thread and hands it to a background thread, whose
 * status comes back to uploadFinished as a posted message. Two flags steer the rest: uploading
 * keeps the timer and a second Send from acting until the result is in, and closing lets closeSoon
 * do its work once.
 */
#include "framework/crash/CrashDialog.h"

#include "framework/base/Colours.h"
#include "framework/crash/CrashHandler.h"
#include "framework/crash/CrashReport.h"
#include "framework/crash/BackgroundUploads.h"
#include "framework/base/HostDetection.h"

#include "shell/UserFolders.h"

#include <cstdlib>

namespace ZEV {

const juce::String CrashDialog::kTitle = "Crash Found";
const juce::String CrashDialog::kMessage
    = "Orvane Ambiora had a problem and crashed. To help us diagnose and fix the problem, you can send Valmora a "
      "crash report by pressing 'send' below.";
const juce::String CrashDialog::kPrivacyNote
    = "When you send us a crash report, we will receive information about what crashed,\n when it crashed, the "
      "version of our software you are using, your operating system and\n an anonymized device identifier.  We "
      "will use this to identify technical issues in the Orvane Ambiora.";
const juce::String CrashDialog::kSendFailed
    = "The crash report could not be sent. The log is kept: you can try again or close this message.";

CrashDialog::CrashDialog(CrashReportSettings reportSettings, AddressRule rule)
    : settings(std::move(reportSettings)), addressRule(rule)
{
    addAndMakeVisible(viewButton);
    viewButton.addListener(this);
    // Without an endpoint the report can only be viewed.
    if (isAcceptedTransferAddress(settings.baseUrl, addressRule)) {
        addAndMakeVisible(sendButton);
        sendButton.addListener(this);
    }
    setTitle(kTitle);
    showMessage(kMessage, Neutral);
    addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    centreWithSize(350, 210);
    setAlwaysOnTop(true);
    startTimer(66);
}

CrashDialog::~CrashDialog()
{
    stopTimer();
    // A running upload is not waited for: it ends on its own within a few
    // milliseconds and finds the dialog gone.
    *cancelUpload = true;
    // Removing a listener that was never added does nothing, so the case without an endpoint needs
    // no check.
    viewButton.removeListener(this);
    sendButton.removeListener(this);
}

void CrashDialog::paint(juce::Graphics& g)
{
    int const w = getWidth(), h = getHeight();
    paintCardBackground(g);
    paintTitle(g);
    g.setColour(colour);
    g.setFont(juce::Font(13.0f, juce::Font::plain));
    // At the constructor's height of 210 the message spans y 50 to 95, above the buttons at 105;
    // the line is drawn at 145 and the privacy note spans 155 to 200.
    g.drawFittedText(message, juce::Rectangle<int>(10, 50, w - 20, (h - 120) / 2), juce::Justification::left, 5,
                     1.0f);
    g.setColour(juce::Colour(76, 76, 76));
    g.drawLine(10.0f, (float)(h / 2 + 40), (float)(w - 10), (float)(h / 2 + 40), 1.0f);
    g.setFont(juce::Font(9.0f, juce::Font::plain));
    g.drawFittedText(kPrivacyNote, juce::Rectangle<int>(10, h / 2 + 50, w - 20, (h - 120) / 2),
                     juce::Justification::left, 4);
}

void CrashDialog::resized()
{
    int const w = getWidth(), h = getHeight();
    closeButton.setBounds(w - 30, 5, 30, 30);
    // At a width of 350 the buttons span x 55 to 165 and 185 to 295, leaving 10 pixels on either
    // side of the centre.
    viewButton.setBounds(w / 2 - 120, h / 2, 110, 30);
    sendButton.setBounds(w / 2 + 10, h / 2, 110, 30);
    repaint();
}

void CrashDialog::buttonClicked(juce::Button* button)
{
    if (closing)
        return;
    if (button == &viewButton) {
        juce::File const log(juce::String::fromUTF8(crashLogPath().c_str()));
        if (crashLogExists())
            log.startAsProcess();
    } else if (button == &sendButton) {
        // Once the log is gone there is nothing to send, so Send just closes the dialog.
        if (!uploading && crashLogExists())
            send();
        else if (!uploading)
            closeSoon();
    } else if (button == &closeButton) {
        if (isCurrentlyModal())
            exitModalState(0);
        deleteCrashLog();
        closeSoon();
    }
}

void CrashDialog::send()
{
    juce::File const log(juce::String::fromUTF8(crashLogPath().c_str()));
    char const* home = std::getenv("HOME");
    CrashReportEvent event;
    event.module = getCrashReportModule();
    event.gitHash = settings.gitHash;
    event.appId = settings.appId;
    event.timeMs = juce::Time::getCurrentTime().toMilliseconds();
    event.sessionId = juce::Uuid().toDashedString();
    event.deviceId = deviceIdentifier(libraryFolder());
    event.daw = hostDescription();
    event.logText = hideHomeFolder(log.loadFileAsString(), home != nullptr ? juce::String::fromUTF8(home) : "");
    juce::String const json = crashReportJson(event);
    juce::Logger::outputDebugString("sending crash dump");
    juce::Logger::outputDebugString(json);

    uploading = true;
    viewButton.setEnabled(false);
    sendButton.setEnabled(false);
    // The upload thread only carries self along. It is looked up in the posted lambda, on the
    // message thread, where closeSoon deletes the dialog too, so the dialog can't go between the
    // check and the call.
    juce::Component::SafePointer<CrashDialog> self(this);
    // The thread owns copies of all it uses; only the bundle's unloading
    // waits for it.
    BackgroundUploads::shared().start(cancelUpload, [self, json, reportSettings = settings, rule = addressRule,
                                                     cancel = cancelUpload] {
        int const status = postCrashReport(reportSettings, json, kUploadDeadlineMs, *cancel, rule);
        juce::MessageManager::callAsync([self, status] {
            if (auto* dialog = self.getComponent())
                dialog->uploadFinished(status);
        });
    });
}

void CrashDialog::uploadFinished(int status)
{
    uploading = false;
    // A 204 deletes the log and closes; a 302 or 500 keeps the log and enables both buttons for
    // another try.
    if (status >= 200 && status < 300) {
        deleteCrashLog();
        closeSoon();
        return;
    }
    viewButton.setEnabled(true);
    sendButton.setEnabled(true);
    showMessage(kSendFailed, Error);
    repaint();
}

void CrashDialog::timerCallback()
{
    if (!uploading && !crashLogExists())
        closeSoon();
}

void CrashDialog::closeSoon()
{
    if (closing)
        return;
    closing = true;
    stopTimer();
    setVisible(false);
    juce::Component::SafePointer<CrashDialog> self(this);
    // Deleting is put off because closeSoon runs inside the dialog's own button and timer
    // callbacks, which would otherwise return into a deleted object. If something else deletes the
    // dialog first, the pointer is null and the delete does nothing.
    juce::MessageManager::callAsync([self] { delete self.getComponent(); });
}

} // namespace ZEV
