#pragma once
#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace ZEV {

// Where the FFmpeg archive comes from and the SHA-256 it must have.
struct FfmpegSource {
    juce::String url;
    juce::String sha256;
};

// The build's settings (kDldURL, kFfmpegSha256).
FfmpegSource buildFfmpegSource();

// "<folder>/ffmpeg-3.2/bin/ffmpeg".
juce::File ffmpegExecutableIn(std::string const& applicationSupportFolder);

// Downloads, checks and installs FFmpeg into an application-support folder;
// no GUI, runs on any thread. Refused before any request unless the folder
// is absolute, the address is https (http only to loopback) and a SHA-256
// is set. The archive is written into a fresh folder next to the
// installation and checked against the hash before it is opened; that
// folder is deleted whatever the outcome.
class FfmpegInstaller {
public:
    FfmpegInstaller(std::string applicationSupportFolder, FfmpegSource source);

    // Whether install would send a request at all.
    [[nodiscard]] juce::Result check() const;
    // shouldStop is asked between reads and entries ("User Cancelled");
    // progress gets 0 to 1, or -1 while the length is unknown and while unpacking.
    [[nodiscard]] juce::Result install(std::function<bool()> const& shouldStop,
                                       std::function<void(double)> const& progress);

    static bool isAcceptedUrl(juce::String const& url);
    static bool isSha256Text(juce::String const& text);

private:
    [[nodiscard]] juce::Result download(juce::File const& archive, std::function<bool()> const& shouldStop,
                                        std::function<void(double)> const& progress) const;

    std::string folder;
    FfmpegSource source;
};

} // namespace ZEV
