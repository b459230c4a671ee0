#pragma once
// Where the suite finds the programs it does not build into the plug-in:
// the folder of the media-server library and the root under which the VR
// player is installed. Both are build settings (ZEV_MEDIA_SERVER_DIR,
// default /usr/local/lib; ZEV_VR_ROOT, default /usr/local), compiled into
// MediaLocations.cpp alone, so that a test program can link its own.
#include <string>

namespace ZEV {

std::string mediaServerFolder();
std::string vrPlayerRoot();

} // namespace ZEV
