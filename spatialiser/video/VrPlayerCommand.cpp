/*
 * Builds the VR player's paths and argument list by joining strings, without looking at the disk,
 * and tests separately whether a path can be run. The stereo mode passed on the command line is
 * derived from the video format number.
 */
#include "spatialiser/video/VrPlayerCommand.h"

#include <sys/stat.h>
#include <unistd.h>

namespace ZEV {

namespace {
const char* const kPlayerFolder = "/Orvane Ambiora/Video Player";
}

juce::String vrPlayerExecutable(const juce::String& root)
{
    return root + kPlayerFolder + "/Client/Lumisphere.app/Contents/MacOS/Lumisphere";
}

juce::String vrPlayerMarker(const juce::String& root) { return root + kPlayerFolder + "/Video Player.app"; }

juce::String vrStereoMode(int videoFormat)
{
    switch (videoFormat) {
    case 1: return "over_under";
    case 2: return "side_by_side";
    default: return "mono";
    }
}

juce::StringArray vrPlayerCommandLine(const juce::String& executable, int videoFormat)
{
    return { executable,          "-vr_enabled",       "true", "-transport",
             "slave",             "-screen-fullscreen", "0",    "-stereo_mode",
             vrStereoMode(videoFormat), "-media-client-only" };
}

bool isExecutableRegularFile(const juce::String& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a program passes. S_ISREG is needed because X_OK
    // also succeeds on a searchable folder.
    return stat(path.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode) && access(path.toRawUTF8(), X_OK) == 0;
}

} // namespace ZEV
