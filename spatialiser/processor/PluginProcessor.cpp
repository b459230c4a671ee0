/*
 * Renders up to seven sources, or a rotated B-format input, into second- or third-order
 * ambisonics, and keeps the parameters in step with the UI server and saved states. The shell
 * client's callback runs update(), which rebuilds the engine objects under processUpdateLock and
 * sets ready once that succeeds; processBlock renders only when it is granted the lock and ready
 * is set. Local changes go out through the publisher, while remote ones are queued by
 * uiOnMessageCallback and applied on the message thread by handleAsyncUpdate. A restored state
 * overrides values received before it, with restoreLock guarding the decision.
 */
#include "spatialiser/processor/PluginProcessor.h"

#include "spatialiser/processor/HostParameterOrder.h"

#include "spatialiser/processor/SpatialiserParameters.h"
#include "framework/base/FourCharCode.h"
#include "framework/companion/BusLayouts.h"
#include "framework/parameters/StateXml.h"
#include "framework/base/UsableSamples.h"
#include "framework/base/YawPitchRollQuat.h"

#include "engine/core/Zv_AmbiTransformation.h"
#include "shell/ZEV_PluginShell.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZEV {

// Counts the instances made in this process, for their default names: the first gets "Spatialiser
// 1".
std::atomic<int> spatIndex { 0 };

namespace Audio {

// Static, so all instances in the process share one opacity.
std::atomic<float> ZEVSpatialiser::equirectOpacity { static_cast<float>(kEquirectOpacity.defaultValue) };

namespace {

// Set while a change received from the UI server is applied: such changes
// are not sent back.
thread_local bool applyingRemoteChange = false;

// A saved input type: one of the numbers of InputTypes written as a plain
// integer, else -1 (anything else would make the processor pass its input
// through or render nothing).
int savedInputType(const juce::String& text)
{
    // Surrounding blanks are allowed and the length limit keeps the number small enough to
    // convert. " 9 " gives 9, while "12", "-1", "4.0" and an empty text give -1.
    const juce::String digits = text.trim();
    if (digits.isEmpty() || digits.length() > 2 || !digits.containsOnly("0123456789"))
        return -1;
    const int type = digits.getIntValue();
    for (const auto& info : InputTypesWithInfo)
        if (info.type == type)
            return type;
    return -1;
}

} // namespace

ZEVSpatialiser::BusesProperties ZEVSpatialiser::getDefaultBusesProperties()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::ambisonic(3), true)
        .withOutput("Output", juce::AudioChannelSet::ambisonic(3), true);
}

// The order matters: the sources own-parameter lookups and the four ambisonic parameters must
// exist before addHostParameters() walks the table, and the UI keys must be set before
// connectUiLink(), because incoming messages find their parameter by key. The shell callback is
// attached last, since it can run update() immediately and that needs the sources and parameters.
ZEVSpatialiser::ZEVSpatialiser()
    : juce::AudioProcessor(getDefaultBusesProperties()), shellClient(PluginShell::get())
{
    for (int index = 0; index < kNumSources; ++index)
        sources.push_back(std::make_unique<Source>(index));

    ambiPitch = kAmbiPitch.createParam(hostIndexOf(HostParameterSlot::Kind::AmbiPitch));
    ambiPitch->setNewName("Ambi Rotation Pitch");
    ambiRoll = kAmbiRoll.createParam(hostIndexOf(HostParameterSlot::Kind::AmbiRoll));
    ambiRoll->setNewName("Ambi Rotation Roll");
    ambiYaw = kAmbiYaw.createParam(hostIndexOf(HostParameterSlot::Kind::AmbiYaw));
    ambiYaw->setNewName("Ambi Rotation Yaw");
    ambiEnvelopment = kAmbiEnvelopment.createParam(hostIndexOf(HostParameterSlot::Kind::AmbiEnvelopment));
    ambiEnvelopment->setNewName("Ambi Envelopment");
    addHostParameters();

    for (int index = 0; index < kNumSources; ++index) {
        // Each source takes three consecutive keys, for azimuth, elevation and distance: source 2
        // gets the first key plus 6, 7 and 8.
        auto const key = static_cast<uint16_t>(UI::kFirstPropertyKey + 3 * index);
        sources[static_cast<size_t>(index)]->getParameter(Source::Azimuth)->uiId = key;
        sources[static_cast<size_t>(index)]->getParameter(Source::Elevation)->uiId = static_cast<uint16_t>(key + 1);
        sources[static_cast<size_t>(index)]->getParameter(Source::Distance)->uiId = static_cast<uint16_t>(key + 2);
    }

    connectUiLink();

    // The temporary's registration runs update() at once when the shell
    // already holds engine objects; only the temporary unregisters.
    PluginShellClient withCallback(PluginShell::get(), [this](PluginShellClient::Data&& data) { update(std::move(data)); });
    shellClient = withCallback;
}

