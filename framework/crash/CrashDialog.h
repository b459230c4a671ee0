#pragma once
#include "framework/crash/CrashReportSettings.h"
#include "framework/widgets/NotificationCard.h"
#include "framework/transfer/TransferAddress.h"

#include <atomic>
#include <memory>

namespace ZEV {

// "Crash Found": offered when a crash log from an earlier run exists. View
// opens the log; Send (only when an endpoint is configured) uploads it and
// deletes it once the service has taken it; the close button deletes it.
// Shows itself on the desktop and deletes itself; closes when the log
// vanishes (another bundle's dialog sent or dismissed it).
class CrashDialog : public NotificationCard, private juce::Timer {
public:
    // rule: where Send may upload (tests allow their loopback sink).
    explicit CrashDialog(CrashReportSettings settings = buildCrashReportSettings(),
                         AddressRule rule = AddressRule::httpsOnly);
    ~CrashDialog() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    bool offersSending() const { return sendButton.isVisible(); }
    bool isSending() const { return uploading; }

    static const juce::String kTitle;
    static const juce::String kMessage;
    static const juce::String kPrivacyNote;
    static const juce::String kSendFailed;
    // The whole upload, connection included, ends within this time.
    static constexpr int kUploadDeadlineMs = 5000;

private:
    void timerCallback() override;
    void send();
    void uploadFinished(int status);
    void closeSoon();

    CrashReportSettings settings;
    AddressRule addressRule;
    juce::TextButton viewButton { "View" };
    juce::TextButton sendButton { "Send" };
    // Shared with the upload thread, which may outlive the dialog.
    std::shared_ptr<std::atomic<bool>> cancelUpload = std::make_shared<std::atomic<bool>>(false);
    bool uploading = false;
    bool closing = false;
};

} // namespace ZEV
