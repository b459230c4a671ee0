#pragma once
#include <string>

namespace video_test {
// Where the renderer made next loads the media-server library from, and the
// VR root; message thread.
extern std::string mediaFolder;
extern std::string vrRoot;
} // namespace video_test