// Hosts number parameters in the order of addParameter(), so the table is walked from front to
// back. The processor base class takes ownership there; hostParameters holds plain pointers in the
// same order for lookups, saving and publishing.
void ZEVSpatialiser::addHostParameters()
{
    using Kind = HostParameterSlot::Kind;
    const auto& order = hostParameterOrder();
    for (size_t index = 0; index < order.size(); ++index) {
        const HostParameterSlot& slot = order[index];
        AudioParameter* parameter = nullptr;
        switch (slot.kind) {
        case Kind::SourceParameter: parameter = sources[static_cast<size_t>(slot.source)]->getParameter(slot.parameter); break;
        // Each unused slot gets a placeholder of its own, made with the slot's index, so that its
        // id is unique and the positions after it do not move.
        case Kind::Unused: parameter = kUnusedParam.createParam(static_cast<int>(index)); break;
        case Kind::AmbiPitch: parameter = ambiPitch; break;
        case Kind::AmbiRoll: parameter = ambiRoll; break;
        case Kind::AmbiYaw: parameter = ambiYaw; break;
        case Kind::AmbiEnvelopment: parameter = ambiEnvelopment; break;
        }
        // Catches a parameter that was created for one host index but is being added at another.
        jassert(parameter->paramID == AudioParameter::idForHostIndex(static_cast<int>(index)));
        addParameter(parameter);
        hostParameters.push_back(parameter);
    }
}

void ZEVSpatialiser::connectUiLink()
{
    // The handlers are filled in before the client is created, because createClient is given them
    // and registers with the server before it returns.
    uiEventHandler.onInstance = [this](unsigned short number) { uiInstance.store(number); };
    uiEventHandler.onMessage = [this](UI::Message* message) { uiOnMessageCallback(message); };
    uiEventHandler.onName = [this](char* text) { uiOnNameCallback(text); };

    uiClient = UI::IClient::createClient("127.0.0.1", PluginShell::get()->uiServerPort.load(), uiEventHandler,
                                         UI::UIID::Spatialiser);
    // createClient has waited for the registration: the link is live only
    // when it registered and got an instance number.
    linkLive = uiClient->getStatus() == UI::Status::Ready && uiClient->getInstance() != UI::kNoInstance;
    if (linkLive)
        uiInstance.store(uiClient->getInstance());

    {
        std::lock_guard<std::mutex> guard(uiNameLock);
        // fetch_add returns the old count, hence the added 1; it also gives instances built on
        // different threads different numbers.
        uiName = "Spatialiser " + juce::String(spatIndex.fetch_add(1) + 1);
    }
    (void)uiClient->setName(getUiName().toRawUTF8());
    // The server answers with every property of the instance in key order;
    // the input type, the last key, ends the replay.
    awaitingReplayEnd.store(linkLive);
    // Without a successful request no replay will come, so nothing would ever end the wait and
    // later messages would keep being marked as replay.
    if (uiClient->getState() != UI::Status::Success)
        awaitingReplayEnd.store(false);

    // Without a live link the parameters get no change callback, the publisher gets no client and
    // the renderer is not fetched; audio and saved states work without them.
    if (!linkLive)
        return;
    for (auto* parameter : hostParameters)
        parameter->valueCallback = [this](AudioParameter* changed, double value) {
            onAudioParameterChange(changed, static_cast<float>(value));
        };
    publisher.setClient(uiClient.get());

    // The renderer makes windows and GL contexts: fetched on the message
    // thread, never while the host constructs us.
    juce::WeakReference<ZEVSpatialiser> weak(this);
    // The call may run after this instance is gone, which the weak reference detects. The plain
    // atomic pointer is set beside the owning one so that getStateInformation can read it from
    // another thread.
    juce::MessageManager::callAsync([weak] {
        if (auto* self = weak.get()) {
            self->glRenderer = SharedGlRenderer::get();
            self->glRendererPtr.store(self->glRenderer.get());
            self->glRenderer->onSpatialiserStateUpdate(
                SpatialiserState { 0, static_cast<int16_t>(self->uiInstance.load()) });
        }
    });
}

ZEVSpatialiser::~ZEVSpatialiser()
{
    {
        // Holding the message thread keeps handleAsyncUpdate and the posted calls from running
        // during the teardown. The publisher lets go of the client before the client is destroyed.
        // The pending update is cancelled only afterwards, since a last UI message could have
        // triggered it again, and clearing the master reference turns calls still in the queue
        // into no-ops.
        const juce::MessageManagerLock messageThread;
        publisher.setClient(nullptr);
        uiClient.reset(); // no UI callback reaches us after this
        cancelPendingUpdate();
        masterReference.clear();
    }
    // The renderer was told of this instance with 0 in connectUiLink() and is told with 1 here; an
    // instance that never got a number is not reported.
    if (glRenderer && uiInstance.load() != -1)
        glRenderer->onSpatialiserStateUpdate(SpatialiserState { 1, static_cast<int16_t>(uiInstance.load()) });
    removeSpatialisersFromPhysics();
}

