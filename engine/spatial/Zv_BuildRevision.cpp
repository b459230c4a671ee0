#include "engine/spatial/Zv_BuildRevision.h"

// cmake/deps/revision.cmake passes the revision to this file alone, so a new
// commit rebuilds nothing else.
#ifndef ZEV_SOURCE_REVISION
#define ZEV_SOURCE_REVISION "000000000000"
#endif

namespace ZEV {
char const* buildRevision() { return ZEV_SOURCE_REVISION; }
} // namespace ZEV
