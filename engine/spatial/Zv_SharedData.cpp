/*
 * Gives the shared engine data interface its out-of-line virtual destructor.
 */
#include "engine/spatial/Zv_SharedData.h"

namespace ZEV {

SharedData::~SharedData() = default;

} // namespace ZEV