// Called by update() before it takes over the new physics object, so the sources leave the one
// they were added to, and again by the destructor. Before the first build there is no physics and
// nothing to remove.
void ZEVSpatialiser::removeSpatialisersFromPhysics()
{
    if (!physics)
        return;
    // A failed rebuild may have left sources without a spatialiser.
    for (auto& source : sources)
        if (source->hasSpatialiser())
            (void)physics->removeSpatialiser(source->getSpatialiserReference());
}

const juce::String ZEVSpatialiser::getName() const { return "Pannora"; }

void ZEVSpatialiser::releaseResources() {}

double ZEVSpatialiser::getTailLengthSeconds() const { return 0.0; }

bool ZEVSpatialiser::acceptsMidi() const { return false; }

bool ZEVSpatialiser::producesMidi() const { return false; }

// createEditor is in spatialiser/PluginEntry.cpp, above the editor.

bool ZEVSpatialiser::hasEditor() const { return true; }

int ZEVSpatialiser::getNumPrograms() { return 1; }

int ZEVSpatialiser::getCurrentProgram() { return 0; }

void ZEVSpatialiser::setCurrentProgram(int) {}

const juce::String ZEVSpatialiser::getProgramName(int) { return {}; }

void ZEVSpatialiser::changeProgramName(int, const juce::String&) {}

// AAX accepts only the named layouts. Elsewhere only the channel counts matter: at least one
// input, and exactly 9 or 16 outputs. Stereo in with 16 out passes; stereo in with 4 out is
// refused, because nothing below second order can be rendered.
bool ZEVSpatialiser::isBusesLayoutSupported(const BusesLayout& layout) const
{
    using Set = juce::AudioChannelSet;
    if (wrapperType == wrapperType_AAX)
        return busSupportsChannelSets(layout,
                                      { Set::mono(), Set::stereo(), Set::quadraphonic(), Set::createLCRS(),
                                        Set::create5point0(), Set::create5point1(), Set::create6point0(),
                                        Set::create6point1(), Set::create7point0(), Set::ambisonic(1),
                                        Set::ambisonic(2), Set::ambisonic(3) },
                                      { Set::ambisonic(2), Set::ambisonic(3) });
    const int ins = layout.inputBuses.isEmpty() ? 0 : layout.getMainInputChannelSet().size();
    const int outs = layout.outputBuses.isEmpty() ? 0 : layout.getMainOutputChannelSet().size();
    return ins >= 1 && (outs == Set::ambisonic(2).size() || outs == Set::ambisonic(3).size());
}

// Only second-order output with one of the eight listed inputs has a fixed id; every other pair,
// third-order output included, gets the id JUCE derives. A host recognises a configuration by this
// number, so changing one would keep saved sessions from finding the plug-in.
juce::int32 ZEVSpatialiser::getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& in,
                                                           const juce::AudioChannelSet& out,
                                                           bool idForAudioSuite) const
{
    using Set = juce::AudioChannelSet;
    struct Row {
        Set input;
        juce::int32 id;
        juce::int32 audioSuiteId;
    };
    const Row rows[] = {
        { Set::mono(), fourCharCode("jcaa"), fourCharCode("jyaa") },
        { Set::stereo(), fourCharCode("jcab"), fourCharCode("jyab") },
        { Set::quadraphonic(), fourCharCode("jcac"), fourCharCode("jyac") },
        { Set::ambisonic(1), fourCharCode("jcad"), fourCharCode("jyad") },
        { Set::create5point0(), fourCharCode("jcae"), fourCharCode("jyae") },
        { Set::create6point0(), fourCharCode("jcaf"), fourCharCode("jyaf") },
        { Set::create7point0(), fourCharCode("jcag"), fourCharCode("jyag") },
        { Set::ambisonic(2), fourCharCode("jcah"), fourCharCode("jyah") },
    };
    if (out == Set::ambisonic(2))
        for (const auto& row : rows)
            if (in == row.input)
                return idForAudioSuite ? row.audioSuiteId : row.id;
    return juce::AudioProcessor::getAAXPluginIDForMainBusConfig(in, out, idForAudioSuite);
}

// This and the next two queries look at the input bus and are all false outside AAX, where the
// input type is not tied to the track's layout.
bool ZEVSpatialiser::supportsOnlyFOA() const
{
    return wrapperType == wrapperType_AAX && getChannelLayoutOfBus(true, 0) == juce::AudioChannelSet::ambisonic(1);
}

