#pragma once
#include "control/ControlAudio.h"
#include "control/PlayHeadSnapshot.h"
#include "control/TransportClock.h"
#include "framework/parameters/AudioParameter.h"
#include "framework/companion/BinauralRateNotice.h"
#include "framework/companion/CompanionProcessor.h"
#include "framework/web/JuceReact.h"
#include "framework/companion/SingleInstanceSlot.h"

#include "shell/SeqLock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace ZEV {
namespace Audio {

// Helmix's processor, once per bundle in a host process on the ambisonic
// master: sets the global room of the shared room model, rotates the mix
// by the inverse listener orientation and focuses it, publishes the
// loudness of 42 directions, and decodes the mix binaurally for headphone
// monitoring. Its web page talks to it through the UI bridge.
class ControlPlugin : public CompanionProcessor, private juce::Timer {
public:
    // Host parameters in host order: the index is their VST3 and LV2 identity.
    enum Parameter {
        RoomHeight,
        RoomLength,
        RoomWidth,
        RoomAmp,
        RoomHf,
        ListenerRoll,
        ListenerPitch,
        ListenerYaw,
        FocusLevel,
        kNumHostParameters
    };

    // Message keys of the web page besides the host parameters'.
    enum Key : unsigned short {
        kKeyFocusSize = 14,
        kKeyBinauralRateNotice = 15, // 1 while the rate has no binaural filters, else 0
        kKeyFollowHead = 16,
        kKeyFocusAzimuth = 17,
        kKeyFocusElevation = 18,
        kKeySendTimecode = 19,
        kKeyDecodeBinaural = 20,
        kKeyFrameOffset = 21,
        kKeyUseDawStartTime = 22,
        kKeyHostIsProTools = 23,
        kKeyFocusEnabled = 24,
        kKeyGetFromVideo = 25,
        kKeyRendererOrder = 26,
    };

    // What the processor needs to know of its host.
    struct HostFacts {
        bool isProTools = false;
        static HostFacts ofRunningHost();
    };

    // The bundle's factory: the real processor while none lives in this
    // bundle's process, else a placeholder that becomes the real processor
    // if the live one goes while it waits.
    static juce::AudioProcessor* create();

    explicit ControlPlugin(HostFacts host = HostFacts::ofRunningHost());
    ~ControlPlugin() override;

    static BusesProperties getDefaultBusesProperties(WrapperType wrapper);

    void update(PluginShellClient::Data&& data) override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    juce::AudioProcessorEditor* createEditor() override;

    AudioParameter* getAudioParameter(int index) const;

    // The processor's own parameters, for the editors.
    AudioParameter& getFocusAzimuth() { return *focusAzimuth; }
    AudioParameter& getFocusElevation() { return *focusElevation; }
    AudioParameter& getFocusSize() { return *focusSize; }
    ToggleAudioParameter& getFocusEnabled() { return *focusEnabled; }
    ToggleAudioParameter& getFocusFollowHead() { return *focusFollowHead; }
    ToggleAudioParameter& getSendTimecode() { return *sendTimecode; }
    ToggleAudioParameter& getGetFromVideo() { return *getFromVideo; }
    ToggleAudioParameter& getDecodeBinaural() { return *decodeBinaural; }

    int getRendererOrder() const { return rendererOrder.load(); }
    double getFrameOffset() const { return clock->getFrameOffset(); }
    // The video frame offset in seconds at the clock's frame rate.
    float getFrameOffsetSeconds() const { return clock->getFrameOffsetSeconds(); }
    TransportClock& getClock() { return *clock; }
    bool getUseDawStartTime() const { return useDawStartTime.load(); }
    // The orientation the blocks apply (written by the timer's tick).
    void setListenerQuat(ZvQuat orientation) { audio.setListenerQuat(orientation); }
    ZvQuat getListenerQuat() const { return audio.getListenerQuat(); }
    UI::JuceReact<UI::UIID::Control>& getBridge() { return *uiBridge; }
    const ControlAudio& getAudio() const { return audio; }
    // True while the prepared rate has no binaural filters (the headphones get silence).
    bool showsBinauralRateNotice() const { return binauralRate.applies(); }
    long getTimerTicks() const { return timerTicks.load(); }

protected:
    void writeOwnState(juce::XmlElement& xml) const override;
    void readOwnState(const juce::XmlElement& xml) override;

private:
    void timerCallback() override;
    void publishPlayHead(int numFrames);
    void followListener();
    void bindKeys(HostFacts host);
    void send(unsigned short key, double value);
    RoomSettings roomSettings() const;
    FocusSettings focusSettings();
    ControlAudio::Order orderOfLayout() const;

    static SingleInstanceSlot<ControlPlugin> instance_;

    std::array<AudioParameter*, kNumHostParameters> hostParameters {};
    std::unique_ptr<AudioParameter> focusAzimuth;
    std::unique_ptr<AudioParameter> focusElevation;
    std::unique_ptr<AudioParameter> focusSize;
    std::unique_ptr<ToggleAudioParameter> focusEnabled;
    std::unique_ptr<ToggleAudioParameter> focusFollowHead;
    std::unique_ptr<ToggleAudioParameter> sendTimecode;
    std::unique_ptr<ToggleAudioParameter> getFromVideo;
    std::unique_ptr<ToggleAudioParameter> decodeBinaural;

    // 1 decodes second order, 2 third order; written by the page and restore.
    std::atomic<int> rendererOrder { 1 };
    std::atomic<bool> useDawStartTime { false };
    std::atomic<long> timerTicks { 0 };

    // The host's transport, from the audio thread to the timer's tick.
    PlayHeadTracker playHeadTracker;
    SeqLocked<PlayHeadSnapshot> playHeadSnapshot;
    std::unique_ptr<TransportClock> clock;
    ControlAudio audio;
    BinauralRateNotice binauralRate { "Helmix" };
    std::unique_ptr<UI::JuceReact<UI::UIID::Control>> uiBridge;

    JUCE_DECLARE_NON_COPYABLE(ControlPlugin)
};

} // namespace Audio
} // namespace ZEV
