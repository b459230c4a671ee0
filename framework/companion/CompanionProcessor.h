#pragma once
#include "framework/parameters/AudioParameter.h"

#include "shell/PluginShellClient.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace ZEV {
namespace Audio {

// What the companion plug-ins (Mixlume, Formshift, Helmix, Duolume) share:
// the shell client with its two-step callback, preparation, the saved-state
// element, the AAX ids of their main bus pairs and the fixed answers.
// The lock word and the block gate are ProcessUpdateLock and BlockGate.
//
// A subclass, in its constructor, adds its host parameters with
// addHostParameter and calls connectToShell() last; its destructor calls
// disconnectFromShell() first, so no shell callback reaches a half-destroyed
// object.
class CompanionProcessor : public juce::AudioProcessor {
public:
    // A main bus pair and the AAX ids the host registers it under.
    struct AaxMainBusId {
        juce::AudioChannelSet input;
        juce::AudioChannelSet output;
        juce::int32 id;
        juce::int32 audioSuiteId;
    };

    struct Identity {
        juce::String name; // getName(), e.g. "Mixlume"
        juce::String stateTag; // tag of the saved-state element
        std::vector<AaxMainBusId> aaxIds;
    };

    CompanionProcessor(const BusesProperties& buses, Identity identity);
    ~CompanionProcessor() override;

    // The shell callback: reconfigures the processor for the shared data,
    // rate and block size; runs under the shell's lock on the thread that
    // called initialise (or once on the constructing thread).
    virtual void update(PluginShellClient::Data&& data) = 0;

    const juce::String getName() const override;
    // Asks the shell to (re)build for this rate and size; the shell then
    // calls every client's update. Its error code is not used.
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;
    // One element tagged with the state tag: one attribute per host
    // parameter (normalised value), then the subclass's own attributes.
    void getStateInformation(juce::MemoryBlock& dest) override;
    // Acts only on an element with this processor's tag: each host parameter
    // from its attribute (default when missing), then the own attributes.
    void setStateInformation(const void* data, int size) override;
    juce::int32 getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& mainInput,
                                               const juce::AudioChannelSet& mainOutput,
                                               bool idForAudioSuite) const override;

protected:
    // Adds a host parameter (the processor owns it) and saves it in the state.
    void addHostParameter(AudioParameter* parameter);
    // Installs the working callback; when the shell's engine objects exist,
    // update() runs before this returns.
    void connectToShell();
    // Unregisters from the shell; no update() runs after this returns.
    void disconnectFromShell();
    // The registered client (the shell's loudness table and listener
    // orientation); null once disconnected.
    PluginShellClient* getShellClient() { return shellClient ? &*shellClient : nullptr; }

    virtual void writeOwnState(juce::XmlElement& xml) const;
    virtual void readOwnState(const juce::XmlElement& xml);

private:
    Identity identity;
    std::vector<AudioParameter*> hostParameters;
    std::optional<PluginShellClient> shellClient;

    JUCE_DECLARE_NON_COPYABLE(CompanionProcessor)
};

} // namespace Audio
} // namespace ZEV