bool ZEVSpatialiser::supportsOnlySOA() const
{
    return wrapperType == wrapperType_AAX && getChannelLayoutOfBus(true, 0) == juce::AudioChannelSet::ambisonic(2);
}

bool ZEVSpatialiser::supportsOnly3OA() const
{
    return wrapperType == wrapperType_AAX && getChannelLayoutOfBus(true, 0) == juce::AudioChannelSet::ambisonic(3);
}

// The value is stored even without a link. This path is one-way: uiOnMessageCallback takes an
// incoming input type only as the end of the replay and drops its value.
void ZEVSpatialiser::setInputType(int type)
{
    inputType.store(type);
    if (linkLive)
        publisher.publish(kInputTypeKey, type);
}

std::vector<Aed> ZEVSpatialiser::getVirtualSpeakerPositions(InputTypes type) const
{
    return getVirtualSpeakerLayout(type);
}

// Stops at the shorter of the two lists. Quad moves sources 0 to 3 to -45, 45, -135 and 135
// degrees and leaves the others where they are; a B-format type has no positions, so nothing
// moves.
void ZEVSpatialiser::arrangeSourcesAsVirtualSpeakers()
{
    auto const positions = getVirtualSpeakerPositions(static_cast<InputTypes>(getInputType()));
    for (size_t i = 0; i < positions.size() && i < sources.size(); ++i) {
        auto& source = *sources[i];
        source.getParameter(Source::Azimuth)->setDenormalisedValue(positions[i].azimuth, false);
        source.getParameter(Source::Elevation)->setDenormalisedValue(positions[i].elevation, false);
        source.getParameter(Source::Distance)->setDenormalisedValue(positions[i].distance, false);
    }
}

void ZEVSpatialiser::prepareToPlay(double rate, int size)
{
    // Only the first call derives the input type from an AAX ambisonic bus; later calls keep what
    // has been chosen since. Second order gives 9 + 2 - 1 = 10, BFormatAmbiX2nd, which works
    // because the three ambiX values are consecutive.
    if (!preparedOnce.exchange(true) && wrapperType == wrapperType_AAX) {
        const auto layout = getChannelLayoutOfBus(true, 0);
        for (int order = 1; order <= 3; ++order)
            if (layout == juce::AudioChannelSet::ambisonic(order))
                setInputType(BFormatAmbiX1st + order - 1);
    }
    // A failed initialise calls no client: the old build must not render
    // at the new rate.
    if (shellClient.initialise(static_cast<float>(rate), size) != 0)
        ready.store(false);
}

void ZEVSpatialiser::update(PluginShellClient::Data&& data)
{
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    // The channel counts are compared as well as the shell's data, because the output format
    // depends on them: a new bus layout needs a rebuild even at the same rate and block size.
    if (data.sharedData == sharedData && data.bufferSize == blockSize && data.sampleRate == sampleRate
        && ins == lastNumInputs && outs == lastNumOutputs)
        return;
    lastNumInputs = ins;
    lastNumOutputs = outs;

    // While this is held processBlock is refused its own hold and returns, so the objects below
    // can be replaced without the audio thread seeing them half built.
    const ProcessUpdateLock::ReconfigurationHold hold(processUpdateLock);
    // Cleared before anything is torn down and set again only at the end of a complete build, so
    // every early return below leaves rendering off.
    ready.store(false);
    removeSpatialisersFromPhysics();
    sampleRate = data.sampleRate;
    blockSize = data.bufferSize;
    sharedData = data.sharedData;
    physics = data.physics;

    // A lambda called on the spot, so that a return abandons the build.
    [&] {
        if (!sharedData || !physics)
            return;
        // Spare outputs are allowed: 12 outputs give second order with 9 channels. Fewer than 9
        // give no build at all.
        if (outs >= 16) {
            outputFormat = AmbisonicsFormat::AmbiX3rd;
            numAmbiChannels = 16;
        } else if (outs >= 9) {
            outputFormat = AmbisonicsFormat::AmbiX2nd;
            numAmbiChannels = 9;
        } else {
            return;
        }
        // Sized for the largest block here, so that processBlock does not allocate. The mix is
        // interleaved, one frame of all ambisonic channels after another: 512 samples of third
        // order need 512 * 16 = 8192 floats.
        mixBuffer.assign(static_cast<size_t>(numAmbiChannels) * static_cast<size_t>(blockSize), 0.0f);
        stereoBuffer.assign(2 * static_cast<size_t>(blockSize), 0.0f);
        ambiBuffer = std::make_unique<AudioBufferList>(blockSize, numAmbiChannels);

        auto build = [this](std::unique_ptr<AmbiTransformation>& target, AmbisonicsFormat in) {
            CoreError error = CoreError::UnknownError;
            target = CreateAmbiTransformationUPtr(error, in, outputFormat, sampleRate, blockSize);
            return error == CoreError::Success && target != nullptr;
        };
        if (!build(fumaTransform, AmbisonicsFormat::FuMa1st) || !build(foaTransform, AmbisonicsFormat::AmbiX1st)
            || !build(soaTransform, AmbisonicsFormat::AmbiX2nd))
            return;
        // The third-order transform is needed only for a third-order output; processBlock uses it
        // only with 16 or more outputs.
        if (outputFormat == AmbisonicsFormat::AmbiX3rd && !build(toaTransform, AmbisonicsFormat::AmbiX3rd))
            return;

        // A source joins the physics only after its init succeeded. If a later one fails, those
        // already added stay there until the next update() or the destructor removes them.
        for (auto& source : sources) {
            if (source->init(sampleRate, blockSize, *sharedData, outputFormat, AmbisonicsFormat::AmbiX1st)
                != CoreError::Success)
                return;
            (void)physics->addSpatialiser(source->getSpatialiserReference());
        }
        ready.exchange(true);
        // The hold is still in force, so the transform has its rotation before the first block can
        // use it.
        updateAmbisonicsCoeffs();
    }();
}

