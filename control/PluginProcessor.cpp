/*
 * Joins host, shell, web page and audio engine in one processor. Each block is processed on the
 * audio thread with settings gathered from parameters and atomics, while a 60 Hz timer on the
 * message thread advances the transport clock and the listener orientation from a snapshot the
 * block left behind. Page traffic runs by key through uiBridge: bindKeys installs the incoming
 * handlers and send carries values out. Own settings are saved as XML attributes, apart from the
 * host parameters. The constructor binds keys before connecting the bridge and joins the shell
 * last.
 */
#include "control/PluginProcessor.h"

#include "control/ControlParameters.h"
#include "control/ListenerOrientation.h"
#include "control/ControlReactUI.h"
#include "framework/companion/CompanionLayouts.h"
#include "framework/base/FourCharCode.h"
#include "framework/base/UsableSamples.h"
#include "framework/companion/InheritingNoop.h"
#include "framework/widgets/PluginLogos.h"

#include "shell/SuiteVersion.h"
#include "shell/ZEV_PluginShell.h"

#include <cmath>

namespace ZEV {
namespace Audio {
namespace {

CompanionProcessor::Identity controlIdentity()
{
    return { "Helmix",
             "ZEV_TALVERIN_CONTROL",
             { { juce::AudioChannelSet::ambisonic(2), juce::AudioChannelSet::stereo(), fourCharCode("jcaa"),
                 fourCharCode("jyaa") } } };
}

// Own attributes of the saved state, in the order they are written.
const char* const kRendererOrderAttribute = "RendererOrder";
// These strings are the saved format: after a rename, readOwnState would no longer find the value
// in existing projects and would use its fallback.
const char* const kFocusAzimuthAttribute = "FocusAzimuth";
const char* const kFocusElevationAttribute = "FocusElevation";
const char* const kFocusSizeAttribute = "FocusSize";
const char* const kFocusEnabledAttribute = "FocusEnabled";
const char* const kFocusFollowAttribute = "FocusFollow";
const char* const kFrameOffsetAttribute = "FrameOffset";
const char* const kRpyFromVideoAttribute = "RpyFromVideo";
const char* const kDecodeBinauralAttribute = "DecodeBinaurl"; // spelled so in every saved project
const char* const kSendTimecodeAttribute = "SendTimecode";
const char* const kUseDawStartTimeAttribute = "useDawStartTime";

constexpr int kTimerHz = 60;

// Listener Yaw, Pitch and Roll as the orientation rules see them.
class HostListenerParameters : public ListenerParameters {
public:
    // All three have the same type, so swapped arguments would still compile. The object only
    // borrows them and is built anew for each tick.
    HostListenerParameters(AudioParameter& yaw, AudioParameter& pitch, AudioParameter& roll)
        : yaw(yaw), pitch(pitch), roll(roll)
    {
    }
    ListenerAngles get() const override
    {
        return { yaw.getDenormalisedValue(), pitch.getDenormalisedValue(), roll.getDenormalisedValue() };
    }
    void set(ListenerAngles angles) override
    {
        // The false keeps the host from being told; otherwise following the video could report
        // changes up to sixty times a second.
        yaw.setDenormalisedValue(static_cast<float>(angles.yaw), false);
        pitch.setDenormalisedValue(static_cast<float>(angles.pitch), false);
        roll.setDenormalisedValue(static_cast<float>(angles.roll), false);
    }

private:
    AudioParameter& yaw;
    AudioParameter& pitch;
    AudioParameter& roll;
};

// Rounds to float precision, so 0.1 becomes about 0.1000000015. A second pass changes nothing,
// which keeps the offset stable over repeated saves and loads.
double throughFloat(double value) { return static_cast<double>(static_cast<float>(value)); }

void restoreNormalised(const juce::XmlElement& xml, const char* name, AudioParameter& parameter)
{
    // A missing attribute yields the parameter's current value, so older projects leave it as it
    // was. NaN and infinity are dropped before they can reach the parameter.
    const double value = xml.getDoubleAttribute(name, parameter.getValue());
    if (std::isfinite(value))
        parameter.setValue(static_cast<float>(value));
}

void restoreToggle(const juce::XmlElement& xml, const char* name, ToggleAudioParameter& toggle)
{
    // Any non-zero number means on; a missing attribute keeps the present state.
    toggle.setToggleState(xml.getIntAttribute(name, toggle.getToggleState() ? 1 : 0) != 0);
}

} // namespace

// The one slot shared by all instances in the process: create passes it on and the destructor
// releases it.
SingleInstanceSlot<ControlPlugin> ControlPlugin::instance_;

ControlPlugin::HostFacts ControlPlugin::HostFacts::ofRunningHost()
{
    return HostFacts { juce::PluginHostType().isProTools() };
}

juce::AudioProcessor* ControlPlugin::create()
{
    // Kept as a callable because it is needed twice: for the working processor, and inside the
    // no-op, which can build a real one later through buildClaimed. It is captured by value since
    // that call may come after create has returned.
    const auto makeReal = [] { return new ControlPlugin(); };
    return createSingleInstance<juce::AudioProcessor>(instance_, makeReal, [makeReal] {
        return new InheritingNoop<ControlLogo>(getDefaultBusesProperties(juce::PluginHostType::getPluginLoadedAs()),
                                               { "Helmix", ControlVersion }, instance_,
                                               [makeReal] { return buildClaimed(instance_, makeReal); });
    });
}

ControlPlugin::BusesProperties ControlPlugin::getDefaultBusesProperties(WrapperType wrapper)
{
    // AAX starts with a stereo output, other formats with third-order ambisonics, which is 16
    // channels. The no-op processor is built from the same properties, so both begin with the same
    // buses.
    const auto output = wrapper == wrapperType_AAX ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::ambisonic(3);
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::ambisonic(3), true)
        .withOutput("Output", output, true);
}

ControlPlugin::ControlPlugin(HostFacts host)
    : CompanionProcessor(getDefaultBusesProperties(juce::PluginHostType::getPluginLoadedAs()), controlIdentity())
    , focusAzimuth(kFocusAzimuth.createParam())
    , focusElevation(kFocusElevation.createParam())
    , focusSize(kFocusSize.createParam())
    , focusEnabled(kFocusEnabled.createToggleParam())
    , focusFollowHead(kFocusFollowHead.createToggleParam())
    , sendTimecode(kSendTimecode.createToggleParam())
    , getFromVideo(kGetFromVideo.createToggleParam())
    , decodeBinaural(kDecodeBinaural.createToggleParam())
    , clock(std::make_unique<TransportClock>(*PluginShell::get(),
                                             [this](unsigned short key, double value) { send(key, value); }))
    , audio(*getShellClient())
{
    // The array position is also the parameter's index, and names such as RoomWidth and
    // ListenerYaw index this same array. The entries of kControlHostParameters must therefore stay
    // in the order of those names, or settings would be read from the wrong parameter.
    for (int index = 0; index < kNumHostParameters; ++index) {
        hostParameters[static_cast<size_t>(index)] = kControlHostParameters[static_cast<size_t>(index)]->createParam(index);
        addHostParameter(hostParameters[static_cast<size_t>(index)]);
    }
    uiBridge = std::make_unique<UI::JuceReact<UI::UIID::Control>>(this, PluginShell::get()->uiServerPort, true);
    // Handlers go in before connect, so that a value arriving as soon as the bridge is connected
    // finds its target.
    bindKeys(host);
    uiBridge->connect();
    if (host.isProTools)
        send(kKeyHostIsProTools, 1.0);
    startTimerHz(kTimerHz);
    // The stored order is 1 or 2, while the page counts from 0, so 2 here goes out as 1.0.
    rendererOrder.store(2);
    send(kKeyRendererOrder, 1.0);
    // Comes last because the shell can call update, which reads the room values from
    // hostParameters; the array has to be filled by then.
    connectToShell();
}

void ControlPlugin::bindKeys(HostFacts host)
{
    auto& bridge = *uiBridge;
    bridge.setParamHandler(kKeyDecodeBinaural, decodeBinaural.get());
    bridge.setParamHandler(kKeyFocusAzimuth, focusAzimuth.get());
    bridge.setParamHandler(kKeyFocusElevation, focusElevation.get());
    bridge.setParamHandler(kKeyFocusSize, focusSize.get());
    bridge.setParamHandler(kKeyFocusEnabled, focusEnabled.get());
    bridge.setParamHandler(kKeyFollowHead, focusFollowHead.get());
    bridge.setParamHandler(kKeySendTimecode, sendTimecode.get());
    bridge.setParamHandler(kKeyGetFromVideo, getFromVideo.get());
    // The offset lives in the clock and not in a parameter, so it needs a callback of its own.
    bridge.handlers[kKeyFrameOffset].callback = [this](double value) { clock->setFrameOffset(value); };
    bridge.handlers[kKeyRendererOrder].callback = [this](double value) {
        // The page's 0 and 1 become orders 1 and 2. Any other whole number, such as 5, leaves the
        // order unchanged.
        const int order = static_cast<int>(value);
        if (order == 0)
            rendererOrder.store(1);
        else if (order == 1)
            rendererOrder.store(2);
    };
    // Bound only in Pro Tools. In other hosts the page cannot change the flag, though a restored
    // project still can.
    if (host.isProTools)
        bridge.handlers[kKeyUseDawStartTime].callback = [this](double value) { useDawStartTime.store(value != 0.0); };
}

ControlPlugin::~ControlPlugin()
{
    {
        // Ticks run inside a message: none runs while this lock is held,
        // and none starts once the timer is stopped.
        const juce::MessageManagerLock messageThread;
        stopTimer();
    }
    instance_.release();
    // The handlers hold this and pointers to the parameters, so the bridge is taken down while the
    // clock and the parameters still exist.
    uiBridge.reset();
    disconnectFromShell();
}

void ControlPlugin::timerCallback()
{
    timerTicks.fetch_add(1);
    // Only the clock depends on this toggle; the listener is followed on every tick.
    if (sendTimecode->getToggleState())
        clock->tick(playHeadSnapshot.load(), useDawStartTime.load());
    followListener();
}

void ControlPlugin::followListener()
{
    auto* shell = getShellClient();
    if (shell == nullptr)
        return;
    HostListenerParameters listener(*hostParameters[ListenerYaw], *hostParameters[ListenerPitch],
                                    *hostParameters[ListenerRoll]);
    // Starts from the orientation in use. When the call returns false nothing is written back, so
    // the audio keeps what it had.
    ZvQuat orientation = audio.getListenerQuat();
    if (followListenerOrientation(*shell, getFromVideo->getToggleState(), listener, orientation))
        audio.setListenerQuat(orientation);
}

void ControlPlugin::publishPlayHead(int numFrames)
{
    // The play head may be read only here, inside the block.
    ReportedPosition reported;
    // Stays false unless the host gives a time in samples; a position without one counts as no
    // report. The tracker then moves a playing transport on by itself: from 48000 after a block of
    // 512 frames it goes to 48512.
    bool hasPosition = false;
    if (auto* head = getPlayHead()) {
        if (const auto position = head->getPosition()) {
            if (const auto samples = position->getTimeInSamples()) {
                reported.timeInSamples = *samples;
                reported.editOriginSeconds = position->getEditOriginTime().orFallback(0.0);
                if (const auto rate = position->getFrameRate())
                    reported.frameRateType = static_cast<int32_t>(rate->getType());
                reported.playing = position->getIsPlaying();
                hasPosition = true;
            }
        }
    }
    PlayHeadSnapshot snapshot = playHeadTracker.next(hasPosition ? &reported : nullptr, numFrames);
    // The tracker knows nothing of the sample rate, so it is added to the copy before the timer
    // can see it.
    snapshot.sampleRate = getSampleRate();
    playHeadSnapshot.store(snapshot);
}

void ControlPlugin::send(unsigned short key, double value)
{
    // The bridge is null early in the constructor and once the destructor has reset it; values
    // sent then are dropped.
    if (uiBridge != nullptr)
        uiBridge->send(key, value);
}

AudioParameter* ControlPlugin::getAudioParameter(int index) const
{
    // Gives null for an index outside the table, so callers need to check.
    return index >= 0 && index < kNumHostParameters ? hostParameters[static_cast<size_t>(index)] : nullptr;
}

RoomSettings ControlPlugin::roomSettings() const
{
    // Read by name and not by position, since the page and the struct list the dimensions in
    // different orders. Both update and each audio block come through here.
    RoomSettings room;
    room.width = static_cast<float>(hostParameters[RoomWidth]->getDenormalisedValue());
    room.height = static_cast<float>(hostParameters[RoomHeight]->getDenormalisedValue());
    room.length = static_cast<float>(hostParameters[RoomLength]->getDenormalisedValue());
    room.hf = static_cast<float>(hostParameters[RoomHf]->getDenormalisedValue());
    room.ampDb = static_cast<float>(hostParameters[RoomAmp]->getDenormalisedValue());
    return room;
}

// Not const, because following the head writes to the parameters. Azimuth and elevation are set to
// 0 before they are read below, so the same block already uses them. The earlier angles are not
// kept: after following is switched off, the focus stays straight ahead until it is moved.
FocusSettings ControlPlugin::focusSettings()
{
    FocusSettings focus;
    focus.enabled = focusEnabled->getToggleState();
    if (focus.enabled && focusFollowHead->getToggleState()) {
        // The focus follows the listener: straight ahead. A change sends its key.
        focusAzimuth->setDenormalisedValue(0.0f, false);
        focusElevation->setDenormalisedValue(0.0f, false);
    }
    focus.azimuth = static_cast<float>(focusAzimuth->getDenormalisedValue());
    focus.elevation = static_cast<float>(focusElevation->getDenormalisedValue());
    focus.levelDb = static_cast<float>(hostParameters[FocusLevel]->getDenormalisedValue());
    focus.size = static_cast<float>(focusSize->getDenormalisedValue());
    return focus;
}

void ControlPlugin::update(PluginShellClient::Data&& data) { audio.coreUpdated(std::move(data), roomSettings()); }

ControlAudio::Order ControlPlugin::orderOfLayout() const
{
    // Outside AAX the channel count decides. In AAX the input bus must be exactly the ambisonic
    // set, so another layout with 16 channels gives None, as does a processor without an input
    // bus.
    if (wrapperType != wrapperType_AAX)
        return orderForInputs(getTotalNumInputChannels());
    const auto input = getBusCount(true) > 0 ? getChannelLayoutOfBus(true, 0) : juce::AudioChannelSet();
    if (input == juce::AudioChannelSet::ambisonic(2))
        return ControlAudio::Order::Second;
    if (input == juce::AudioChannelSet::ambisonic(3))
        return ControlAudio::Order::Third;
    return ControlAudio::Order::None;
}

void ControlPlugin::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    // The shell calls update() before this returns.
    CompanionProcessor::prepareToPlay(sampleRate, maximumBlockSize);
    ControlAudio::Preparation preparation;
    preparation.totalInputs = getTotalNumInputChannels();
    preparation.totalOutputs = getTotalNumOutputChannels();
    preparation.sampleRate = sampleRate;
    preparation.maximumBlockSize = maximumBlockSize;
    preparation.order = orderOfLayout();
    // When only second order could be prepared, the stored choice is lowered to 1 and the page is
    // told its index 0. Other results leave the user's choice alone.
    if (audio.prepare(preparation, focusSettings()) == ControlAudio::Prepared::SecondOrder) {
        rendererOrder.store(1);
        send(kKeyRendererOrder, 0.0);
    }
    if (binauralRate.prepare(sampleRate))
        send(kKeyBinauralRateNotice, binauralRate.applies() ? 1.0 : 0.0);
}

