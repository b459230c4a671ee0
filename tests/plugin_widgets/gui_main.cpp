// The widget tests run on JUCE's message thread (this one), with the
// suite's look-and-feel installed as the default, as an editor would.
#include "gui_test_support.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;
    ZEV::LookAndFeel::installAsDefault();
    return RUN_ALL_TESTS();
}
