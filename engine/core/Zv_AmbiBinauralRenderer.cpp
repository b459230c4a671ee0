/*
 * Defines the interface's virtual destructor out of line; its other members are pure virtual.
 */
#include "engine/core/Zv_AmbiBinauralRenderer.h"

namespace ZEV {

AmbiBinauralRenderer::~AmbiBinauralRenderer() = default;

} // namespace ZEV
