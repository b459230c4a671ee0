#pragma once
// STAND-IN for the breakout window, its view and its player: only what the
// video renderer hands them (the frame store pointer and new-frame flag,
// the instance events) and the calls it makes (settings, the pop-out
// button, the window's close button), plus the view's real head-tracker
// browsing (BreakoutOscSources.cpp, OscBrowseThread) with the player's
// orientation-source calls it needs, and the player's real mirrors of the
// spatialiser instances (BreakoutPlayerMirrors.cpp). It draws nothing and
// uploads nothing; the breakout view, player and window replace this file.
#include "BreakoutPuckLabel.h"
#include "EquirectPannerUiClient.h"
#include "framework/Camera.h"
#include "InstanceEventQueue.h"
#include "MediaServer.h"
#include "OscBrowseThread.h"

#include "shell/PluginShellClient.h"
#include "shell/SPSCQ.h"
#include "shell/ZEV_PluginShell.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace ZEV {

class BreakoutPlayer : public juce::Component, private juce::Timer {
public:
    enum SphericalProj : int { Sphere = 1, Flat = 2 };

    BreakoutPlayer();
    ~BreakoutPlayer() override;

    // The renderer's frame store; the flag is set after the pointer.
    std::atomic<VideoFrame*> frame { nullptr };
    std::atomic<bool> newFrame { false };

    // Any thread; dropped when 500 events wait. Handled on the message
    // thread by updateClientConnections.
    void onSpatialiserStateUpdate(SpatialiserState event) { (void)events.push(event); }

    // Message thread: handles every queued instance event; true when a
    // mirror was added or removed.
    bool updateClientConnections();
    void updateComponentForMode(bool force);
    void setMode(int projection);
    int getMode() const { return mode.load(); }
    // The flat projection shows the mirrors' pucks; the sphere hides them.
    void showEquirectPannerPucks(bool show);
    std::list<std::unique_ptr<EquirectPannerUiClient>> const& getMirrors() const { return mirrors; }
    juce::OwnedArray<BreakoutPuckLabel> const& getLabels() const { return labels; }
    void resized() override;

    // Makes the tracker at the (dotted) address the listener orientation's
    // source; the shell subscribes to it.
    void setListenToOsc(juce::String const& address, unsigned short port)
    {
        shellClient.setListenToOsc(address.toRawUTF8(), port);
    }
    // True: the player is the orientation's writer (source type Video).
    void setSendOrientation(bool on)
    {
        sending = on;
        if (on)
            shellClient.setOrientationSourceType(PluginShell::OrientationSourceType::Video);
    }
    bool isSendingOrientation() const { return sending.load(); }
    PluginShellClient& getShellClient() { return shellClient; }

    // The camera of the sphere view; its rotation crosses threads under a
    // small lock. Made when the player's drawing starts.
    void createCamera();
    bool hasCamera() const;
    glm::quat getCameraRotation() const;
    void resetCameraRotation();
    void rotateCameraX(float degrees); // turn about the vertical axis
    void rotateCameraY(float degrees); // tilt about the horizontal axis
    // Writes the camera's rotation to the shell as (x, y, -z, -w), when the
    // camera is the orientation's source (Video) and sending is on.
    void sendOrientationQuat();
    // Per frame, while not sending: the camera takes the shell's quaternion
    // (x, y, -z, -w), when that has a non-zero norm.
    void followShellOrientation();

    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;

private:
    void turnCamera(float x, float y, bool localSide);

    // Stands in for the per-frame step: runs while the player is showing.
    void timerCallback() override;
    void visibilityChanged() override { updateTimer(); }
    void parentHierarchyChanged() override { updateTimer(); }
    void updateTimer();
    void addMirror(SpatialiserState event);
    void removeMirror(std::list<std::unique_ptr<EquirectPannerUiClient>>::iterator mirror);

    InstanceEventQueue<500> events;
    std::atomic<int> mode { Sphere };
    int lastMode = Sphere;
    PluginShellClient shellClient { PluginShell::get() };
    std::atomic<bool> sending { true };
    std::list<std::unique_ptr<EquirectPannerUiClient>> mirrors;
    juce::OwnedArray<BreakoutPuckLabel> labels;
    mutable std::mutex cameraLock;
    std::unique_ptr<Camera> camera;
    float lastDragX = 0.0f, lastDragY = 0.0f;
};

class BreakoutView : public juce::Component {
public:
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
    void setPopoutButtonCallback(std::function<void()> callback) { popout = std::move(callback); }
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Browse thread: one browse result.
    void browseReply(Zeroconf::BrowseRef& ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                     DNSServiceErrorType error, const char* name, const char* regType, const char* domain,
                     std::atomic<bool> const& stop);
    // Message thread: takes the waiting commands into the source list.
    void drainOscCommands();
    // Message thread: the port of the first known source of the host; 65535 when none.
    unsigned short getPortFor(juce::String const& name);
    // The head-tracking source combo: "Mouse" (id 1), then one item per host.
    juce::ComboBox& getControlCombo() { return controlCombo; }
    void onComboBoxChange(juce::ComboBox* combo);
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

    BreakoutPlayer player;
    std::function<void()> popout;
    juce::ComboBox controlCombo { "Head Tracking Source" };
    SPSCQ<OSCClientCmd, 10, Static> commands;
    juce::Array<AvailableOscSource> sources;
    // Browse thread only: what each present service resolved to.
    std::map<std::string, FoundService> foundServices;
    std::set<std::string> trackerHosts; // every host ever listed
    std::atomic<int> projection { BreakoutPlayer::Sphere };
    std::atomic<int> sphereWidth { 0 }, sphereHeight { 0 }, flatWidth { 0 }, flatHeight { 0 };
    std::unique_ptr<OscBrowseThread> browseThread;

    JUCE_DECLARE_WEAK_REFERENCEABLE(BreakoutView)
};

// The top-level, always-on-top "Orvane Player" window.
class BreakoutWindow : public juce::DocumentWindow {
public:
    explicit BreakoutWindow(std::function<void()> onClose)
        : juce::DocumentWindow("Orvane Player", juce::Colours::black, juce::DocumentWindow::closeButton),
          closed(std::move(onClose))
    {
        setUsingNativeTitleBar(true);
        setAlwaysOnTop(true);
    }
    void closeButtonPressed() override
    {
        if (closed)
            closed();
    }
    // The view's pop-out button acts as the close button.
    void popoutWindowButtonCallback() { closeButtonPressed(); }

private:
    std::function<void()> closed;
};

} // namespace ZEV
