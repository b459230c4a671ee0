#pragma once
// The breakout window's content: a header with the projection and
// head-tracking choices, the player framed by a thin accent border, the
// pop-out button and a toolbar with the opacity, grid and loudness buttons.
// It browses for OSC head trackers, handles the camera keys and keeps its
// sizes and projection in the spatialiser's saved state.
#include "spatialiser/breakout/BreakoutPlayer.h"
#include "spatialiser/breakout/OscBrowseThread.h"
#include "framework/widgets/GuiButtons.h"
#include "framework/widgets/GuiComboBox.h"
#include "framework/widgets/GuiSlider.h"
#include "framework/widgets/PluginLogos.h"

#include "framework/zeroconf/AddressLookup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace ZEV {

using SphericalProj = BreakoutPlayer::SphericalProj;

class BreakoutView : public juce::Component,
                     public ComboBox::Listener,
                     public juce::Button::Listener,
                     public Slider::Listener {
public:
    // The logo and the two choices above the player.
    class Header : public juce::Component {
    public:
        Header();
        void paint(juce::Graphics&) override {}
        void resized() override;
        ComboBox& getProjectionCombo() { return projectionCombo; }
        ComboBox& getControlCombo() { return controlCombo; }
        juce::Label const& getStatusLabel() const { return statusLabel; }
        void setStatus(juce::String const& text);

    private:
        SpatialiserLogo logo;
        ComboBox projectionCombo { "View" };
        ComboBox controlCombo { "Head Tracking Source" };
        juce::Label statusLabel;
    };

    // A tracker host's service as the message thread knows it.
    struct AvailableOscSource {
        juce::String name; // as shown: unescaped
        std::string host; // as DNS-SD names it
        unsigned short port = 0;
        unsigned int interfaceIndex = 0;
    };
    // Network input: the combo lists at most this many tracker hosts.
    static constexpr int kMaxTrackerItems = 64;

    BreakoutView();
    ~BreakoutView() override;

    BreakoutPlayer& getPlayer() { return player; }
    Header& getHeader() { return header; }
    ToolbarButton& getPopoutButton() { return popoutButton; }
    ToolbarButton& getVrButton() { return vrButton; }
    ToolbarButton& getLoudnessButton() { return loudnessButton; }
    ToolbarButton& getGridButton() { return gridButton; }
    ToolbarButton& getOpacityButton() { return opacityButton; }
    VerticalToolbar& getToolbar() { return toolbar; }

    // The recorded sizes and the projection, as int attributes "EquiWidth",
    // "EquiHeight", "SphericalWidth", "SphericalHeight" and "windowProj".
    void loadSettings(juce::XmlElement* xml);
    // Any thread (the host's state thread): reads what the message thread published.
    void saveSettings(juce::XmlElement* xml) const;
    int getProjection() const { return projection.load(); }
    void setProjection(int p);
    void updateSizeForProjection();
    static juce::Point<int> getDefaultSize(int p);
    // The accent outline around the player.
    juce::Rectangle<int> getBorderBounds() const;
    bool keyPressed(juce::KeyPress const& key) override;
    void setPopoutWindowButtonCallback(std::function<void()> callback) { popoutWindowButtonCallback_ = std::move(callback); }
    void mouseDown(juce::MouseEvent const& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void onComboBoxChange(ComboBox& combo, int selectedItemIndex, juce::String itemText) override;
    void buttonClicked(juce::Button* button) override;
    void onSliderValueChanged(Slider& slider) override;

    // Message thread, from the browse thread: a tracker's service came or
    // went (every service of that host then leaves the list), or browsing
    // has ended for good.
    void trackerFound(OscBrowseThread::Tracker const& tracker);
    void trackerLost(std::string const& host);
    void discoveryStopped();
    // Message thread: the port of the first known source of the host
    // (named as shown); 65535 when none.
    unsigned short getPortFor(juce::String const& name) const;
    // Message thread: how many services of the host (named as shown) are known.
    int getSourceCountFor(juce::String const& name) const;
    // What went wrong with head tracking, shown beside the combos; empty when all is well.
    juce::String getStatusText() const { return header.getStatusLabel().getText(); }
    // The head-tracking source combo: "Mouse" (id 1), then one item per host.
    ComboBox& getControlCombo() { return header.getControlCombo(); }
    bool isBrowsing() const { return browseThread != nullptr && browseThread->isBrowsing(); }
    bool isBrowseThreadRunning() const { return browseThread != nullptr && browseThread->isThreadRunning(); }
    // Stops and destroys the browse thread (the destructor does this first).
    void stopBrowsing() { browseThread.reset(); }

private:
    AvailableOscSource const* findSource(juce::String const& name) const;
    void chooseControl(int id);
    void addressFound(int id, juce::String const& address);
    int trackerItemFor(juce::String const& name);
    void showTrackerProblem(juce::String const& problem);
    void setUpButtons();

    std::unique_ptr<OscBrowseThread> browseThread;
    Header header;
    BreakoutPlayer player;
    std::atomic<int> projection { BreakoutPlayer::Sphere };
    VerticalToolbar toolbar;
    ToolbarButton popoutButton { "popout" };
    ToolbarButton vrButton { "vr" };
    ToolbarButton loudnessButton { "loudness" };
    ToolbarButton gridButton { "grid" };
    ToolbarButton opacityButton { "opacity" };
    std::function<void()> popoutWindowButtonCallback_ = [] {};
    juce::Array<AvailableOscSource> sources;
    // The address of the chosen tracker, looked up when it is chosen.
    std::unique_ptr<Zeroconf::AddressLookup> addressLookup;
    bool discoveryEnded = false;
    std::atomic<int> sphereWidth { 0 }, sphereHeight { 0 }, flatWidth { 0 }, flatHeight { 0 };
    JUCE_DECLARE_WEAK_REFERENCEABLE(BreakoutView)
};

} // namespace ZEV
