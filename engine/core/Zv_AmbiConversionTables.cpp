#include "engine/core/Zv_AmbiConversionTables.h"

namespace ZEV {

namespace {
constexpr float kToAmbiX1 = 2.04665351f;   // engine first order -> SN3D
constexpr float kFromAmbiX1 = 0.488602519f; // SN3D first order -> engine
constexpr float kToAmbiX2 = 1.58533084f;   // engine second order -> SN3D
constexpr float kFromAmbiX2 = 0.630783141f; // SN3D second order -> engine
constexpr float kFuMa2ToHybrid = 0.546274245f;
constexpr float kFuMa2ToAmbiX = 0.866025388f; // sqrt(3)/2
} // namespace

float const foIdentity[3 * 3] = {
    1, 0, 0,
    0, 1, 0,
    0, 0, 1,
};

float const soIdentity[5 * 5] = {
    1, 0, 0, 0, 0,
    0, 1, 0, 0, 0,
    0, 0, 1, 0, 0,
    0, 0, 0, 1, 0,
    0, 0, 0, 0, 1,
};

float const soZeros[5 * 5] = {};

// rows X, Y, Z; columns (1,1), (1,-1), (1,0)
float const hybridToFuMa1st[3 * 3] = {
    0, kToAmbiX1, 0,
    -kToAmbiX1, 0, 0,
    0, 0, kToAmbiX1,
};

// rows ACN 1, 2, 3; columns (1,1), (1,-1), (1,0)
float const hybridToAmbiX1st[3 * 3] = {
    -kToAmbiX1, 0, 0,
    0, 0, kToAmbiX1,
    0, kToAmbiX1, 0,
};

// rows ACN 4..8; columns (2,2), (2,-2), (2,1), (2,-1)
float const hybridToAmbiX2nd[5 * 4] = {
    0, -kToAmbiX2, 0, 0,
    0, 0, -kToAmbiX2, 0,
    0, 0, 0, 0,
    0, 0, 0, kToAmbiX2,
    -kToAmbiX2, 0, 0, 0,
};

// rows (1,1), (1,-1), (1,0); columns ACN 1, 2, 3
float const ambiX1stToHybrid[3 * 3] = {
    -kFromAmbiX1, 0, 0,
    0, 0, kFromAmbiX1,
    0, kFromAmbiX1, 0,
};

// rows (2,2), (2,-2), (2,1), (2,-1); columns ACN 4..8
float const ambiX2ndToHybrid[4 * 5] = {
    0, 0, 0, 0, -kFromAmbiX2,
    -kFromAmbiX2, 0, 0, 0, 0,
    0, -kFromAmbiX2, 0, 0, 0,
    0, 0, 0, kFromAmbiX2, 0,
};

// rows (1,1), (1,-1), (1,0); columns X, Y, Z
float const FuMa1stToHybrid[3 * 3] = {
    0, -kFromAmbiX1, 0,
    kFromAmbiX1, 0, 0,
    0, 0, kFromAmbiX1,
};

// rows ACN 1, 2, 3; columns X, Y, Z
float const FuMa1stToAmbiX1st[3 * 3] = {
    0, 1, 0,
    0, 0, 1,
    1, 0, 0,
};

// rows (2,2), (2,-2), (2,1), (2,-1); columns R, S, T, U, V
float const FuMa2ndToHybrid[4 * 5] = {
    0, 0, 0, -kFuMa2ToHybrid, 0,
    0, 0, 0, 0, -kFuMa2ToHybrid,
    0, 0, -kFuMa2ToHybrid, 0, 0,
    0, kFuMa2ToHybrid, 0, 0, 0,
};

// rows ACN 4..8; columns R, S, T, U, V
float const FuMa2ndToAmbiX2nd[5 * 5] = {
    0, 0, 0, 0, kFuMa2ToAmbiX,
    0, 0, kFuMa2ToAmbiX, 0, 0,
    1, 0, 0, 0, 0,
    0, kFuMa2ToAmbiX, 0, 0, 0,
    0, 0, 0, kFuMa2ToAmbiX, 0,
};

} // namespace ZEV
