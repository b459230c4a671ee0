#pragma once
#include <juce_graphics/juce_graphics.h>

// Names, messages and colours of the FFmpeg installer. The suite folder it
// installs into is Corehall's applicationSupportFolder() (shell/UserFolders.h).
namespace ZEV {

// Settings keys, reserved for the hosts that will store tool paths.
inline constexpr char const* kFfmpegPathKey = "ffmpeg_path";
inline constexpr char const* kFfmpegPathKeyVideoPlayer = "ffmpeg_path_videoplayer";
inline constexpr char const* kPythonPathKey = "python_path";
inline constexpr char const* kMp4BoxPathKey = "mp4box_path";
inline constexpr char const* kCheckForUpdates = "check_updates";

inline constexpr char const* kFfmpegFileName = "ffmpeg";
inline constexpr char const* kFfmpegFolderName = "ffmpeg-3.2";
inline constexpr char const* kZipFileName = "ffmpeg-3.2-macos64-shared.zip";

// Where the archive comes from and its SHA-256 (64 hex digits): build
// settings, both empty by default, and then the installer downloads nothing.
extern char const* const kDldURL;
extern char const* const kFfmpegSha256;

// Bounds of the download: an FFmpeg archive is far smaller than this, and
// the whole transfer and the wait for the next data are limited in time.
inline constexpr juce::int64 kMaxArchiveBytes = 256 * 1024 * 1024;
inline constexpr int kDownloadDeadlineMs = 30 * 60 * 1000;
inline constexpr int kDownloadStallMs = 20000;

inline constexpr char const* kProgressMessage = "Downloading....";
inline constexpr char const* kErrorUserCancelled = "User Cancelled";
inline constexpr char const* kErrorDownloadFailed = "Download Failed";
inline constexpr char const* kErrorNoStream = "Could not create download stream";
inline constexpr char const* kErrorFileNotFound = "File not found";
inline constexpr char const* kErrorFailedToMoveFile = "File could not be moved";
inline constexpr char const* kErrorBadArchive = "Bad archive";
inline constexpr char const* kErrorBadChecksum = "Checksum mismatch";
inline constexpr char const* kErrorNotConfigured = "No download address or checksum";
inline constexpr char const* kErrorNoHomeFolder = "No absolute home folder";
inline constexpr char const* kErrorArchiveTooLarge = "The download is larger than an FFmpeg archive can be";
inline constexpr char const* kErrorTimedOut = "The download timed out";

inline const juce::Colour kForegroundPanelColour { 46, 48, 48 };
inline const juce::Colour kBackgroundPanelColour { 28, 30, 30 };
inline const juce::Colour kTitleColour { 240, 240, 240 };
inline const juce::Colour kForegroundComponentColour = juce::Colour::fromRGBA(65, 67, 67, 128);

} // namespace ZEV
