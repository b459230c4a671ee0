// A host of one built bundle, for the tests that need a whole process:
//
//   editor_host cycle <vst3|lv2> <bundle> <lv2 uri> <binary> <count>
//       <count> times: load the bundle, instantiate, open and close the
//       editor, destroy and unload; after each round the plug-in's binary
//       must be gone from this process. Prints "round N" after each round;
//       exit code 0 when every round did.
//   editor_host hold <vst3|lv2> <bundle> <lv2 uri>
//       opens the editor, prints "editor open" and keeps it open until
//       killed or sent SIGUSR1; then closes the editor, destroys the
//       plug-in and ends with exit code 0.
//
// JUCE is started and shut down once per round: its VST3 hosting keeps each
// module it loaded until shutdown, and only then unloads it.
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <link.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct Target {
    bool vst3 = true;
    juce::String bundle; // the .vst3 bundle, or the folder holding the .lv2 one
    juce::String uri;
};

// Whether a shared object of that file name is mapped into this process.
bool mapped(const std::string& binaryName)
{
    struct Search {
        std::string suffix;
        bool found = false;
    } search { "/" + binaryName };
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& search = *static_cast<Search*>(data);
            const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (path.size() >= search.suffix.size()
                && path.compare(path.size() - search.suffix.size(), search.suffix.size(), search.suffix) == 0)
                search.found = true;
            return 0;
        },
        &search);
    return search.found;
}

std::unique_ptr<juce::AudioPluginInstance> load(juce::AudioPluginFormatManager& formats, const Target& target)
{
    juce::OwnedArray<juce::PluginDescription> found;
    if (target.vst3) {
        formats.getFormat(0)->findAllTypesForFile(found, target.bundle);
    } else {
        auto* lv2 = formats.getFormat(1);
        lv2->searchPathsForPlugins(juce::FileSearchPath(target.bundle), true, false);
        lv2->findAllTypesForFile(found, target.uri);
    }
    if (found.size() != 1) {
        std::cerr << "found " << found.size() << " plug-ins in " << target.bundle << "\n";
        return nullptr;
    }
    juce::String error;
    auto instance = formats.createPluginInstance(*found[0], 48000.0, 512, error);
    if (instance == nullptr)
        std::cerr << "cannot instantiate " << target.bundle << ": " << error << "\n";
    return instance;
}

void pumpUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// The editor in a window of its own on the screen, as a host shows it.
std::unique_ptr<juce::Component> openEditor(juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::Component> editor(instance.createEditorIfNeeded());
    if (editor == nullptr)
        return nullptr;
    editor->setOpaque(true);
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);
    pumpUntil([&] { return editor->isShowing() && editor->getPeer() != nullptr; }, 5000);
    return editor;
}

// Both formats a host offers, the target loaded through them and prepared.
std::unique_ptr<juce::AudioPluginInstance> loadPrepared(juce::AudioPluginFormatManager& formats, const Target& target)
{
    formats.addFormat(new juce::VST3PluginFormat());
    formats.addFormat(new juce::LV2PluginFormat());
    auto instance = load(formats, target);
    if (instance != nullptr)
        instance->prepareToPlay(48000.0, 512);
    return instance;
}

bool oneRound(const Target& target)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    auto instance = loadPrepared(formats, target);
    if (instance == nullptr)
        return false;
    auto editor = openEditor(*instance);
    if (editor == nullptr) {
        std::cerr << "no editor\n";
        return false;
    }
    // The editor lives through a few rounds of the message loop, as a
    // glance at it would; nothing is waited for.
    pumpUntil([] { return false; }, 20);
    editor.reset();
    instance->releaseResources();
    instance.reset();
    return true;
}

int cycle(const Target& target, const std::string& binary, int count)
{
    for (int round = 1; round <= count; ++round) {
        if (!oneRound(target))
            return 2;
        if (mapped(binary)) {
            std::cerr << binary << " is still loaded after round " << round << "\n";
            return 3;
        }
        std::cout << "round " << round << std::endl;
    }
    return 0;
}

std::atomic<bool> closeAsked { false };

int hold(const Target& target)
{
    std::signal(SIGUSR1, [](int) { closeAsked = true; });
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    auto instance = loadPrepared(formats, target);
    if (instance == nullptr)
        return 2;
    auto editor = openEditor(*instance);
    if (editor == nullptr)
        return 2;
    std::cout << "editor open" << std::endl;
    while (!closeAsked)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    editor.reset();
    instance->releaseResources();
    instance.reset();
    return 0;
}

} // namespace

// As JUCE does in an application (and so in its own plug-in host): Xlib
// safe for the plug-ins' message threads, and X errors logged instead of
// ending the process.
static int logXError(Display*, XErrorEvent* error)
{
    std::cerr << "X error " << static_cast<int>(error->error_code) << " (request " << static_cast<int>(error->request_code) << ")\n";
    return 0;
}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "cycle" && argc == 7) || (mode == "hold" && argc == 5))) {
        std::cerr << "usage: editor_host cycle <vst3|lv2> <bundle> <lv2 uri> <binary> <count>\n"
                     "       editor_host hold <vst3|lv2> <bundle> <lv2 uri>\n";
        return 1;
    }
    XInitThreads();
    XSetErrorHandler(logXError);
    const Target target { std::strcmp(argv[2], "vst3") == 0, argv[3], argv[4] };
    return mode == "cycle" ? cycle(target, argv[5], std::atoi(argv[6])) : hold(target);
}