// Runs after a build and before each B-format block, and sets only the transform that the current
// input type uses. Types without a transform, such as Stereo, return without doing anything, as
// does a transform that has not been built.
void ZEVSpatialiser::updateAmbisonicsCoeffs()
{
    constexpr double kDegreesToRadians = static_cast<double>(0.01745329238474369f);
    const auto yaw = static_cast<float>(ambiYaw->getDenormalisedValue() * kDegreesToRadians);
    const auto pitch = static_cast<float>(ambiPitch->getDenormalisedValue() * kDegreesToRadians);
    const auto roll = static_cast<float>(ambiRoll->getDenormalisedValue() * kDegreesToRadians);
    const ZvQuat q = quatFromYawPitchRoll(yaw, pitch, roll);

    AmbiTransformation* target = nullptr;
    switch (inputType.load()) {
    case BFormatFuMa1st:
        target = fumaTransform.get();
        break;
    case BFormatAmbiX1st:
        target = foaTransform.get();
        break;
    case BFormatAmbiX2nd:
        target = soaTransform.get();
        break;
    case BFormatAmbiX3rd:
        // Must choose as processBlock does, or the rotation would go to a transform that is not
        // rendering. With 16 inputs but only 9 outputs, both use the second-order one.
        target = getTotalNumInputChannels() >= 16 && getTotalNumOutputChannels() >= 16 ? toaTransform.get()
                                                                                       : soaTransform.get();
        break;
    default:
        break;
    }
    if (target == nullptr)
        return;
    target->setRotation(q, false);
    // Normalised (0..1, the same in parameter units); the weights grow
    // without bound outside that range.
    target->setEnvelopmentLevel(juce::jlimit(0.0f, 1.0f, ambiEnvelopment->getValue()), true);
}

// The inputs stay where they are and only the channels beyond them are silenced: with 2 inputs and
// 16 outputs, channels 2 to 15 are cleared, since they may hold leftover data.
void ZEVSpatialiser::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int outs = std::min(getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int channel = getTotalNumInputChannels(); channel < outs; ++channel)
        buffer.clear(channel, 0, buffer.getNumSamples());
}

