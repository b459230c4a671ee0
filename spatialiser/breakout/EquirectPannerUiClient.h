#pragma once
#include "spatialiser/editor/Panner.h"

#include "shell/UIClient.h"

#include <atomic>
#include <memory>

namespace ZEV {

// Mirrors one spatialiser instance in the breakout player: a second UI
// client of the instance, whose seven pucks (children of the player, not of
// the mirror) follow the instance's source directions on an
// equirectangular picture, and whose drags send azimuth and elevation back
// through the UI server. Distance is stored but never sent.
class EquirectPannerUiClient : public PannerUI {
public:
    static constexpr unsigned short kKeyGestureBegin = 1;
    static constexpr unsigned short kKeyGestureEnd = 2;
    static constexpr unsigned short kKeySourceAzimuth = 5; // + 3 i
    static constexpr unsigned short kKeySourceElevation = 6; // + 3 i
    static constexpr unsigned short kKeySourceDistance = 7; // + 3 i
    static constexpr unsigned short kKeyInputType = 26;

    // Blocks while the UI client connects (up to about one more second
    // waiting for it to become Ready).
    explicit EquirectPannerUiClient(unsigned short instance);
    ~EquirectPannerUiClient() override;

    void resized() override;
    juce::Point<float> getPixelPosition(Aed position) override;
    Aed getSourcePosition(juce::Point<float> point) override;
    bool mustNotifyAzimuthParams() const override { return true; }
    bool mustNotifyElevationParams() const override { return true; }
    bool mustNotifyDistanceParams() const override { return false; }
    juce::String getBubbleDescriptionForHandle(Aed const& position) const override;
    void updateParametersForHandle(PannerTracker& puck) override;
    void handleDragStarted(PannerTracker& puck) override;
    void handleDragEnded(PannerTracker& puck) override;

    // The instance number the UI client reports; 65535 without a client.
    unsigned short getUiInstanceID() const;
    bool isConnectedToServer() const;
    void setFocused(bool focused);
    bool isFocused() const { return focusFlag; }
    // The name shown on the pucks: "Track n" until the instance names itself.
    juce::String const& getMirrorName() const { return mirrorName; }
    int getInputType() const { return inputType.load(); }
    Aed getStoredPosition(int source) const;
    // The player hides the pucks in the sphere view.
    void setHiddenHandles(bool hidden) { hiddenHandles = hidden; }
    bool areHandlesHidden() const { return hiddenHandles; }
    void showAllHandles(bool show);
    void updateHandlesForCurrentInput();
    juce::Point<float> getPointOnScreen(float azimuth, float elevation);
    void updateAed(int source, Aed position);

    // UI client I/O thread.
    void uiOnMessageCallback(UI::Message* message);
    void uiOnNameCallback(char const* name);

private:
    struct AtomicAed {
        std::atomic<float> component[3] { { 0.0f }, { 0.0f }, { 1.0f } };
    };

    void setupUiClient(unsigned short instance);
    void placePuck(int source);
    void setPuckAlpha(float alpha);

    AtomicAed positions[kNumPucks];
    std::unique_ptr<UI::IClient> client;
    UI::EventHandler handler;
    std::atomic<int> inputType { 0 };
    bool hiddenHandles = false;
    juce::String mirrorName { "track name" };
    bool focusFlag = false;
    // Made on the message thread; copied by the I/O thread into posted calls.
    juce::WeakReference<EquirectPannerUiClient> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE(EquirectPannerUiClient)
    JUCE_DECLARE_NON_COPYABLE(EquirectPannerUiClient)
};

} // namespace ZEV