void ControlPlugin::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Has to precede audio.process, which works on the same buffer in place.
    silenceUnusableSamples(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    publishPlayHead(buffer.getNumSamples());
    // Parameters and atomics can change during the block, so they are read once here and the whole
    // block is processed with one set of values.
    BlockSettings settings;
    settings.room = roomSettings();
    settings.focus = focusSettings();
    settings.decodeBinaural = decodeBinaural->getToggleState();
    settings.rendererOrder = rendererOrder.load();
    audio.process(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), settings);
}

bool ControlPlugin::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return isControlLayoutSupported(layout, *this);
}

juce::AudioProcessorEditor* ControlPlugin::createEditor()
{
    // The port is read each time an editor opens, and that editor then keeps the address it was
    // built with.
    return new UI::ControlReactUI(*this, PluginShell::get()->uiServerPort.load());
}

void ControlPlugin::writeOwnState(juce::XmlElement& xml) const
{
    xml.setAttribute(kRendererOrderAttribute, rendererOrder.load());
    // The three focus values are stored normalised, as getValue returns them, to match setValue on
    // reading. The frame offset further down is a plain number of frames.
    xml.setAttribute(kFocusAzimuthAttribute, static_cast<double>(focusAzimuth->getValue()));
    xml.setAttribute(kFocusElevationAttribute, static_cast<double>(focusElevation->getValue()));
    xml.setAttribute(kFocusSizeAttribute, static_cast<double>(focusSize->getValue()));
    xml.setAttribute(kFocusEnabledAttribute, focusEnabled->getToggleState() ? 1 : 0);
    xml.setAttribute(kFocusFollowAttribute, focusFollowHead->getToggleState() ? 1 : 0);
    xml.setAttribute(kFrameOffsetAttribute, throughFloat(clock->getFrameOffset()));
    xml.setAttribute(kRpyFromVideoAttribute, getFromVideo->getToggleState() ? 1 : 0);
    xml.setAttribute(kDecodeBinauralAttribute, decodeBinaural->getToggleState() ? 1 : 0);
    xml.setAttribute(kSendTimecodeAttribute, sendTimecode->getToggleState() ? 1 : 0);
    xml.setAttribute(kUseDawStartTimeAttribute, useDawStartTime.load() ? 1 : 0);
}

