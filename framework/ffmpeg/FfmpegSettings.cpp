/*
 * Takes the download address and checksum from build macros.
 */
#include "framework/ffmpeg/FfmpegSettings.h"

namespace ZEV {

char const* const kDldURL = ZEV_FFMPEG_URL;
char const* const kFfmpegSha256 = ZEV_FFMPEG_SHA256;

} // namespace ZEV