void ZEVSpatialiser::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Done before any early return, so blocks that pass through unrendered are filtered too.
    silenceUnusableSamples(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    // Placed before the lock and the ready test, so pending changes reach the server even while
    // the engine is being rebuilt.
    if (linkLive)
        publisher.flush();

    const ProcessUpdateLock::AudioHold hold(processUpdateLock);
    if (!hold.isGranted())
        return; // a rebuild holds the engine objects

    const int n = buffer.getNumSamples();
    // The work buffers hold blockSize frames, so a longer block would run past their ends. It
    // passes through instead.
    if (n > blockSize || !ready.load())
        return;
    // Runs for every block that gets this far, ahead of the rendering that uses the spatialisers
    // added to it.
    physics->update();
    if (buffer.getNumChannels() < numAmbiChannels)
        return;

    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    const int type = inputType.load();

    // Tested from the highest order down. A third-order type without 16 inputs and outputs falls
    // to the second-order transform, which takes the first 9 channels; with fewer than 9 inputs no
    // B-format branch of these two applies.
    if (outs >= 16 && ins >= 16 && type == BFormatAmbiX3rd)
        return renderBFormat(buffer, *toaTransform, 16, n);
    if ((type == BFormatAmbiX2nd || type == BFormatAmbiX3rd) && ins >= 9 && outs >= 9)
        return renderBFormat(buffer, *soaTransform, 9, n);
    if (outs >= 4 && ins >= 4 && type == BFormatFuMa1st)
        return renderBFormat(buffer, *fumaTransform, 4, n);
    if (outs >= 4 && ins >= 4 && type == BFormatAmbiX1st)
        return renderBFormat(buffer, *foaTransform, 4, n);

    // A bed needs an input channel for each of its speakers and is never rendered in part: Quad on
    // a 2-channel input leaves this at 0 and the block passes through.
    int bedSources = 0;
    if (ins >= 2 && type == Stereo)
        bedSources = 2;
    else if (ins >= 4 && type == Quad)
        bedSources = 4;
    else if (ins >= 5 && type == FivePointZero)
        bedSources = 5;
    else if (ins >= 6 && type == SixPointZero)
        bedSources = 6;
    else if (ins >= 7 && type == SevenPointZero)
        bedSources = 7;

    float* const mix = mixBuffer.data();
    if (bedSources > 0) {
        // processAndSum adds each source onto the mix, so the previous block has to be cleared
        // first.
        std::fill_n(mix, static_cast<size_t>(n) * static_cast<size_t>(numAmbiChannels), 0.0f);
        for (int k = 0; k < bedSources; ++k)
            sources[static_cast<size_t>(k)]->processAndSum(buffer.getReadPointer(k), mix, n);
    } else if (ins == 1) {
        // A single input is rendered through source 0 whatever the selected type.
        sources[0]->processMono(buffer.getReadPointer(0), mix, n);
    } else if (ins >= 2 && (type == Left || type == Right || type == Mixdown)) {
        const float* left = buffer.getReadPointer(0);
        const float* right = buffer.getReadPointer(1);
        // processStereo takes interleaved input: frame s lies at 2s for left and 2s + 1 for right.
        for (int s = 0; s < n; ++s) {
            stereoBuffer[static_cast<size_t>(2 * s)] = left[s];
            stereoBuffer[static_cast<size_t>(2 * s + 1)] = right[s];
        }
        currentChannel = type == Mixdown ? Channel::Mix : type == Right ? Channel::Right : Channel::Left;
        sources[0]->processStereo(stereoBuffer.data(), mix, n, currentChannel);
    } else {
        return; // the block passes untouched
    }

    // Sources render into the separate mix because the buffer holds input and output at once; only
    // now may the input be overwritten. Sample 10 of channel 3 in third order is read from 10 * 16
    // + 3 = 163.
    for (int c = 0; c < numAmbiChannels; ++c) {
        float* out = buffer.getWritePointer(c);
        for (int s = 0; s < n; ++s)
            out[s] = mix[static_cast<size_t>(s) * static_cast<size_t>(numAmbiChannels) + static_cast<size_t>(c)];
    }
}

void ZEVSpatialiser::renderBFormat(juce::AudioBuffer<float>& buffer, AmbiTransformation& transform, int keep,
                                   int numSamples)
{
    // Read again for each block, so that automation of the rotation and envelopment is heard.
    updateAmbisonicsCoeffs();
    const AudioBufferList host(buffer.getArrayOfWritePointers(), numSamples, buffer.getNumChannels());
    // The result goes to a buffer of its own and is copied back afterwards, so the transform does
    // not overwrite channels it still has to read.
    transform.process(*ambiBuffer, host, numSamples);
    for (int c = 0; c < keep; ++c)
        buffer.copyFrom(c, 0, ambiBuffer->channels[c], numSamples);
    // Channels above the kept ones still hold host input. A first-order signal on a 16-channel bus
    // keeps channels 0 to 3 and silences 4 to 15.
    for (int c = keep; c < buffer.getNumChannels(); ++c)
        buffer.clear(c, 0, numSamples);
}

// ---- Instance name -------------------------------------------------------

juce::String ZEVSpatialiser::getUiName() const
{
    // Returns a copy made under the lock, because the UI client's callback may replace the name at
    // the same time.
    std::lock_guard<std::mutex> guard(uiNameLock);
    return uiName;
}

void ZEVSpatialiser::setUiName(juce::String name)
{
    {
        // The lock is released before the client is called, since the client's name callback takes
        // the same non-recursive mutex.
        std::lock_guard<std::mutex> guard(uiNameLock);
        uiName = name;
    }
    if (uiClient)
        (void)uiClient->setName(name.toRawUTF8());
}

void ZEVSpatialiser::updateTrackProperties(const juce::AudioProcessor::TrackProperties& properties)
{
    // The host's track name replaces the numbered default or an earlier name, and is passed on to
    // the server.
    if (uiClient)
        setUiName(properties.name);
}

