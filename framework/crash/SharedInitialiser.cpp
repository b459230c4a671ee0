#include "framework/crash/SharedInitialiser.h"

#include "framework/crash/CrashDialog.h"
#include "framework/crash/CrashHandler.h"
#include "framework/widgets/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {

SharedInitialiser::SharedInitialiser()
{
    LookAndFeel::installAsDefault();
    // Without a usable crash-log folder there is no log and no dialog; a
    // process without a display (a tool asking the editor about itself)
    // shows none either.
    bool const canShow = !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
    if (installCrashHandler() && canShow && crashLogExists())
        new CrashDialog(); // deletes itself
}

EditorStartUp::EditorStartUp(const CrashReportModule& plugin) { setCrashReportModule(plugin); }

} // namespace ZEV
