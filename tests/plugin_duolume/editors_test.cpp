// Duolume's editor and the placeholder's message editor: their layout,
// text and colours, and a PNG of each under build/gallery to look at.
#include "DuolumeRig.h"
#include "plugin_widgets/gui_test_support.h"

#include "stereo-loudness/PluginEditor.h"
#include "stereo-loudness/StereoLoudnessText.h"

#include "framework/base/Colours.h"
#include "framework/companion/Noop.h"
#include "framework/widgets/PluginLogos.h"

namespace {

using namespace DuolumeTest;

TEST(DuolumeEditor, LogoCardTextAndFooter)
{
    auto duolume = makeDuolume();
    ASSERT_NE(duolume, nullptr);
    // Declared after the processor and so destroyed before it, as an editor must not outlive its
    // processor.
    std::unique_ptr<juce::AudioProcessorEditor> base(duolume->createEditor());
    auto* editor = dynamic_cast<ZEV::UI::StereoLoudnessEditor*>(base.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 410);
    EXPECT_EQ(editor->getHeight(), 200);
    EXPECT_EQ(editor->getLogo().getBounds(), juce::Rectangle<int>(15, 20, 380, 20));
    EXPECT_EQ(editor->getCard().getBounds(), juce::Rectangle<int>(15, 50, 380, 110));
    // Relative to the card, not the editor: (20, 30) in a card at (15, 50) is (35, 80) in the
    // editor. With its height of 80 the label ends at the card's lower edge, 110.
    EXPECT_EQ(editor->getTextLabel().getPosition(), juce::Point<int>(20, 30));
    EXPECT_EQ(editor->getTextLabel().getHeight(), 80);
    EXPECT_EQ(editor->getTextLabel().getParentComponent(), &editor->getCard());
    EXPECT_EQ(editor->getTextLabel().getText(), ZEV::kStereoLoudnessText);
    EXPECT_EQ(editor->getTextLabel().findColour(juce::Label::textColourId), ZEV::Colours::SonaviColour);
    // -1 means that no parameter lies under the component, which holds for the background and the
    // label alike.
    EXPECT_EQ(editor->getControlParameterIndex(*editor), -1);
    EXPECT_EQ(editor->getControlParameterIndex(const_cast<juce::Label&>(editor->getTextLabel())), -1);

    editor->setTopLeftPosition(40, 40);
    editor->addToDesktop(0);
    editor->setVisible(true);
    gui_test::pump(200);
    EXPECT_TRUE(writePng(*editor, "duolume_editor.png"));
}

TEST(DuolumeEditor, TextIsVerbatimWithItsTrailingSpaces)
{
    // The first three lines end in a space before the line break and the last doesn't; an editor
    // that trims such spaces would break the match.
    const juce::String expected = juce::String("This plugin is intentionally blank and should be placed on the ") + "\n"
        + "master stereo headlocked track. Loudness information from this " + "\n"
        + "track will be passed to the 'Mix Loudness' plugin. " + "\n" + "Please see the user guide for more details.";
    EXPECT_EQ(ZEV::kStereoLoudnessText, expected);
}

template <typename Logo>
void checkPlaceholderEditor(const juce::String& pictureName)
{
    // Made directly, not through the factory, so no other Duolume has to be alive. Both logo types
    // get the same name and version, as only the logo differs here.
    ZEV::Audio::Noop<Logo> placeholder(StereoLoudness::getMaxChannelCountBusProperties(), { "Duolume", "3.3.3" });
    std::unique_ptr<juce::AudioProcessorEditor> base(placeholder.createEditor());
    auto* editor = dynamic_cast<typename ZEV::Audio::Noop<Logo>::NoopEditor*>(base.get());
    ASSERT_NE(editor, nullptr);
    // The layout follows from this size: the message fills the height from 48 to 200, and the logo
    // ends at 385, 15 short of the right edge.
    editor->setSize(400, 200);
    EXPECT_EQ(editor->getLogo().getBounds(), juce::Rectangle<int>(140, 10, 245, 48));
    EXPECT_EQ(editor->getMessageLabel().getBounds(), juce::Rectangle<int>(0, 48, 400, 152));
    EXPECT_EQ(editor->getMessageLabel().getText(),
              "There must be only one plugin of this type in the session.\nPlease remove this instance");
    EXPECT_EQ(editor->getMessageLabel().getJustificationType(), juce::Justification::centred);
    editor->setTopLeftPosition(40, 40);
    editor->addToDesktop(0);
    editor->setVisible(true);
    gui_test::pump(200);
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    // The point (2, 2) lies left of the logo and above the message, so only the background can
    // colour it. Alpha is set to full on the pixel so that just the colour counts.
    EXPECT_EQ(image.getPixelAt(2, 2).withAlpha(1.0f), ZEV::Colours::Background);
    EXPECT_TRUE(writePng(*editor, pictureName));
}

TEST(PlaceholderEditor, LogoAboveTheCentredMessage)
{
    checkPlaceholderEditor<ZEV::StereoLoudnessLogo>("placeholder_duolume_editor.png");
    checkPlaceholderEditor<ZEV::ControlLogo>("placeholder_helmix_editor.png");
}

} // namespace