void ZEVSpatialiser::uiOnNameCallback(char* text)
{
    // Only stores the name; going through setUiName() would send the server's own name back to it.
    std::lock_guard<std::mutex> guard(uiNameLock);
    uiName = juce::String::fromUTF8(text);
}

// ---- UI link: outgoing ---------------------------------------------------

void ZEVSpatialiser::onAudioParameterChange(AudioParameter* parameter, float value)
{
    // The flag is per thread, so a host change on another thread is still sent while a remote one
    // is being applied. A uiId of 0xffff marks a parameter without a key; only azimuth, elevation
    // and distance have one.
    if (applyingRemoteChange || !linkLive || parameter->uiId == 0xffff)
        return;
    publisher.publish(parameter->uiId, value);
}

// ---- UI link: incoming ---------------------------------------------------

static_assert(RemoteChangeQueue::kGestureBeginKey == UI::kKeyGestureBegin
        && RemoteChangeQueue::kGestureEndKey == UI::kKeyGestureEnd,
    "the change queue keeps room for the ends of the gestures it let begin");

void ZEVSpatialiser::uiOnMessageCallback(UI::Message* message)
{
    const unsigned short key = message->key;
    if (key == kInputTypeKey) {
        // From here on incoming values are no longer marked as replay, and the echo test below
        // takes effect.
        awaitingReplayEnd.store(false);
        return;
    }
    // A gesture message carries its parameter's key in the value, so it is let through here and
    // checked in applyRemoteChange().
    const bool gesture = key == UI::kKeyGestureBegin || key == UI::kKeyGestureEnd;
    if (!gesture && findParameterByUiId(key) == nullptr)
        return;
    // Our own change coming back, or an older one: applying it would move
    // the parameter back behind the host's newer value. The replay comes
    // before any echo and is none: it is judged when applied.
    if (!gesture && !awaitingReplayEnd.load() && publisher.takeOwnEcho(key))
        return;
    // Hosts take gestures and notifications only on the message thread.
    if (remoteChanges.push(RemoteChange { key, message->value, awaitingReplayEnd.load(), 0 }))
        triggerAsyncUpdate();
}

void ZEVSpatialiser::handleAsyncUpdate()
{
    RemoteChange change;
    // Several triggers can be merged into one call, so the queue is emptied completely each time.
    while (remoteChanges.pop(change)) {
        if (change.key == UI::kKeyGestureBegin || change.key == UI::kKeyGestureEnd) {
            // Gestures skip the tests below: dropping an end whose begin was applied would leave
            // the host's gesture open.
            applyRemoteChange(change);
            continue;
        }
        // A restored state supersedes the values received before it and the
        // server's replay of the instance's old values; so does a host change
        // of the key, which the replay (applied here, maybe much later) is
        // older than. Held while applying, so a restore on another thread
        // waits for a value being applied.
        std::lock_guard<std::mutex> guard(restoreLock);
        // restoreMark is the number the next queued change was going to get. With a mark of 5,
        // change 4 gives -1 and is old, change 5 gives 0 and is kept; the signed difference also
        // holds when the counter wraps.
        const bool receivedBeforeRestore = static_cast<std::int32_t>(change.sequence - restoreMark) < 0;
        // Replayed values are dropped after a restore even when they arrived later than the mark,
        // since they still describe the instance's earlier state.
        if (stateRestored && (change.replay || receivedBeforeRestore))
            continue;
        if (change.replay && publisher.hasPublished(change.key))
            continue;
        applyRemoteChange(change);
    }
}

void ZEVSpatialiser::applyRemoteChange(const RemoteChange& change)
{
    // Tells onAudioParameterChange() not to publish what this call sets, which would send the
    // server its own value again.
    applyingRemoteChange = true;
    if (change.key == UI::kKeyGestureBegin || change.key == UI::kKeyGestureEnd) {
        // The value is a parameter's key here. It is range-checked before the cast, because
        // converting a NaN or an out-of-range number to an integer is undefined.
        if (std::isfinite(change.value) && change.value >= 0.0 && change.value < 65536.0)
            if (auto* parameter = findParameterByUiId(static_cast<unsigned short>(change.value)))
                parameter->setAutomating(change.key == UI::kKeyGestureBegin);
    } else if (auto* parameter = findParameterByUiId(change.key)) {
        parameter->setDenormalisedValue(static_cast<float>(change.value), false);
    }
    applyingRemoteChange = false;
}

// Returns null for an unknown key; callers rely on this to ignore messages for parameters this
// instance does not have.
AudioParameter* ZEVSpatialiser::findParameterByUiId(unsigned short uiId) const
{
    for (auto* parameter : hostParameters)
        if (parameter->uiId == uiId)
            return parameter;
    return nullptr;
}

