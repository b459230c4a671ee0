// The test program's own folders of the outside programs, in place of the
// plug-in's build settings (spatialiser/video/MediaLocations.cpp is then not
// linked): each test points them into the build tree.
#include "video_locations.h"

#include "spatialiser/video/MediaLocations.h"

namespace video_test {
std::string mediaFolder = ZEV_STANDIN_MEDIA_DIR;
std::string vrRoot = "/nonexistent";
} // namespace video_test

namespace ZEV {
std::string mediaServerFolder() { return video_test::mediaFolder; }
std::string vrPlayerRoot() { return video_test::vrRoot; }
} // namespace ZEV
