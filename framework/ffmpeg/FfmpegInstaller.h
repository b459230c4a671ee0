#pragma once
#include "framework/ffmpeg/FfmpegSettings.h"
#include "framework/transfer/TransferAddress.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace ZEV {

// Where the FFmpeg archive comes from, the SHA-256 it must have, and the
// bounds of its download.
struct FfmpegSource {
    juce::String url;
    juce::String sha256;
    AddressRule rule = AddressRule::httpsOnly;
    juce::int64 maxArchiveBytes = kMaxArchiveBytes;
    int deadlineMs = kDownloadDeadlineMs;
    int stallMs = kDownloadStallMs;
};

// The build's settings (kDldURL, kFfmpegSha256).
FfmpegSource buildFfmpegSource();

// "<folder>/ffmpeg-3.2/bin/ffmpeg".
juce::File ffmpegExecutableIn(std::string const& applicationSupportFolder);

// Downloads, checks and installs FFmpeg into an application-support folder;
// no GUI, runs on any thread. Refused before any request unless the folder
// is absolute, the address is accepted under the source's rule and a
// SHA-256 is set. The archive is written into a fresh folder next to the
// installation and checked against the hash before it is opened; that
// folder is deleted whatever the outcome.
class FfmpegInstaller {
public:
    FfmpegInstaller(std::string applicationSupportFolder, FfmpegSource source);

    // Whether install would send a request at all.
    [[nodiscard]] juce::Result check() const;
    // shouldStop is asked between entries and, while downloading, every few
    // milliseconds from a thread of the installer's own ("User Cancelled");
    // progress gets 0 to 1, or -1 while the length is unknown and while unpacking.
    // A download larger than the source's maximum, or slower than its
    // deadline or stall time, fails and leaves nothing behind.
    [[nodiscard]] juce::Result install(std::function<bool()> const& shouldStop,
                                       std::function<void(double)> const& progress);

    static bool isSha256Text(juce::String const& text);

private:
    [[nodiscard]] juce::Result download(juce::File const& archive, std::function<bool()> const& shouldStop,
                                        std::function<void(double)> const& progress) const;

    std::string folder;
    FfmpegSource source;
};

} // namespace ZEV
