// The mesh tests run on JUCE's message thread (this one); the drawing test
// needs the virtual display.
#include "plugin_widgets/gui_test_support.h"
#include "plugin_widgets/virtual_display.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    gui_test::VirtualDisplayAtoms atoms;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = RUN_ALL_TESTS();
    }
    return result;
}
