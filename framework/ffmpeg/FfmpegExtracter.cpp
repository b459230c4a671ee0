/*
 * Installs an opened FFmpeg archive in three stages, so that a bad archive never disturbs an
 * existing installation. The names of all entries are checked before the first one is written,
 * then the entries are unpacked into the work folder and the executable is verified there. Only
 * after that does replaceInstallation swap folders by renaming. Work folder and destination must
 * therefore be on the same file system.
 */
#include "framework/ffmpeg/FfmpegExtracter.h"

#include "framework/ffmpeg/FfmpegSettings.h"

#include <sys/stat.h>

#include <cstdio>

namespace ZEV {

namespace {

// lstat looks at the path itself, so a symbolic link to a regular file does not pass.
bool isRegularFile(juce::File const& file)
{
    struct stat info {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

// Also true for a link whose target is gone; it occupies the name and has to be moved aside like a
// folder.
bool existsOrDangles(juce::File const& file)
{
    struct stat info {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0;
}

bool renamePath(juce::File const& from, juce::File const& to)
{
    return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

} // namespace

FfmpegExtracter::FfmpegExtracter(juce::ZipFile& z, juce::File dest, juce::File work)
    : zip(z), destination(std::move(dest)), workFolder(std::move(work))
{
}

// topFolder is only meaningful on success, as a failure can come after it was set.
juce::Result FfmpegExtracter::checkEntries(juce::ZipFile const& zip, juce::String& topFolder)
{
    auto const bad = juce::Result::fail(kErrorBadArchive);
    topFolder.clear();
    if (zip.getNumEntries() == 0)
        return bad;
    for (int i = 0; i < zip.getNumEntries(); ++i) {
        auto const* entry = zip.getEntry(i);
        if (entry == nullptr || entry->isSymbolicLink)
            return bad;
        // Unpacking reads backslashes as separators too.
        juce::String const name = entry->filename.replaceCharacter('\\', '/');
        bool const isFolder = name.endsWithChar('/');
        // The closing slash of a folder entry is dropped first, or it would give an empty last
        // part. "ff/bin/" gives "ff" and "bin", while "ff//bin" keeps an empty part and is refused
        // below.
        auto const parts = juce::StringArray::fromTokens(isFolder ? name.dropLastCharacters(1) : name, "/", "");
        if (name.isEmpty() || name.startsWithChar('/') || parts.isEmpty())
            return bad;
        for (auto const& part : parts)
            if (part.isEmpty() || part == "." || part == "..")
                return bad;
        if (parts.size() == 1 && !isFolder) // a file beside the top-level folder
            return bad;
        if (topFolder.isEmpty())
            topFolder = parts[0];
        else if (parts[0] != topFolder)
            return bad;
    }
    return juce::Result::ok();
}

juce::Result FfmpegExtracter::process(std::function<bool()> const& shouldStop)
{
    juce::String top;
    if (auto const checked = checkEntries(zip, top); checked.failed())
        return checked;
    juce::File const unpackFolder = workFolder.getChildFile("unpacked");
    if (auto const made = unpackFolder.createDirectory(); made.failed())
        return juce::Result::fail(kErrorFailedToMoveFile);
    // Stopping or failing midway leaves files only in the work folder, which the caller removes.
    for (int i = 0; i < zip.getNumEntries(); ++i) {
        if (shouldStop())
            return juce::Result::fail(kErrorUserCancelled);
        if (zip.uncompressEntry(i, unpackFolder, juce::ZipFile::OverwriteFiles::yes, juce::ZipFile::FollowSymlinks::no)
                .failed())
            return juce::Result::fail(kErrorBadArchive);
    }
    juce::File const unpacked = unpackFolder.getChildFile(top);
    juce::File const executable = unpacked.getChildFile("bin").getChildFile(kFfmpegFileName);
    if (!isRegularFile(executable))
        return juce::Result::fail(kErrorFileNotFound);
    // Done before the swap, so the installed folder is never without its executable permission.
    if (!executable.setExecutePermission(true))
        return juce::Result::fail(kErrorFailedToMoveFile);
    return replaceInstallation(unpacked);
}

juce::Result FfmpegExtracter::replaceInstallation(juce::File const& unpacked)
{
    juce::File const installed = destination.getChildFile(kFfmpegFolderName);
    juce::File const previous = workFolder.getChildFile("previous");
    bool const hadPrevious = existsOrDangles(installed);
    // A folder cannot be renamed onto one that has content, so the old installation goes first. It
    // lands in the work folder and is deleted along with it.
    if (hadPrevious && !renamePath(installed, previous))
        return juce::Result::fail(kErrorFailedToMoveFile);
    if (!renamePath(unpacked, installed)) {
        if (hadPrevious)
            (void)renamePath(previous, installed); // best effort: the old installation comes back
        return juce::Result::fail(kErrorFailedToMoveFile);
    }
    return juce::Result::ok();
}

} // namespace ZEV
