// The processor tests run without the outside programs, whatever command (1)
// installed: the renderer the processors fetch finds no media-server library
// and no VR player (spatialiser/video/MediaLocations.cpp is then not linked).
#include "spatialiser/video/MediaLocations.h"

namespace ZEV {
std::string mediaServerFolder() { return "/nonexistent"; }
std::string vrPlayerRoot() { return "/nonexistent"; }
} // namespace ZEV
