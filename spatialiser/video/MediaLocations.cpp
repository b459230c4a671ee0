/*
 * Returns two folders fixed at build time; leaving either macro undefined stops the build with an
 * error.
 */
#include "spatialiser/video/MediaLocations.h"

#ifndef ZEV_MEDIA_SERVER_DIR
#error "ZEV_MEDIA_SERVER_DIR must name the media-server library's folder"
#endif
#ifndef ZEV_VR_ROOT
#error "ZEV_VR_ROOT must name the VR player's root folder"
#endif

namespace ZEV {

std::string mediaServerFolder() { return ZEV_MEDIA_SERVER_DIR; }
std::string vrPlayerRoot() { return ZEV_VR_ROOT; }

} // namespace ZEV
