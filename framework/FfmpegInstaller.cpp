/*
 * Fetches a zip archive, verifies it and hands it to FfmpegExtracter. install runs check first,
 * then works in a temporary folder inside the destination: download fills archive.zip, its SHA-256
 * is compared, and only then is the zip opened. Each step returns a juce::Result, and the first
 * failure ends the installation. Both callbacks are called without a test, so they must not be
 * empty.
 */
#include "FfmpegInstaller.h"

#include "FfmpegExtracter.h"
#include "FfmpegSettings.h"

#include <juce_cryptography/juce_cryptography.h>

namespace ZEV {

FfmpegSource buildFfmpegSource() { return { kDldURL, kFfmpegSha256 }; }

// Only builds the path; whether the file exists is for the caller to test.
juce::File ffmpegExecutableIn(std::string const& applicationSupportFolder)
{
    return juce::File(applicationSupportFolder).getChildFile(kFfmpegFolderName).getChildFile("bin").getChildFile(
        kFfmpegFileName);
}

FfmpegInstaller::FfmpegInstaller(std::string applicationSupportFolder, FfmpegSource s)
    : folder(std::move(applicationSupportFolder)), source(std::move(s))
{
}

bool FfmpegInstaller::isAcceptedUrl(juce::String const& text)
{
    juce::URL const url(text);
    if (text.isEmpty() || !url.isWellFormed())
        return false;
    juce::String const scheme = url.getScheme();
    juce::String const host = url.getDomain();
    if (scheme == "https")
        return host.isNotEmpty();
    return scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]");
}

// 32 bytes written as hex digits of either case. An empty hash fails, so install cannot run
// without one to compare.
bool FfmpegInstaller::isSha256Text(juce::String const& text)
{
    return text.length() == 64 && text.containsOnly("0123456789abcdefABCDEF");
}

juce::Result FfmpegInstaller::check() const
{
    // HOME unset, empty or relative: no folder to install into.
    if (folder.empty() || !juce::File::isAbsolutePath(juce::String(folder)))
        return juce::Result::fail(kErrorNoHomeFolder);
    if (!isAcceptedUrl(source.url) || !isSha256Text(source.sha256))
        return juce::Result::fail(kErrorNotConfigured);
    return juce::Result::ok();
}

juce::Result FfmpegInstaller::install(std::function<bool()> const& shouldStop,
                                      std::function<void(double)> const& progress)
{
    if (auto const checked = check(); checked.failed())
        return checked;
    juce::File const destination(folder);
    if (destination.createDirectory().failed())
        return juce::Result::fail(kErrorDownloadFailed);
    // If the name is taken, a number is appended, so a folder left by another run is neither
    // reused nor deleted.
    juce::File const work = destination.getNonexistentChildFile(".ffmpeg-download", "", false);
    if (work.createDirectory().failed())
        return juce::Result::fail(kErrorDownloadFailed);
    // Deletes the work folder on every return path. It is declared before the zip, so the zip is
    // destroyed first and no longer holds the archive when the folder goes.
    struct Cleanup {
        juce::File folder;
        ~Cleanup() { (void)folder.deleteRecursively(false); }
    } const cleanup { work };

    juce::File const archive = work.getChildFile("archive.zip");
    if (auto const fetched = download(archive, shouldStop, progress); fetched.failed())
        return fetched;
    progress(-1.0);
    // toHexString gives lower-case digits while the configured hash may use upper case. download
    // has returned by now, so its output stream is closed and the file complete.
    if (juce::SHA256(archive).toHexString() != source.sha256.toLowerCase())
        return juce::Result::fail(kErrorBadChecksum);
    juce::ZipFile zip(archive);
    return FfmpegExtracter(zip, destination, work).process(shouldStop);
}

juce::Result FfmpegInstaller::download(juce::File const& archive, std::function<bool()> const& shouldStop,
                                       std::function<void(double)> const& progress) const
{
    int status = 0;
    // No redirects: one could lead away from https.
    auto stream = juce::URL(source.url).createInputStream(
        juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs(20000)
            .withNumRedirectsToFollow(0)
            .withStatusCode(&status));
    // As redirects are not followed, a 302 arrives here as a status other than 200 and fails.
    if (stream == nullptr || status != 200)
        return juce::Result::fail(kErrorNoStream);
    juce::FileOutputStream out(archive, 16384);
    if (out.failedToOpen())
        return juce::Result::fail(kErrorDownloadFailed);
    juce::int64 const total = stream->getTotalLength();
    juce::int64 written = 0;
    progress(total > 0 ? 0.0 : -1.0);
    char buffer[1024];
    while (!stream->isExhausted()) {
        if (shouldStop())
            return juce::Result::fail(kErrorUserCancelled);
        int const n = stream->read(buffer, sizeof(buffer));
        if (n <= 0)
            break;
        if (!out.write(buffer, static_cast<size_t>(n)))
            return juce::Result::fail(kErrorDownloadFailed);
        written += n;
        // 512 of 2048 bytes report 0.25; without a known length the value stays -1.
        progress(total > 0 ? static_cast<double>(written) / static_cast<double>(total) : -1.0);
    }
    // Up to 16384 bytes may still be buffered, so a full disk may show only after the flush. The
    // length test catches a connection that broke early, because a failed read merely leaves the
    // loop.
    out.flush();
    if (out.getStatus().failed() || (total > 0 && written != total))
        return juce::Result::fail(kErrorDownloadFailed);
    return juce::Result::ok();
}

} // namespace ZEV
