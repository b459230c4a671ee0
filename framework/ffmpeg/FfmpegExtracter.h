#pragma once
#include <juce_core/juce_core.h>

#include <functional>

namespace ZEV {

// Installs a downloaded FFmpeg archive as "<destination>/ffmpeg-3.2". The
// archive must hold exactly one top-level folder and no symbolic links, and
// no entry may leave that folder. It is unpacked into the work folder (a
// fresh folder next to the installation, which the caller deletes
// afterwards), its "bin/ffmpeg" must be a regular file and becomes the only
// file made executable, and only then the folder replaces any previous
// "ffmpeg-3.2". Nothing else in the destination is touched.
class FfmpegExtracter {
public:
    FfmpegExtracter(juce::ZipFile& zip, juce::File destination, juce::File workFolder);

    // shouldStop is asked between entries: true ends with "User Cancelled".
    [[nodiscard]] juce::Result process(std::function<bool()> const& shouldStop);

    // The name of the archive's one top-level folder, or a failure.
    [[nodiscard]] static juce::Result checkEntries(juce::ZipFile const& zip, juce::String& topFolder);

private:
    [[nodiscard]] juce::Result replaceInstallation(juce::File const& unpacked);

    juce::ZipFile& zip;
    juce::File destination;
    juce::File workFolder;
};

} // namespace ZEV
