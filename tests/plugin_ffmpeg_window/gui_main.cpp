// The installer's windows run on JUCE's message thread (this one), with the
// suite's look-and-feel installed as the default.
#include "plugin_widgets/gui_test_support.h"
#include "plugin_widgets/virtual_display.h"

#include <csignal>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::signal(SIGPIPE, SIG_IGN); // the test server writes to peers that may have gone
    gui_test::VirtualDisplayAtoms atoms;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        ZEV::LookAndFeel::installAsDefault();
        result = RUN_ALL_TESTS();
    }
    return result;
}
