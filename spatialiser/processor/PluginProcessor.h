#pragma once
#include "spatialiser/processor/InputTypes.h"
#include "spatialiser/processor/RemoteChangeQueue.h"
#include "spatialiser/video/SharedGlRenderer.h"
#include "spatialiser/processor/Source.h"
#include "spatialiser/processor/UiKeyPublisher.h"
#include "framework/base/ProcessUpdateLock.h"
#include "framework/parameters/AudioParameter.h"
#include "framework/parameters/ParamXml.h"

#include "engine/core/Zv_AudioBufferList.h"
#include "engine/spatial/ZEV_Core.h"
#include "shell/PluginShellClient.h"
#include "shell/UIClient.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ZEV {

// Numbers the default instance names of the process ("Spatialiser 1", ...).
extern std::atomic<int> spatIndex;

namespace Audio {

// Pannora's processor: up to seven sources or one ambisonic input rendered
// into second- or third-order ambiX, its state in the host's project and
// its sources published to the UI server.
class ZEVSpatialiser : public juce::AudioProcessor, private juce::AsyncUpdater {
public:
    static constexpr int kNumSources = 7;
    // Accepted 2D map sizes, metres.
    static constexpr float kMinMapSize = 10.0f;
    static constexpr float kMaxMapSize = 100.0f;
    // UI key of the input type, the last key of the spatialiser's UI kind.
    static constexpr unsigned short kInputTypeKey = 26;

    ZEVSpatialiser();
    ~ZEVSpatialiser() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;
    void getStateInformation(juce::MemoryBlock& dest) override;
    void setStateInformation(const void* data, int size) override;
    juce::int32 getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out,
                                               bool idForAudioSuite) const override;
    void updateTrackProperties(const juce::AudioProcessor::TrackProperties& properties) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    // The shell's callback: rebuilds the engine objects when the shared data,
    // rate, block size or channel counts changed.
    void update(PluginShellClient::Data&& data);
    void updateAmbisonicsCoeffs();

    int getInputType() const { return inputType.load(); }
    void setInputType(int type);
    bool supportsOnlyFOA() const;
    bool supportsOnlySOA() const;
    bool supportsOnly3OA() const;
    // Where the arrange command puts the sources of an input type (none for B-format).
    std::vector<Aed> getVirtualSpeakerPositions(InputTypes type) const;
    // Moves source i to position i of the current input type's layout.
    void arrangeSourcesAsVirtualSpeakers();
    Source& getAudioSource(int index) { return *sources[static_cast<size_t>(index)]; }
    int getNumberOfSources() const { return kNumSources; }

    juce::String getUiName() const;
    void setUiName(juce::String name);
    // Publishes a parameter's new value under its UI key (not while a
    // remote change is being applied).
    void onAudioParameterChange(AudioParameter* parameter, float value);
    // The UI client's side: queued on its I/O thread, applied on the message thread.
    void uiOnMessageCallback(UI::Message* message);
    void uiOnNameCallback(char* text);

    // The UI link is live: an instance number came and values are published.
    bool hasUiLink() const { return linkLive; }
    // The server's replay of the instance's stored values has not ended yet.
    bool replayPending() const { return awaitingReplayEnd.load(); }
    int getUiInstance() const { return uiInstance.load(); }
    // Null until the renderer has been fetched on the message thread.
    SharedGlRenderer* getGlRenderer() const { return glRendererPtr.load(); }

    // View state shared with the editor's views.
    std::atomic<float> mapSize { 10.0f };
    AudioParameter* ambiPitch = nullptr;
    AudioParameter* ambiRoll = nullptr;
    AudioParameter* ambiYaw = nullptr;
    AudioParameter* ambiEnvelopment = nullptr;
    std::atomic<bool> equirectGridVisible { true };
    std::atomic<bool> panner2dGridVisible { true };
    std::atomic<bool> panner3dVisible { false };
    std::atomic<int> panner3dRotationDeg { 0 };
    std::atomic<int> selectedSource { 0 };
    // Overlay opacity, shared by all instances of the process.
    static std::atomic<float> equirectOpacity;

private:
    static BusesProperties getDefaultBusesProperties();
    void addHostParameters();
    void connectUiLink();
    void handleAsyncUpdate() override;
    void applyRemoteChange(const RemoteChange& change);
    void restoreState(const juce::XmlElement& xml);
    void removeSpatialisersFromPhysics();
    AudioParameter* findParameterByUiId(unsigned short uiId) const;
    void renderBFormat(juce::AudioBuffer<float>& buffer, AmbiTransformation& transform, int keep, int numSamples);

    const juce::String stateTag { "ZEV_TALVERIN_SPAT" };
    const juce::Identifier mapSizeId { "MapSize" };
    const juce::Identifier inputTypeId { "InputType" };
    const juce::Identifier equirectGridVisibleId { "EquirectGridVisible" };
    const juce::Identifier panner2dGridVisibleId { "Panner2dGridVisible" };
    const juce::Identifier panner3dVisibleId { "Panner3dVisible" };
    const juce::Identifier panner3dRotationDegId { "panner3dRotationDeg" };
    const juce::Identifier instanceNameId { "spatialiserInstanceName" };

    std::vector<std::unique_ptr<Source>> sources;
    std::vector<AudioParameter*> hostParameters;

    int blockSize = 0;
    float sampleRate = 0.0f;
    int numAmbiChannels = 0;
    AmbisonicsFormat outputFormat = AmbisonicsFormat::None;
    int lastNumInputs = 0;
    int lastNumOutputs = 0;

    mutable std::mutex uiNameLock;
    juce::String uiName { "name" };

    std::vector<float> mixBuffer;
    std::vector<float> stereoBuffer;
    std::unique_ptr<AudioBufferList> ambiBuffer;
    std::unique_ptr<AmbiTransformation> fumaTransform;
    std::unique_ptr<AmbiTransformation> foaTransform;
    std::unique_ptr<AmbiTransformation> soaTransform;
    std::unique_ptr<AmbiTransformation> toaTransform;
    std::atomic<bool> ready { false };
    // Held by processBlock, or by a rebuild of the engine objects.
    ProcessUpdateLock processUpdateLock;
    std::atomic<bool> preparedOnce { false };
    Channel currentChannel = Channel::Left;
    std::atomic<int> inputType { Left };
    std::shared_ptr<SharedData> sharedData;
    std::shared_ptr<Physics> physics;

    PluginShellClient shellClient;

    UI::EventHandler uiEventHandler;
    std::unique_ptr<UI::IClient> uiClient;
    std::atomic<int> uiInstance { -1 };
    bool linkLive = false;
    UiKeyPublisher publisher;
    RemoteChangeQueue remoteChanges;
    // Set until the answer to the construction's state request has arrived.
    std::atomic<bool> awaitingReplayEnd { false };
    // Set by the first restore; restoreMark is the sequence number of the
    // first remote change received after the latest restore.
    std::mutex restoreLock;
    bool stateRestored = false;
    std::uint32_t restoreMark = 0;

    std::shared_ptr<SharedGlRenderer> glRenderer;
    std::atomic<SharedGlRenderer*> glRendererPtr { nullptr };

    JUCE_DECLARE_WEAK_REFERENCEABLE(ZEVSpatialiser)
    JUCE_DECLARE_NON_COPYABLE(ZEVSpatialiser)
};

} // namespace Audio
} // namespace ZEV
