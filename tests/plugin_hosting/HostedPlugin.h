#pragma once
// Loads the built bundles (Pannora's, and those of the companion plug-ins)
// the way a host does, through JUCE's VST3 and LV2 hosting, and drives them:
// blocks, parameters, message loop.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace HostingTest {

enum class Format { Vst3, Lv2 };

const char* formatName(Format format);

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

// One built plug-in: its product name, its .vst3 bundle, the folder
// holding its .lv2 bundle and its LV2 URI.
struct Bundle {
    const char* name;
    const char* vst3;
    const char* lv2Folder;
    const char* lv2Uri;
};
const Bundle& pannora();
const Bundle& duolume();
const Bundle& helmix();
const Bundle& formshift();
std::vector<const Bundle*> allBundles();

// Pannora's .vst3 bundle and the folder holding its .lv2 one.
juce::File vst3Bundle();
juce::File lv2Folder();

// One host: its format manager lives as long as the instances it made.
class Host {
public:
    Host();

    // Lists the VST3 bundle's plug-ins as a host's scan does: each listed
    // plug-in is constructed and destroyed once.
    juce::OwnedArray<juce::PluginDescription> scanVst3(const Bundle& bundle = pannora());
    // Scans (VST3) or looks up the URI (LV2), then creates an instance of
    // Pannora or of the given bundle; fails the calling test and returns
    // null when that does not work.
    std::unique_ptr<juce::AudioPluginInstance> load(Format format, double sampleRate = kSampleRate,
                                                    int blockSize = kBlockSize);
    std::unique_ptr<juce::AudioPluginInstance> load(const Bundle& bundle, Format format,
                                                    double sampleRate = kSampleRate, int blockSize = kBlockSize);
    // The bundle's one plug-in as the format lists it (a VST3 scan makes
    // and destroys it once); fails the calling test and returns null when
    // it is not listed once.
    std::unique_ptr<juce::PluginDescription> describe(const Bundle& bundle, Format format);
    // An instance of a listed plug-in, without another scan.
    std::unique_ptr<juce::AudioPluginInstance> create(const juce::PluginDescription& description,
                                                      double sampleRate = kSampleRate, int blockSize = kBlockSize);

private:
    juce::AudioPluginFormatManager formats;
    juce::VST3PluginFormat* vst3 = nullptr;
    juce::LV2PluginFormat* lv2 = nullptr;
};

// The parameters a host offers for the plug-in's own ones, without the
// bypass parameter the wrapper adds (VST3 "Bypass", LV2 the enabled port).
std::vector<juce::AudioProcessorParameter*> pluginParameters(juce::AudioPluginInstance& instance);
// The parameter's index in the plug-in's own order: its position for VST3,
// the number that ends its identifier for LV2 (-1 when it has none).
int pluginIndex(Format format, juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter);
// The parameter with that plug-in index, or null.
juce::AudioProcessorParameter* parameterAt(Format format, juce::AudioPluginInstance& instance, int index);

// Runs the message loop of this process for a while.
void pumpMessages(int milliseconds);
// Renders silent blocks and runs the message loop until done() or the time
// is up; true when done() became true.
bool renderUntil(juce::AudioPluginInstance& instance, const std::function<bool()>& done, int timeoutMs = 5000);

// Paths of the shared objects loaded into this process.
std::vector<std::string> loadedObjects();

} // namespace HostingTest
