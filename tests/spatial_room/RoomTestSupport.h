#pragma once
// Checks the room tests share.
#include <gtest/gtest.h>

#include "engine/core/Zv_Types.h"

namespace RoomTest {

inline void expectNear(ZEV::ZvVector a, ZEV::ZvVector b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace RoomTest
