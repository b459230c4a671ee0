/*
 * Carries the host-facing work the companion plug-ins have in common. Preparation goes to the
 * shell, whose callback comes back into the subclass's update with the shared data. State travels
 * as one XML element, filled from the registered host parameters first and the subclass's own
 * attributes after them. The shell client exists from construction until disconnection, and the
 * code that uses it checks for it first.
 */
#include "framework/companion/CompanionProcessor.h"

#include "framework/parameters/ParamXml.h"
#include "framework/parameters/StateXml.h"

#include "shell/ZEV_PluginShell.h"

namespace ZEV {
namespace Audio {

CompanionProcessor::CompanionProcessor(const BusesProperties& buses, Identity id)
    : juce::AudioProcessor(buses), identity(std::move(id))
{
    // Registered from the start, with a callback that does nothing until the
    // subclass has made its parameters and calls connectToShell().
    shellClient.emplace(PluginShell::get());
}

// A subclass has normally disconnected already; resetting the empty optional again does nothing.
CompanionProcessor::~CompanionProcessor() { disconnectFromShell(); }

void CompanionProcessor::connectToShell()
{
    if (!shellClient)
        return;
    // The temporary runs the callback at once when the shell holds engine
    // objects; the assignment takes the callback under the shell's lock, and
    // the temporary unregisters as it goes (this client stays registered).
    *shellClient = PluginShellClient(PluginShell::get(), [this](PluginShellClient::Data&& data) {
        update(std::move(data));
    });
}

void CompanionProcessor::disconnectFromShell() { shellClient.reset(); }

void CompanionProcessor::addHostParameter(AudioParameter* parameter)
{
    addParameter(parameter);
    // The list does not own its pointers; the base class deletes the parameters. A parameter added
    // with plain addParameter would reach the host but not be saved.
    hostParameters.push_back(parameter);
}

const juce::String CompanionProcessor::getName() const { return identity.name; }

void CompanionProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    // Once disconnected, preparation does nothing, so no update follows from it.
    if (shellClient)
        (void)shellClient->initialise(static_cast<float>(sampleRate), maximumBlockSize);
}

void CompanionProcessor::releaseResources() {}

double CompanionProcessor::getTailLengthSeconds() const { return 0.0; }

bool CompanionProcessor::acceptsMidi() const { return false; }

bool CompanionProcessor::producesMidi() const { return false; }

bool CompanionProcessor::hasEditor() const { return true; }

int CompanionProcessor::getNumPrograms() { return 1; }

int CompanionProcessor::getCurrentProgram() { return 0; }

void CompanionProcessor::setCurrentProgram(int) {}

const juce::String CompanionProcessor::getProgramName(int) { return "Default"; }

void CompanionProcessor::changeProgramName(int, const juce::String&) {}

void CompanionProcessor::getStateInformation(juce::MemoryBlock& dest)
{
    juce::XmlElement xml(identity.stateTag);
    for (auto* parameter : hostParameters)
        getParamInXml(xml, parameter);
    // The subclass writes into the same element, so its attribute names must differ from the
    // parameters' names without spaces.
    writeOwnState(xml);
    copyXmlToBinary(xml, dest);
}

void CompanionProcessor::setStateInformation(const void* data, int size)
{
    const std::unique_ptr<juce::XmlElement> xml = readStateXml(data, size);
    // Data that gives no element, or one with another tag, returns before anything is changed, so
    // the current values stay.
    if (xml == nullptr || !xml->hasTagName(identity.stateTag))
        return;
    for (auto* parameter : hostParameters)
        setParamInXml(xml.get(), parameter);
    // Own attributes come after the host parameters, so a subclass reading them already sees the
    // restored parameter values.
    readOwnState(*xml);
    // Restoring sets the values without telling the host, so this comes last, when both parts of
    // the state are in place.
    announceRestoredValues(*this);
}

void CompanionProcessor::writeOwnState(juce::XmlElement&) const {}

void CompanionProcessor::readOwnState(const juce::XmlElement&) {}

juce::int32 CompanionProcessor::getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& mainInput,
                                                               const juce::AudioChannelSet& mainOutput,
                                                               bool idForAudioSuite) const
{
    // Both sets must match the same row, and the first such row wins. A pair without a row gets
    // its id from JUCE's own implementation below.
    for (const auto& row : identity.aaxIds)
        if (row.input == mainInput && row.output == mainOutput)
            return idForAudioSuite ? row.audioSuiteId : row.id;
    return juce::AudioProcessor::getAAXPluginIDForMainBusConfig(mainInput, mainOutput, idForAudioSuite);
}

} // namespace Audio
} // namespace ZEV
