// Draws Mixlume's editor, metering three seconds of a tone with a quieter
// stem, and writes it as a PNG:
//   mixlume_editor_picture <output.png>
// Exits non-zero when the picture cannot be written.
#include "mix-loudness/PluginEditor.h"
#include "mix-loudness/PluginProcessor.h"
#include "plugin_mixlume/MixlumeRig.h"
#include "plugin_widgets/gui_test_support.h"
#include "plugin_widgets/virtual_display.h"

#include <iostream>
#include <memory>

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;

// Three seconds of a 1 kHz tone in W, with a stem 12 dB below it.
void meterTone(MixlumeTest::MixLoudness& processor)
{
    MixlumeTest::StemWriter stem;
    processor.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(16, kBlock);
    juce::MidiBuffer midi;
    for (long start = 0; start < 3L * kRate; start += kBlock) {
        (void)stem.write(MixlumeTest::sine(0.02, kBlock, kRate, start));
        MixlumeTest::fillW(buffer, MixlumeTest::sine(0.08, kBlock, kRate, start));
        processor.processBlock(buffer, midi);
    }
}

int writePicture(const juce::File& file)
{
    MixlumeTest::MixLoudness processor;
    meterTone(processor);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    editor->setTopLeftPosition(40, 40);
    editor->addToDesktop(0);
    editor->setVisible(true);
    gui_test::pump(600); // several polls and animation steps

    auto const image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    editor.reset();
    if (!file.getParentDirectory().createDirectory())
        return 1;
    (void)file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream(image, out))
        return 1;
    out.flush();
    return out.getStatus().wasOk() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: mixlume_editor_picture <output.png>\n";
        return 2;
    }
    gui_test::VirtualDisplayAtoms atoms;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = writePicture(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    }
    if (result != 0)
        std::cerr << "could not write " << argv[1] << "\n";
    return result;
}
