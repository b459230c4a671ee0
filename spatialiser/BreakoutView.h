#pragma once
// The breakout window's content: a header with the projection and
// head-tracking choices, the player framed by a thin accent border, the
// pop-out button and a toolbar with the opacity, grid and loudness buttons.
// It browses for OSC head trackers, handles the camera keys and keeps its
// sizes and projection in the spatialiser's saved state.
#include "BreakoutPlayer.h"
#include "OscBrowseThread.h"
#include "framework/GuiButtons.h"
#include "framework/GuiComboBox.h"
#include "framework/GuiSlider.h"
#include "framework/PluginLogos.h"

#include "shell/SPSCQ.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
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

    private:
        SpatialiserLogo logo;
        ComboBox projectionCombo { "View" };
        ComboBox controlCombo { "Head Tracking Source" };
    };

    // One found or lost head tracker, from the browse thread.
    struct OSCClientCmd {
        bool removed = false;
        juce::String name; // host name as resolved
        juce::String address; // dotted IPv4
        unsigned short port = 0;
    };
    struct AvailableOscSource {
        juce::String name;
        juce::String address;
        unsigned short port = 0;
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

    // Browse thread: one browse result.
    void browseReply(Zeroconf::BrowseRef& ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                     DNSServiceErrorType error, const char* name, const char* regType, const char* domain,
                     std::atomic<bool> const& stop);
    // Message thread: takes the waiting commands into the source list.
    void drainOscCommands();
    // Message thread: the port of the first known source of the host; 65535 when none.
    unsigned short getPortFor(juce::String const& name);
    // The head-tracking source combo: "Mouse" (id 1), then one item per host.
    ComboBox& getControlCombo() { return header.getControlCombo(); }
    bool isBrowsing() const { return browseThread != nullptr && browseThread->isBrowsing(); }
    bool isBrowseThreadRunning() const { return browseThread != nullptr && browseThread->isThreadRunning(); }
    // Stops and destroys the browse thread (the destructor does this first).
    void stopBrowsing() { browseThread.reset(); }

private:
    struct FoundService {
        std::string host, address;
        unsigned short port = 0;
    };
    AvailableOscSource const* findSource(juce::String const& name) const;
    void chooseControl(int id);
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
    SPSCQ<OSCClientCmd, 10, Static> commands;
    juce::Array<AvailableOscSource> sources;
    // Browse thread only: what each present service resolved to.
    std::map<std::string, FoundService> foundServices;
    std::set<std::string> trackerHosts; // every host ever listed
    std::atomic<int> sphereWidth { 0 }, sphereHeight { 0 }, flatWidth { 0 }, flatHeight { 0 };
    // Made on the message thread and only copied on the browse thread: a
    // weak reference made there after the destructor cleared them would dangle.
    juce::WeakReference<BreakoutView> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE(BreakoutView)
};

} // namespace ZEV
