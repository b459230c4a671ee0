#pragma once
#include "CrashReportSettings.h"
#include "NotificationCard.h"

#include <atomic>
#include <memory>
#include <thread>

namespace ZEV {

// "Crash Found": offered when a crash log from an earlier run exists. View
// opens the log; Send (only when an endpoint is configured) uploads it and
// deletes it once the service has taken it; the close button deletes it.
// Shows itself on the desktop and deletes itself; closes when the log
// vanishes (another bundle's dialog sent or dismissed it).
class CrashDialog : public NotificationCard, private juce::Timer {
public:
    explicit CrashDialog(CrashReportSettings settings = buildCrashReportSettings());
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
    static constexpr int kUploadDeadlineMs = 10000;

private:
    void timerCallback() override;
    void send();
    void uploadFinished(int status);
    void closeSoon();

    CrashReportSettings settings;
    juce::TextButton viewButton { "View" };
    juce::TextButton sendButton { "Send" };
    std::thread uploader;
    std::atomic<bool> cancelUpload { false };
    bool uploading = false;
    bool closing = false;
};

} // namespace ZEV
