// The breakout tests run on JUCE's message thread (this one), with the
// suite's look-and-feel installed as an editor would.
#include "plugin_widgets/gui_test_support.h"
#include "plugin_widgets/virtual_display.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    gui_test::VirtualDisplayAtoms atoms;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        ZEV::LookAndFeel::installAsDefault();
        result = RUN_ALL_TESTS();
    }
    return result;
}
