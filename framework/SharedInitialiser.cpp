#include "SharedInitialiser.h"

#include "CrashDialog.h"
#include "CrashHandler.h"
#include "LookAndFeel.h"

namespace ZEV {

SharedInitialiser::SharedInitialiser()
{
    LookAndFeel::installAsDefault();
    // Without a usable crash-log folder there is no log and no dialog.
    if (installCrashHandler() && crashLogExists())
        new CrashDialog(); // deletes itself
}

} // namespace ZEV
