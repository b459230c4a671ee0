#pragma once
#include <string>

#include "engine/core/Zv_Export.h"

namespace ZEV {

// The suite's two shared user folders, both under the folder named by HOME
// (the only setting the suite reads). Empty when HOME is unset or empty.
// "<HOME>/Library/Application Support/Orvane Ambiora": web UI, FFmpeg.
ZEV_EXPORT std::string applicationSupportFolder();
// "<HOME>/Library/Orvane Ambiora": the crash log.
ZEV_EXPORT std::string libraryFolder();

} // namespace ZEV
