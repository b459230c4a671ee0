#pragma once
// Formshift's audio side without JUCE: formats, engine objects, buffers and
// the block. The processor hands it the shell's data, the host's layout at
// preparation, the parameter values and the host's blocks. Kept free of JUCE
// so that its threading is checked under the sanitizers.
#include "converter/FormatTables.h"

#include "framework/companion/BlockGate.h"
#include "framework/base/ProcessUpdateLock.h"

#include "engine/core/Zv_AmbiBinauralRenderer.h"
#include "engine/core/Zv_AmbiConverter.h"
#include "engine/core/Zv_AmbiRotator.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/spatial/ZEV_CoreError.h"
#include "shell/PluginShellClient.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>

namespace ZEV {
namespace Audio {

// Converts the host's input format to a working ambisonic format, rotates
// the field and delivers the output type.
//
// Threads: update() on the shell's callback thread, prepare() on the host's
// preparing thread, process() on the audio thread (never waits, never
// allocates), the format setters on any thread (the page's on the UI client
// thread). Reconfiguration (update, prepare, applyParameters) and audio
// exclude each other through the lock word, which also keeps another
// instance's preparation (update() on its thread) out of this one's
// prepare(). The formats are atomics read once per block.
class FormatConversion {
public:
    // The main input bus as AAX hosts set it up.
    enum class AaxInput { SecondOrder, ThirdOrder, SevenOne, Other };

    // What preparation knows of the host's layout.
    struct Layout {
        int totalInputs = 0;
        int totalOutputs = 0;
        bool aax = false;
        AaxInput aaxInput = AaxInput::Other;
        bool aaxOutputSecondOrder = false;
    };

    // The formats a layout selects: input, output type, source format S and
    // the working format W of the layout.
    struct Choice {
        int input = 0;
        int output = 0;
        AmbisonicsFormat source = AmbisonicsFormat::None;
        AmbisonicsFormat working = AmbisonicsFormat::None;
    };

    // The host parameters in parameter units, read once per block.
    struct Controls {
        double yawDegrees = 0.0;
        double pitchDegrees = 0.0;
        double rollDegrees = 0.0;
        double gainDb = 0.0;
    };

    // What a preparation did; the processor announces the chosen formats.
    struct Preparation {
        std::optional<Choice> chosen; // formats chosen again (a rebuild)
        CoreError error = CoreError::Success;
    };

    FormatConversion();
    ~FormatConversion();
    FormatConversion(FormatConversion const&) = delete;
    FormatConversion& operator=(FormatConversion const&) = delete;

    // The layout's formats, or nothing for a layout Formshift cannot take.
    static std::optional<Choice> chooseFormats(Layout const& layout);

    // The shell callback: stores rate and block size under the lock word.
    void update(PluginShellClient::Data&& data);

    // After the shell's initialise: rebuilds when the host's channel counts
    // changed (choosing the formats again), else rebuilds only the renderer
    // for a new rate and the size-bound objects for a new shell block size.
    Preparation prepare(Layout const& layout, Controls const& controls);

    // One host block of numChannels channels: the first totalInputs hold the
    // input, the first totalOutputs receive the output. A block that cannot
    // be processed is left as it came.
    void process(float* const* channels, int numChannels, int numSamples, int totalInputs, int totalOutputs,
                 Controls const& controls);

    // Rotation and cross-order gain into the engine objects now, under the
    // lock word (waits for a running block).
    void applyParameters(Controls const& controls);

    int getInputFormat() const { return inputFormat.load(); }
    int getOutputType() const { return outputType.load(); }
    void setInputFormat(int input) { inputFormat.exchange(input); }
    void setOutputType(int output) { outputType.exchange(output); }
    // Rotation about the vertical axis only.
    void setYawOnly(bool on) { yawOnly.store(on); }
    bool isYawOnly() const { return yawOnly.load(); }

    // For tests and the editor: the working format and frame capacity the
    // buffers were last built for (None and 0 before), the rate of the
    // binaural renderer, and whether the last block applied the cross-order
    // gain.
    AmbisonicsFormat getBuiltWorkingFormat() const { return builtFormat.load(); }
    int getBuiltFrameCapacity() const { return builtFrames.load(); }
    int getRendererSampleRate() const { return rendererRate.load(); }
    bool isCrossOrderGainApplied() const { return applyCrossOrderGain.load(); }

private:
    // The converters a block selects from: input (S of 1, 5, 7) to W (4, 5,
    // 7), and W (5, 7) to the eight-channel format.
    static constexpr int kNumSources = 3;
    static constexpr int kNumWorking = 3;
    using InputConverters = std::array<std::array<std::unique_ptr<AmbiConverter>, kNumWorking>, kNumSources>;
    using EightChannelConverters = std::array<std::unique_ptr<AmbiConverter>, 2>;

    // Rotation into the rotator, cross-order gain into the selected input
    // converter; under the lock word.
    void updateParameters(Controls const& controls);
    CoreError rebuildAll(AmbisonicsFormat capacity);
    CoreError rebuildSizeBound();
    CoreError rebuildRenderer();
    CoreError rebuildBuffers(AmbisonicsFormat capacity);
    AmbiConverter* inputConverter(AmbisonicsFormat source, AmbisonicsFormat working) const;
    AmbiConverter* eightChannelConverter(AmbisonicsFormat working) const;
    // Rotates the converted block and writes the output type into the host's channels.
    void render(int out, AmbisonicsFormat working, float* const* channels, int numChannels, int numSamples);

    ProcessUpdateLock processUpdateLock;
    BlockGate blockGate;

    std::atomic<int> inputFormat { static_cast<int>(InputFormat::AmbiX2nd) };
    std::atomic<int> outputType { static_cast<int>(OutputType::Binaural) };
    std::atomic<bool> yawOnly { false };
    std::atomic<bool> applyCrossOrderGain { false };
    bool aaxFormatsTaken = false;

    // From the shell, under the lock word.
    int blockSize = 0;
    int sampleRate = 0;
    int lastInputs = 0;
    int lastOutputs = 0;

    // Built at preparation for the largest working format the layout allows.
    // complete: every object and buffer of the last preparation exists.
    bool complete = false;
    std::atomic<AmbisonicsFormat> builtFormat { AmbisonicsFormat::None };
    std::atomic<int> builtFrames { 0 };
    std::atomic<int> rendererRate { 0 };
    AmbiConverter* selectedConverter = nullptr;
    std::unique_ptr<AmbiBinauralRenderer> renderer;
    InputConverters inputConverters;
    std::unique_ptr<AmbiRotator> rotator;
    EightChannelConverters eightChannelConverters;
    std::unique_ptr<AudioBufferList> converted;
    std::unique_ptr<AudioBufferList> rotated;
    std::unique_ptr<AudioBufferList> output;
};

} // namespace Audio
} // namespace ZEV