// ---- Saved state ---------------------------------------------------------

void ZEVSpatialiser::getStateInformation(juce::MemoryBlock& dest)
{
    juce::XmlElement xml(stateTag);
    // Placeholders are included, as the list covers every host index.
    for (auto* parameter : hostParameters)
        getParamInXml(xml, parameter);
    xml.setAttribute(mapSizeId, static_cast<double>(mapSize.load()));
    xml.setAttribute(inputTypeId, inputType.load());
    xml.setAttribute(equirectGridVisibleId, equirectGridVisible.load() ? 1 : 0);
    xml.setAttribute(panner2dGridVisibleId, panner2dGridVisible.load() ? 1 : 0);
    xml.setAttribute(panner3dVisibleId, panner3dVisible.load() ? 1 : 0);
    xml.setAttribute(panner3dRotationDegId, panner3dRotationDeg.load());
    // The renderer arrives later on the message thread, or not at all without a link; until then
    // the state is saved without its settings.
    if (auto* renderer = glRendererPtr.load())
        renderer->saveSettings(&xml);
    copyXmlToBinary(xml, dest);
}

void ZEVSpatialiser::setStateInformation(const void* data, int size)
{
    std::unique_ptr<juce::XmlElement> xml = readStateXml(data, size);
    // Unreadable data or another plug-in's tag leaves the current state untouched.
    if (xml == nullptr || !xml->hasTagName(stateTag))
        return;
    // Applied at once, so that a host reading values right after sees them;
    // the construction's replay of the server's old values must not undo it.
    {
        // The mark is set before any value is restored, so changes already queued count as older.
        // Taking the lock also waits for a remote value that is just being applied, which the
        // restore then overwrites.
        std::lock_guard<std::mutex> guard(restoreLock);
        stateRestored = true;
        restoreMark = remoteChanges.nextSequence();
    }
    restoreState(*xml);

    // The renderer's part waits for the renderer, fetched on the message thread.
    std::shared_ptr<juce::XmlElement> settings(xml.release());
    juce::WeakReference<ZEVSpatialiser> weak(this);
    // Posted after the constructor's call that fetches the renderer, so it normally runs once that
    // has happened. Without a renderer the settings are skipped.
    juce::MessageManager::callAsync([weak, settings] {
        if (auto* self = weak.get())
            if (self->glRenderer)
                self->glRenderer->loadSettings(settings.get());
    });
}

void ZEVSpatialiser::restoreState(const juce::XmlElement& xml)
{
    for (auto* parameter : hostParameters)
        setParamInXml(const_cast<juce::XmlElement*>(&xml), parameter);
    // Comes after the loop, so the announcement covers a complete set of values.
    announceRestoredValues(*this);

    // A map of zero or non-finite size would divide by zero in the 2D view.
    const double size = xml.getDoubleAttribute(mapSizeId, mapSize.load());
    // A missing attribute falls back to the current size, and a value out of range changes
    // nothing.
    if (std::isfinite(size) && size >= kMinMapSize && size <= kMaxMapSize)
        mapSize.store(static_cast<float>(size));

    // An unknown input type is refused like the view values: the current one stays.
    const int restoredType = savedInputType(xml.getStringAttribute(inputTypeId));
    // Stored directly rather than through setInputType(), as the type is published below together
    // with the other keys.
    if (restoredType >= 0)
        inputType.store(restoredType);
    if (linkLive) {
        // The server may hold other values for the instance (its replay is
        // not applied after a restore): every keyed value goes, changed or not.
        for (auto* parameter : hostParameters)
            if (parameter->uiId != 0xffff)
                publisher.publish(parameter->uiId, parameter->getDenormalisedValue());
        publisher.publish(kInputTypeKey, inputType.load());
    }
    // A state without one of these attributes leaves the corresponding view setting as it is.
    equirectGridVisible.store(xml.getBoolAttribute(equirectGridVisibleId, equirectGridVisible.load()));
    panner2dGridVisible.store(xml.getBoolAttribute(panner2dGridVisibleId, panner2dGridVisible.load()));
    panner3dVisible.store(xml.getBoolAttribute(panner3dVisibleId, panner3dVisible.load()));
    // The 3D view turns in quarter turns only.
    const double rotation = xml.getDoubleAttribute(panner3dRotationDegId, panner3dRotationDeg.load());
    // The exact comparison also filters out NaN: 90 is taken, 45 is refused and the present angle
    // stays.
    if (rotation == 0.0 || rotation == 90.0 || rotation == 180.0 || rotation == 270.0)
        panner3dRotationDeg.store(static_cast<int>(rotation));
    if (xml.hasAttribute(instanceNameId))
        setUiName(xml.getStringAttribute(instanceNameId));
}

} // namespace Audio
} // namespace ZEV
