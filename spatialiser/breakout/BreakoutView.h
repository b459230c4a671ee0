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
#include "framework/zeroconf/HostList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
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

    // Network input: the combo lists at most this many tracker hosts, and
    // at most this many more are remembered until a place frees.
    static constexpr int kMaxTrackerItems = 64;
    static constexpr int kMaxWaitingTrackerHosts = 1024;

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
    // went (its host is listed while any of its services is), or browsing
    // has ended for good. Hosts beyond the list's length wait: a newer host
    // takes the place of the oldest one not chosen, a place that frees goes
    // to the newest waiting one.
    void trackerFound(OscBrowseThread::Tracker const& tracker);
    void trackerLost(std::string const& serviceKey);
    void discoveryStopped();
    // Message thread: the port of the first service of the host listed as
    // the item; 65535 when none.
    unsigned short getPortFor(int itemId) const;
    // Message thread: how many services the host listed as the item has.
    int getSourceCountFor(int itemId) const;
    // What went wrong with head tracking, shown beside the combos; empty when all is well.
    juce::String getStatusText() const { return header.getStatusLabel().getText(); }
    // The head-tracking source combo: "Mouse" (id 1), then one item per host.
    ComboBox& getControlCombo() { return header.getControlCombo(); }
    bool isBrowsing() const { return browseThread != nullptr && browseThread->isBrowsing(); }
    bool isBrowseThreadRunning() const { return browseThread != nullptr && browseThread->isThreadRunning(); }
    // Stops and destroys the browse thread (the destructor does this first).
    void stopBrowsing() { browseThread.reset(); }

private:
    void chooseControl(int id);
    void addressFound(int id, juce::String const& address);
    std::string hostOfItemId(int id) const;
    int trackerItemFor(std::string const& host);
    void showTrackerHosts(Zeroconf::HostList::Changes const& changes);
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
    // The tracker hosts, keyed by their escaped names, and the host each
    // tracker item stands for (a disabled item keeps its host until another
    // host takes it).
    Zeroconf::HostList trackerHosts { kMaxTrackerItems, kMaxWaitingTrackerHosts };
    std::map<int, std::string> hostOfItem;
    // The service of the chosen tracker host that is subscribed to, and its
    // address, looked up when it is chosen.
    Zeroconf::HostList::Entry chosenService;
    std::unique_ptr<Zeroconf::AddressLookup> addressLookup;
    bool discoveryEnded = false;
    std::atomic<int> sphereWidth { 0 }, sphereHeight { 0 }, flatWidth { 0 }, flatHeight { 0 };
    JUCE_DECLARE_WEAK_REFERENCEABLE(BreakoutView)
};

} // namespace ZEV