void ControlPlugin::readOwnState(const juce::XmlElement& xml)
{
    // Without a saved order the choice follows what the audio can decode: 2 if third order is
    // possible, otherwise 1.
    const int order = xml.getIntAttribute(kRendererOrderAttribute, audio.canDecodeThirdOrder() ? 2 : 1);
    rendererOrder.store(order);
    send(kKeyRendererOrder, order == 2 ? 1.0 : 0.0);

    restoreNormalised(xml, kFocusAzimuthAttribute, *focusAzimuth);
    restoreNormalised(xml, kFocusElevationAttribute, *focusElevation);
    restoreNormalised(xml, kFocusSizeAttribute, *focusSize);
    restoreToggle(xml, kFocusEnabledAttribute, *focusEnabled);
    restoreToggle(xml, kFocusFollowAttribute, *focusFollowHead);

    // The frame offset comes back through the UI server: it stores the key
    // and relays it to this processor's bridge, whose handler keeps it.
    double offset = xml.getDoubleAttribute(kFrameOffsetAttribute, clock->getFrameOffset());
    // A value that is not finite would spread through the timecode arithmetic, so the current
    // offset is sent instead.
    if (!std::isfinite(offset))
        offset = clock->getFrameOffset();
    send(kKeyFrameOffset, throughFloat(offset));

    restoreToggle(xml, kRpyFromVideoAttribute, *getFromVideo);
    restoreToggle(xml, kSendTimecodeAttribute, *sendTimecode);
    restoreToggle(xml, kDecodeBinauralAttribute, *decodeBinaural);

    // Unlike the toggles above, a missing attribute switches this off and does not keep the
    // current value.
    const bool dawStart = xml.getIntAttribute(kUseDawStartTimeAttribute, 0) != 0;
    useDawStartTime.store(dawStart);
    // Sent in every host, although the page's answer is only handled in Pro Tools.
    send(kKeyUseDawStartTime, dawStart ? 1.0 : 0.0);
}

} // namespace Audio
} // namespace ZEV

// The entry point JUCE's wrappers call for each new instance; the result may be the no-op
// processor instead of a ControlPlugin.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return ZEV::Audio::ControlPlugin::create(); }
