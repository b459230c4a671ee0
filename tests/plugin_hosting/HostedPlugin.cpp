/*
 * Loads the build's plug-in bundles into a JUCE host inside the test process and verifies that the
 * binaries mapped are the build's own. A global test environment must run first: it hides
 * installed copies, links the LV2 bundles into a scratch HOME and only then starts JUCE. Host goes
 * from a bundle to its description and on to an instance, recording a test failure and returning
 * null at the step that fails. The remaining helpers translate between hosted parameters and the
 * plug-in's own indices, and alternate audio blocks with message dispatch on the calling thread.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <link.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace HostingTest {

namespace {

// One JUCE message thread for the whole test program: this process's main
// thread, as in a host. Each bundle runs its own JUCE copy beside it.
//
// HOME is a scratch folder whose ~/.lv2 links the build's LV2 bundles, the
// first folder JUCE's LV2 host searches; the plug-ins' user folders land
// there too. The host also loads every bundle of /usr/lib/lv2 and
// /usr/local/lib/lv2 into the same lilv world, and with two bundles of one
// URI lilv takes the plug-in's library from either, as its index happens to
// order them. So when one of our bundles is installed there (command (1)
// installs them), this process hides those folders behind empty ones in a
// mount namespace of its own.
void hideInstalledCopies()
{
    // The namespace is made once, at the first folder that needs hiding. unshare needs a privilege
    // for this, so a machine with nothing installed never asks for it.
    bool privateMounts = false;
    for (const char* folder : { "/usr/local/lib/lv2", "/usr/lib/lv2", "/usr/local/lib64/lv2", "/usr/lib64/lv2" }) {
        bool installed = false;
        // Bundles are matched by folder name alone. One match is enough, because the whole system
        // folder gets covered.
        for (const Bundle* plugin : allBundles())
            for (const auto& bundle : std::filesystem::directory_iterator(plugin->lv2Folder))
                installed = installed || std::filesystem::exists(std::filesystem::path(folder) / bundle.path().filename());
        if (!installed)
            continue;
        if (!privateMounts) {
            ASSERT_EQ(::unshare(CLONE_NEWNS), 0)
                << "an installed copy in " << folder << " would stand in for the build's bundles, and this process"
                << " may not hide it: " << std::strerror(errno);
            // A new namespace can still share mount events with the one it was copied from. Making
            // everything private, from the root down, keeps the mounts below from spreading to the
            // rest of the machine, so it must come before the first of them.
            ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
            privateMounts = true;
        }
        // An empty file system laid over the folder. Nothing on disk is changed, and the mount
        // goes away with the namespace when its last process ends.
        ASSERT_EQ(::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, "size=64k"), 0)
            << folder << ": " << std::strerror(errno);
    }
}

class JuceEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // Comes before JUCE starts, since unshare moves only the calling thread; threads created
        // later inherit the new namespace.
        hideInstalledCopies();
        // An ASSERT in a helper returns from that helper only, so its failure has to be looked for
        // here.
        if (testing::Test::HasFatalFailure())
            return;
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zev_hosting_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        std::filesystem::create_directory(home / ".lv2");
        for (const Bundle* plugin : allBundles())
            for (const auto& bundle : std::filesystem::directory_iterator(plugin->lv2Folder))
                std::filesystem::create_directory_symlink(bundle.path(), home / ".lv2" / bundle.path().filename());
        // Set before JUCE starts, so that the plug-ins and the LV2 host find the scratch folder
        // whenever they look up the user's home.
        ASSERT_EQ(::setenv("HOME", home.c_str(), 1), 0);
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        // JUCE shuts down while HOME still exists; the folder is removed only afterwards.
        juce.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored); // links only, never what they point to
    }

private:
    std::filesystem::path home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

// Registered during static initialization, before main runs the tests. GoogleTest takes ownership
// of the environment and deletes it.
[[maybe_unused]] const auto* const juceEnvironment = testing::AddGlobalTestEnvironment(new JuceEnvironment);

} // namespace

const char* formatName(Format format) { return format == Format::Vst3 ? "VST3" : "LV2"; }

// The paths and the URI come from build definitions. The static local is built on first use and
// keeps its address until the program ends, so the pointers in allBundles() stay valid.
const Bundle& pannora()
{
    static const Bundle bundle { "Pannora", ZEV_PANNORA_VST3, ZEV_PANNORA_LV2_FOLDER, ZEV_PANNORA_LV2_URI };
    return bundle;
}

const Bundle& duolume()
{
    static const Bundle bundle { "Duolume", ZEV_DUOLUME_VST3, ZEV_DUOLUME_LV2_FOLDER, ZEV_DUOLUME_LV2_URI };
    return bundle;
}

const Bundle& helmix()
{
    static const Bundle bundle { "Helmix", ZEV_HELMIX_VST3, ZEV_HELMIX_LV2_FOLDER, ZEV_HELMIX_LV2_URI };
    return bundle;
}

const Bundle& formshift()
{
    static const Bundle bundle { "Formshift", ZEV_FORMSHIFT_VST3, ZEV_FORMSHIFT_LV2_FOLDER, ZEV_FORMSHIFT_LV2_URI };
    return bundle;
}

std::vector<const Bundle*> allBundles() { return { &pannora(), &duolume(), &helmix(), &formshift() }; }

juce::File vst3Bundle() { return juce::File(pannora().vst3); }

juce::File lv2Folder() { return juce::File(pannora().lv2Folder); }

Host::Host()
{
    auto vst3Format = std::make_unique<juce::VST3PluginFormat>();
    auto lv2Format = std::make_unique<juce::LV2PluginFormat>();
    // These plain pointers stay usable after release() because the format manager owns the formats
    // from then on; they must not be used once it is gone.
    vst3 = vst3Format.get();
    lv2 = lv2Format.get();
    formats.addFormat(vst3Format.release());
    formats.addFormat(lv2Format.release());
}

// The format's plug-in binary mapped into this process is the build's.
static bool loadedFromBuild(const Bundle& bundle, Format format)
{
    // Both sides are resolved to real paths, as an LV2 library may have been reached through the
    // links in ~/.lv2.
    const auto folder = std::filesystem::canonical(format == Format::Vst3 ? bundle.vst3 : bundle.lv2Folder);
    // For Pannora this gives Pannora.so in the VST3 bundle and libPannora.so in the LV2 one.
    const std::string binary = (format == Format::Vst3 ? "" : "lib") + std::string(bundle.name) + ".so";
    bool found = false;
    for (const auto& object : loadedObjects()) {
        const std::filesystem::path path(object);
        if (path.filename() != binary)
            continue;
        std::error_code error;
        const auto real = std::filesystem::canonical(path, error).string();
        // One library of this name from elsewhere fails the test, even if the build's copy is
        // mapped as well.
        if (error || real.compare(0, folder.string().size(), folder.string()) != 0)
            return false;
        found = true;
    }
    // Still false when no mapped library had the name, so a plug-in that was never loaded doesn't
    // pass.
    return found;
}

juce::OwnedArray<juce::PluginDescription> Host::scanVst3(const Bundle& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    vst3->findAllTypesForFile(found, juce::File(bundle.vst3).getFullPathName());
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> Host::load(Format format, double sampleRate, int blockSize)
{
    return load(pannora(), format, sampleRate, blockSize);
}

std::unique_ptr<juce::AudioPluginInstance> Host::load(const Bundle& bundle, Format format, double sampleRate,
                                                      int blockSize)
{
    // describe() has already recorded why it failed, so null is simply passed on.
    const auto description = describe(bundle, format);
    if (description == nullptr)
        return nullptr;
    auto instance = create(*description, sampleRate, blockSize);
    if (instance != nullptr) {
        // Needs the instance alive, since only then is its library sure to be mapped. A wrong copy
        // fails the test, but the instance is still returned.
        EXPECT_TRUE(loadedFromBuild(bundle, format)) << bundle.name << " " << formatName(format) << ": another copy of the bundle was loaded";
    }
    return instance;
}

std::unique_ptr<juce::PluginDescription> Host::describe(const Bundle& bundle, Format format)
{
    juce::OwnedArray<juce::PluginDescription> found;
    if (format == Format::Vst3) {
        found = scanVst3(bundle);
    } else {
        // JUCE's LV2 host ignores LV2_PATH: the build's folder is searched
        // explicitly.
        const auto uris = lv2->searchPathsForPlugins(juce::FileSearchPath(juce::File(bundle.lv2Folder).getFullPathName()),
                                                     true, false);
        EXPECT_TRUE(uris.contains(bundle.lv2Uri)) << uris.joinIntoString(" ");
        // LV2 plug-ins are identified by URI where VST3 takes a file path.
        lv2->findAllTypesForFile(found, bundle.lv2Uri);
    }
    EXPECT_EQ(found.size(), 1) << bundle.name << " " << formatName(format);
    // EXPECT_EQ records the failure but doesn't return, so this guards the access to found[0].
    if (found.size() != 1)
        return nullptr;
    // Copied because the array deletes its descriptions when the function returns.
    return std::make_unique<juce::PluginDescription>(*found[0]);
}

std::unique_ptr<juce::AudioPluginInstance> Host::create(const juce::PluginDescription& description, double sampleRate,
                                                        int blockSize)
{
    juce::String error;
    auto instance = formats.createPluginInstance(description, sampleRate, blockSize, error);
    EXPECT_NE(instance, nullptr) << description.name << " " << description.pluginFormatName << ": " << error;
    return instance;
}

// Lists the parameters in host order without the bypass, which would otherwise shift every VST3
// position after it. With no bypass parameter the pointer is null and nothing is left out.
std::vector<juce::AudioProcessorParameter*> pluginParameters(juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;
    auto* bypass = instance.getBypassParameter();
    for (auto* parameter : instance.getParameters())
        if (parameter != bypass)
            result.push_back(parameter);
    return result;
}

// The index comes from the position in pluginParameters() for VST3, but from the digits that end
// the parameter ID for LV2. The result is -1 when the parameter isn't listed or its ID has no such
// digits.
int pluginIndex(Format format, juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter)
{
    if (format == Format::Vst3) {
        const auto all = pluginParameters(instance);
        for (size_t position = 0; position < all.size(); ++position)
            if (all[position] == &parameter)
                return static_cast<int>(position);
        return -1;
    }
    const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(&parameter);
    if (hosted == nullptr)
        return -1;
    const juce::String id = hosted->getParameterID();
    int start = id.length();
    // Walks back over the trailing digits: for an ID such as "p12", start goes from 3 to 1 and the
    // rest reads as 12. An ID without them leaves start at the end.
    while (start > 0 && juce::CharacterFunctions::isDigit(id[start - 1]))
        --start;
    return start == id.length() ? -1 : id.substring(start).getIntValue();
}

// The reverse of pluginIndex(), found by trying each parameter in turn; null when none has the
// index.
juce::AudioProcessorParameter* parameterAt(Format format, juce::AudioPluginInstance& instance, int index)
{
    for (auto* parameter : pluginParameters(instance))
        if (pluginIndex(format, instance, *parameter) == index)
            return parameter;
    return nullptr;
}

// Has to be called on the message thread, and blocks it for the given time while queued messages
// are delivered.
void pumpMessages(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

bool renderUntil(juce::AudioPluginInstance& instance, const std::function<bool()>& done, int timeoutMs)
{
    // processBlock works in place, so the buffer needs the larger of the two counts: 16 inputs and
    // 2 outputs take 16 channels.
    const int channels = std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, kBlockSize);
    juce::MidiBuffer midi;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so one that already holds renders no block, and
    // one met during the last pass counts even after the deadline.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // The last block's output is still in the buffer and would otherwise be fed back as input.
        buffer.clear();
        instance.processBlock(buffer, midi);
        // Gives messages that the block or the plug-in posted a chance to arrive before done() is
        // asked again.
        pumpMessages(5);
    }
    return true;
}

std::vector<std::string> loadedObjects()
{
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The main program is listed with an empty name, so only named objects are kept. The
            // callback is a C function pointer and cannot capture, hence the vector comes in
            // through data.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            // Any other value would end the walk early.
            return 0;
        },
        &paths);
    return paths;
}

} // namespace HostingTest
