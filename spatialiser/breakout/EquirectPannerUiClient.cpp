/*
 * Keeps a set of pucks in step with one plugin instance through a UI server on the local machine.
 * Incoming values are clamped into atomics on the client's I/O thread, and a call posted to the
 * message thread then moves the pucks, so components are not touched from the I/O thread. Drags
 * travel the other way as a gesture begin, an azimuth and elevation pair per update, and a gesture
 * end; they do not write the stored positions. The mirrors share two file-level pointers, so
 * focusing one dims the one focused before.
 */
#include "spatialiser/breakout/EquirectPannerUiClient.h"

#include "shell/ZEV_PluginShell.h"

#include <cfloat>
#include <cmath>
#include <thread>

namespace ZEV {

namespace {
// The mirror that has focus and the puck dragged last; cleared when their
// mirror goes.
EquirectPannerUiClient* focusedEquiPanner = nullptr;
PannerTracker* focusedPuck = nullptr;

constexpr unsigned short kNoInstance = 65535;
constexpr int kReadyPolls = 1001;
} // namespace

EquirectPannerUiClient::EquirectPannerUiClient(unsigned short instance) : PannerUI(nullptr, false)
{
    // Must be set before the client exists: its callbacks copy this reference and may run as soon
    // as it connects.
    self = this;
    setupUiClient(instance);
    setInterceptsMouseClicks(false, false);
    setPucksToWraparound(true);
    // Instance 0 shows as "Track 1". A name received while connecting still wins, because it is
    // applied by a posted call that runs after the constructor.
    mirrorName = "Track " + juce::String((int)instance + 1);
    focusFlag = false;
    setPuckAlpha(0.5f);
}

EquirectPannerUiClient::~EquirectPannerUiClient()
{
    // Waits for the I/O thread: no callback reaches the mirror after this.
    client.reset();
    if (focusedEquiPanner == this)
        focusedEquiPanner = nullptr;
    // The next drag calls highlight() on focusedPuck, so it must not outlive its puck. Another
    // mirror's puck stays remembered.
    for (auto* puck : pucks)
        if (puck == focusedPuck)
            focusedPuck = nullptr;
}

void EquirectPannerUiClient::setupUiClient(unsigned short instance)
{
    handler.onInstance = [](unsigned short) {};
    handler.onMessage = [this](UI::Message* message) { uiOnMessageCallback(message); };
    handler.onName = [this](char* name) { uiOnNameCallback(name); };
    client = UI::IClient::createClient("127.0.0.1", PluginShell::get()->uiServerPort.load(), handler,
                                       UI::UIID::Spatialiser, instance);
    // Gives up after 1001 sleeps of a millisecond and carries on regardless; isConnectedToServer()
    // tells whether it worked.
    for (int poll = 0; poll < kReadyPolls && client->getStatus() != UI::Status::Ready; ++poll)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Ready: the server replays the instance's properties through onMessage.
    (void)client->getState();
}

unsigned short EquirectPannerUiClient::getUiInstanceID() const
{
    return client != nullptr ? client->getInstance() : kNoInstance;
}

bool EquirectPannerUiClient::isConnectedToServer() const
{
    return client != nullptr && client->getStatus() == UI::Status::Ready;
}

Aed EquirectPannerUiClient::getStoredPosition(int source) const
{
    // Three separate loads, not one snapshot: a message arriving between them can mix old and new
    // values until its own posted placePuck() runs.
    auto const& p = positions[source].component;
    return { p[0].load(), p[1].load(), p[2].load() };
}

juce::Point<float> EquirectPannerUiClient::getPixelPosition(Aed position)
{
    return getPointOnScreen(position.azimuth, position.elevation);
}

juce::Point<float> EquirectPannerUiClient::getPointOnScreen(float azimuth, float elevation)
{
    // Elevation is negated because y grows downwards. On an 800 by 400 picture, azimuth 90 and
    // elevation 45 give x 600, y 100.
    float const w = (float)getWidth(), h = (float)getHeight();
    return { w * (juce::jlimit(-180.0f, 180.0f, azimuth) + 180.0f) / 360.0f,
             h * (juce::jlimit(-90.0f, 90.0f, -elevation) + 90.0f) / 180.0f };
}

Aed EquirectPannerUiClient::getSourcePosition(juce::Point<float> point)
{
    float const w = (float)getWidth(), h = (float)getHeight();
    // Avoids dividing by zero before the first layout. Otherwise this inverts getPointOnScreen():
    // (600, 100) on 800 by 400 gives 90 and 45. Points outside the picture are held at its edge.
    if (w <= 0.0f || h <= 0.0f)
        return { 0.0f, 0.0f, 0.0f };
    return { juce::jlimit(0.0f, 1.0f, point.x / w) * 360.0f - 180.0f,
             juce::jlimit(0.0f, 1.0f, 1.0f - point.y / h) * 180.0f - 90.0f, 0.0f };
}

juce::String EquirectPannerUiClient::getBubbleDescriptionForHandle(Aed const& position) const
{
    return juce::String((int)position.azimuth) + ", " + juce::String((int)position.elevation);
}

void EquirectPannerUiClient::placePuck(int source)
{
    if (source < 0 || source >= pucks.size())
        return;
    auto const p = getPixelPosition(getStoredPosition(source));
    pucks[source]->setPuckCentre((int)p.x, (int)p.y);
}

void EquirectPannerUiClient::updateAed(int source, Aed position)
{
    if (source < 0 || source >= pucks.size())
        return;
    // The given position is shown but not stored, so the next placePuck(), for instance on a
    // resize, puts the puck back at the stored one.
    auto const p = getPixelPosition(position);
    pucks[source]->setPuckCentre((int)p.x, (int)p.y);
}

void EquirectPannerUiClient::resized()
{
    for (int i = 0; i < pucks.size(); ++i)
        placePuck(i);
}

void EquirectPannerUiClient::uiOnMessageCallback(UI::Message* message)
{
    int const key = message->key;
    double const value = message->value;
    // Each source has three keys in a row: azimuth, elevation, distance. Key 12 is 7 past the
    // base, so source 2, component 1, its elevation.
    if (key >= kKeySourceAzimuth && key <= kKeySourceAzimuth + 3 * kNumPucks - 1) {
        // A NaN fails every comparison and would pass through jlimit unchanged.
        if (std::isnan(value))
            return;
        int const source = (key - kKeySourceAzimuth) / 3;
        int const component = (key - kKeySourceAzimuth) % 3;
        // The distance bound keeps the conversion from double to float in range.
        double const limit = component == 0 ? 180.0 : component == 1 ? 90.0 : (double)FLT_MAX;
        positions[source].component[component].store((float)juce::jlimit(-limit, limit, value));
        // Carries the index, not the value: placePuck() reads the atomics when it runs, so a burst
        // of messages ends at the newest position. The weak reference is null if the mirror has
        // gone by then.
        juce::MessageManager::callAsync([mirror = self, source] {
            if (mirror != nullptr)
                mirror->placePuck(source);
        });
    } else if (key == kKeyInputType) {
        // Written as a negation so that NaN is refused too. Fractions are cut off: 3.9 becomes 3.
        if (!(value >= 0.0 && value <= 11.0))
            return;
        inputType.store((int)value);
        juce::MessageManager::callAsync([mirror = self] {
            if (mirror != nullptr)
                mirror->updateHandlesForCurrentInput();
        });
    }
}

void EquirectPannerUiClient::uiOnNameCallback(char const* name)
{
    // Copied here so that the posted call does not depend on the caller's buffer.
    juce::String const text = juce::String::fromUTF8(name);
    juce::MessageManager::callAsync([mirror = self, text] {
        if (mirror == nullptr)
            return;
        mirror->mirrorName = text;
        for (auto* puck : mirror->pucks)
            puck->setName(text);
    });
}

void EquirectPannerUiClient::updateHandlesForCurrentInput()
{
    // While the pucks are hidden a new input type is only stored; showAllHandles(true) applies it
    // later.
    if (!hiddenHandles)
        activateHandlesForInput(static_cast<InputTypes>(inputType.load()));
}

void EquirectPannerUiClient::showAllHandles(bool show)
{
    hiddenHandles = !show;
    for (auto* puck : pucks)
        puck->setVisible(show);
    if (show)
        activateHandlesForInput(static_cast<InputTypes>(inputType.load()));
}

void EquirectPannerUiClient::setPuckAlpha(float alpha)
{
    for (auto* puck : pucks)
        puck->setAlpha(alpha);
}

void EquirectPannerUiClient::setFocused(bool focused)
{
    if (focused) {
        if (focusedEquiPanner != nullptr && focusedEquiPanner != this) {
            focusedEquiPanner->focusFlag = false;
            focusedEquiPanner->setPuckAlpha(0.5f);
        }
        focusedEquiPanner = this;
        focusFlag = true;
        setPuckAlpha(1.0f);
    } else {
        // focusedEquiPanner stays as it is; the next mirror to take focus merely dims this one
        // again.
        focusFlag = false;
        setPuckAlpha(0.5f);
    }
}

void EquirectPannerUiClient::handleDragStarted(PannerTracker& puck)
{
    setFocused(true);
    if (&puck != focusedPuck) {
        if (focusedPuck != nullptr)
            focusedPuck->highlight(false);
        focusedPuck = &puck;
        puck.highlight(true);
    }
    // Highlighting has happened by now, even if nothing can be sent. Each gesture message carries
    // the key of the parameter being held: for puck 2, 11 and 12.
    int const i = puck.getIndex();
    if (i < 0 || i >= kNumPucks || client == nullptr)
        return;
    (void)client->send(kKeyGestureBegin, kKeySourceAzimuth + 3 * i);
    (void)client->send(kKeyGestureBegin, kKeySourceElevation + 3 * i);
}

void EquirectPannerUiClient::updateParametersForHandle(PannerTracker& puck)
{
    int const i = puck.getIndex();
    if (i < 0 || i >= kNumPucks || client == nullptr)
        return;
    auto const position = getSourcePosition(puck.getPuckCentre());
    (void)client->send((unsigned short)(kKeySourceAzimuth + 3 * i), position.azimuth);
    (void)client->send((unsigned short)(kKeySourceElevation + 3 * i), position.elevation);
}

void EquirectPannerUiClient::handleDragEnded(PannerTracker& puck)
{
    // The same test as at the start of the drag, so a puck whose begin was skipped for its index
    // sends no end either.
    int const i = puck.getIndex();
    if (i < 0 || i >= kNumPucks || client == nullptr)
        return;
    (void)client->send(kKeyGestureEnd, kKeySourceAzimuth + 3 * i);
    (void)client->send(kKeyGestureEnd, kKeySourceElevation + 3 * i);
}

} // namespace ZEV
