#pragma once
// Helmix's audio side without JUCE: the processor hands it the shell's data,
// its preparations and its blocks with the parameter values of the moment.
// Kept free of JUCE so that its threading is checked under the sanitizers.
#include "framework/base/ProcessUpdateLock.h"

#include "engine/core/Zv_AmbiAnalysis.h"
#include "engine/core/Zv_AmbiBinauralRenderer.h"
#include "engine/core/Zv_AmbiTransformation.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Types.h"
#include "engine/spatial/Zv_Physics.h"
#include "engine/spatial/Zv_RoomProperties.h"
#include "shell/PluginShellClient.h"
#include "shell/SeqLock.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ZEV {
namespace Audio {

// The global room: metres, Room HF 0..1, Room Amp in dB.
struct RoomSettings {
    float width = 18.0f;
    float height = 12.0f;
    float length = 20.0f;
    float hf = 0.8f;
    float ampDb = 0.0f;
};

// The mix focus in degrees and dB; the follow-head rule is the processor's.
struct FocusSettings {
    bool enabled = false;
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float levelDb = 0.0f;
    float size = 90.0f;
};

struct BlockSettings {
    RoomSettings room;
    FocusSettings focus;
    bool decodeBinaural = true;
    int rendererOrder = 2; // 1 decodes second order, 2 third order
};

// The id of the global room in the shared room model.
constexpr int kGlobalRoomId = 1;
// The occlusion level handed to every wall: the walls' own default.
constexpr float kRoomOcclusionLevel = 0.3f;

// The room record for the room model.
RoomProperties makeRoomProperties(RoomSettings const& room);
// The published loudness of one direction: rises at once, falls smoothly,
// and holds when the fall is too small to show. A measurement that is not a
// number publishes 0.
float smoothLoudness(float published, float measured);

// Per block: configures the shared room, rotates the ambisonic mix by the
// inverse listener orientation and focuses it, publishes the loudness of 42
// directions of the rotated field one block late, and decodes it binaurally
// into the first two channels.
//
// Threads: coreUpdated() on the shell's callback thread, prepare() on the
// host's preparing thread, process() on the audio thread (never waits,
// never allocates), setListenerQuat() from any thread. Reconfiguration and
// audio exclude each other through the lock word; a block arriving during
// a reconfiguration passes untouched.
class ControlAudio {
public:
    enum class Order { None, Second, Third };
    struct Preparation {
        int totalInputs = 0;
        int totalOutputs = 0;
        double sampleRate = 0.0;
        int maximumBlockSize = 0;
        Order order = Order::None; // from the input layout
    };
    enum class Prepared {
        Unchanged, // same channels, rate and shell block size: nothing rebuilt
        NoFormat, // too few inputs: nothing built
        SecondOrder, // second-order input: decode second order
        ThirdOrder,
    };

    // shell: the processor's client, for the loudness table.
    explicit ControlAudio(PluginShellClient& shell);
    ~ControlAudio();
    ControlAudio(ControlAudio const&) = delete;
    ControlAudio& operator=(ControlAudio const&) = delete;

    // The shell callback: keeps the room model and the shell's block size,
    // adds the global room and configures it.
    void coreUpdated(PluginShellClient::Data&& data, RoomSettings const& room);
    // Rebuilds renderer, transformation, buffers and analysis when the
    // channel counts, the rate or the shell's block size changed.
    Prepared prepare(Preparation const& preparation, FocusSettings const& focus);
    // One host block, in place.
    void process(float* const* channels, int numChannels, int numSamples, BlockSettings const& settings);

    // The listener orientation the next blocks apply (inverted).
    void setListenerQuat(ZvQuat orientation) { listenerQuat.store(orientation); }
    ZvQuat getListenerQuat() const { return listenerQuat.load(); }

    // For tests, the editor and the state restore, without taking the lock
    // word (a block meeting it would pass undecoded): frames the block
    // objects were built for (0 before), the shell's block size, channels
    // of the prepared format.
    int getCapacity() const { return capacity.load(std::memory_order_relaxed); }
    int getShellBlockSize() const { return blockSize.load(std::memory_order_relaxed); }
    int getNumAmbiChannels() const { return numAmbiChannels.load(std::memory_order_relaxed); }
    bool canDecodeThirdOrder() const { return decodeThirdOrder.load(std::memory_order_relaxed); }

private:
    void updateRoom(RoomSettings const& room);
    void updateRotation();
    void updateFocus(FocusSettings const& focus);
    void publishDirections();
    void publishLoudness(int numSamples);
    void chooseDecodeOrder(int rendererOrder);

    PluginShellClient& shell;
    ProcessUpdateLock processUpdateLock;
    // Written by reconfiguration, read by the audio thread before it takes
    // the word (and checked again under it).
    std::atomic<int> capacity { 0 };
    // Written under the lock word, read by anyone.
    std::atomic<int> blockSize { 0 };
    std::atomic<int> numAmbiChannels { 0 };
    std::atomic<bool> decodeThirdOrder { false };

    // Under the lock word.
    std::shared_ptr<Physics> physics;
    double sampleRate = 0.0;
    int lastNumInputs = 0;
    int lastNumOutputs = 0;
    bool decodeSecondOrder = false;
    int builtFrames = 0;
    std::unique_ptr<AmbiBinauralRenderer> binauralRenderer;
    std::unique_ptr<AmbiTransformation> transformation;
    std::unique_ptr<AudioBufferList> ambiBuffer;
    std::unique_ptr<AudioBufferList> binauralBuffer;
    std::unique_ptr<AmbiAnalysis> analysis;
    int numVertices = 0;
    std::vector<float> rmsValues;
    int publishedDirections = 0;

    // Written by any thread; the audio thread tries a few reads and keeps
    // the orientation it had when every try overlapped a write.
    SeqLocked<ZvQuat> listenerQuat;
    ZvQuat appliedQuat;
};

// The decode order a layout allows: third order from 16 inputs, second from 9.
ControlAudio::Order orderForInputs(int totalInputs);

} // namespace Audio
} // namespace ZEV
