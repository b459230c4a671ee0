#pragma once

// Fixed blocks of the ambisonic format conversions, row-major: rows are the
// output's components and columns the input's components of one order, each
// in its format's own channel order:
//   engine (format 1):  (1,1) (1,-1) (1,0)  and  (2,2) (2,-2) (2,1) (2,-1)
//   FuMa:               X Y Z               and  R S T U V
//   ambiX:              ACN 1..3            and  ACN 4..8
// 2.04665351 is 1/0.488602519; 1.58533084 and 0.630783141 are each other's
// inverse.
namespace ZEV {

extern float const foIdentity[3 * 3];
extern float const soIdentity[5 * 5];
extern float const soZeros[5 * 5];
extern float const hybridToFuMa1st[3 * 3];
extern float const hybridToAmbiX1st[3 * 3];
extern float const hybridToAmbiX2nd[5 * 4];
extern float const ambiX1stToHybrid[3 * 3];
extern float const ambiX2ndToHybrid[4 * 5];
extern float const FuMa1stToHybrid[3 * 3];
extern float const FuMa1stToAmbiX1st[3 * 3];
extern float const FuMa2ndToHybrid[4 * 5];
extern float const FuMa2ndToAmbiX2nd[5 * 5];

} // namespace ZEV
