/*
 * Downloads the archive over a watched stream, compares its SHA-256 and passes it to
 * FfmpegExtracter. install runs the steps strictly in that order, each one returning its failure
 * at once, and keeps temporary files in a work folder inside the destination. Both download and
 * the extracter ask the same shouldStop, so a cancel takes effect in either phase.
 */
#include "framework/ffmpeg/FfmpegInstaller.h"

#include "framework/ffmpeg/FfmpegExtracter.h"
#include "framework/ffmpeg/FfmpegSettings.h"
#include "framework/transfer/TransferWatch.h"

#include <juce_cryptography/juce_cryptography.h>

namespace ZEV {

FfmpegSource buildFfmpegSource() { return { kDldURL, kFfmpegSha256 }; }

juce::File ffmpegExecutableIn(std::string const& applicationSupportFolder)
{
    return juce::File(applicationSupportFolder).getChildFile(kFfmpegFolderName).getChildFile("bin").getChildFile(
        kFfmpegFileName);
}

FfmpegInstaller::FfmpegInstaller(std::string applicationSupportFolder, FfmpegSource s)
    : folder(std::move(applicationSupportFolder)), source(std::move(s))
{
}

// 32 bytes written as 64 hex digits, in upper or lower case; install lowers the case before
// comparing.
bool FfmpegInstaller::isSha256Text(juce::String const& text)
{
    return text.length() == 64 && text.containsOnly("0123456789abcdefABCDEF");
}

juce::Result FfmpegInstaller::check() const
{
    // HOME unset, empty or relative: no folder to install into.
    if (folder.empty() || !juce::File::isAbsolutePath(juce::String(folder)))
        return juce::Result::fail(kErrorNoHomeFolder);
    if (!isAcceptedTransferAddress(source.url, source.rule) || !isSha256Text(source.sha256))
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
    // Inside the destination, so that the extracter can move the unpacked folder into place by a
    // rename.
    juce::File const work = destination.getNonexistentChildFile(".ffmpeg-download", "", false);
    if (work.createDirectory().failed())
        return juce::Result::fail(kErrorDownloadFailed);
    // Its destructor runs on each return below. Being declared before the zip file and the
    // extracter, it is destroyed after them, when the archive is no longer in use. The false keeps
    // the deletion from following symbolic links.
    struct Cleanup {
        juce::File folder;
        ~Cleanup() { (void)folder.deleteRecursively(false); }
    } const cleanup { work };

    juce::File const archive = work.getChildFile("archive.zip");
    if (auto const fetched = download(archive, shouldStop, progress); fetched.failed())
        return fetched;
    progress(-1.0);
    // toHexString gives lower-case digits, so the expected text is brought to the same case.
    if (juce::SHA256(archive).toHexString() != source.sha256.toLowerCase())
        return juce::Result::fail(kErrorBadChecksum);
    juce::ZipFile zip(archive);
    return FfmpegExtracter(zip, destination, work).process(shouldStop);
}

juce::Result FfmpegInstaller::download(juce::File const& archive, std::function<bool()> const& shouldStop,
                                       std::function<void(double)> const& progress) const
{
    juce::URL const url(source.url);
    // What is asked for is the address as JUCE hands it on.
    if (!isAcceptedTransferAddress(url.toString(true), source.rule))
        return juce::Result::fail(kErrorNotConfigured);
    if (shouldStop())
        return juce::Result::fail(kErrorUserCancelled);
    juce::WebInputStream stream(url, false);
    // No redirects: one could lead away from https.
    stream.withConnectionTimeout(source.stallMs).withNumRedirectsToFollow(0);
    TransferWatch watch(stream, shouldStop, { source.deadlineMs, source.stallMs });
    // When the watch ended the transfer, its reason replaces the general one: a cancel during
    // connect makes connect return false, yet the result is "User Cancelled" and not
    // kErrorNoStream.
    auto const failed = [&watch](char const* otherwise) {
        switch (watch.outcome()) {
        case TransferWatch::Outcome::stopped:
            return juce::Result::fail(kErrorUserCancelled);
        case TransferWatch::Outcome::deadlinePassed:
        case TransferWatch::Outcome::stalled:
            return juce::Result::fail(kErrorTimedOut);
        case TransferWatch::Outcome::running:
            break;
        }
        return juce::Result::fail(otherwise);
    };

    // Only 200 counts. A redirect arrives here with its own status, as it is not followed, and is
    // refused.
    if (!stream.connect(nullptr) || stream.getStatusCode() != 200)
        return failed(kErrorNoStream);
    // The length is -1 when the server names none. That passes this check, so the loop below also
    // counts the bytes it receives.
    juce::int64 const total = stream.getTotalLength();
    if (total > source.maxArchiveBytes)
        return juce::Result::fail(kErrorArchiveTooLarge);
    juce::FileOutputStream out(archive, 16384);
    if (out.failedToOpen())
        return juce::Result::fail(kErrorDownloadFailed);
    juce::int64 written = 0;
    progress(total > 0 ? 0.0 : -1.0);
    char buffer[8192];
    while (!stream.isExhausted()) {
        if (shouldStop())
            return juce::Result::fail(kErrorUserCancelled);
        int const n = stream.read(buffer, sizeof(buffer));
        if (n <= 0)
            break;
        watch.dataArrived();
        // Checked before writing, so the file never exceeds the limit: with a maximum of 100 and
        // 95 written, a block of 10 would make 105 and fails.
        if (written + n > source.maxArchiveBytes)
            return juce::Result::fail(kErrorArchiveTooLarge);
        if (!out.write(buffer, static_cast<size_t>(n)))
            return juce::Result::fail(kErrorDownloadFailed);
        written += n;
        progress(total > 0 ? static_cast<double>(written) / static_cast<double>(total) : -1.0);
    }
    // A stream ended by the watch leaves the loop just as a complete one does, so the watch is
    // asked before the file is judged.
    if (watch.outcome() != TransferWatch::Outcome::running)
        return failed(kErrorDownloadFailed);
    // Flushed first, so that an error in writing the last buffered bytes shows in getStatus.
    out.flush();
    // With a known length the count must match exactly: 900 bytes of an announced 1000 are a
    // failed download.
    if (stream.isError() || out.getStatus().failed() || (total > 0 && written != total))
        return juce::Result::fail(kErrorDownloadFailed);
    return juce::Result::ok();
}

} // namespace ZEV
