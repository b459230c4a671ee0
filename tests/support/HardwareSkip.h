#pragma once
#include <gtest/gtest.h>

// The one way a test may skip: the machine lacks the hardware it needs (e.g.
// the 8-wide AVX2/FMA kernels). CI's skip check (tests/support/skip_check.py)
// accepts skips with this message prefix and fails every other skip.
#define ZEV_SKIP_FOR_HARDWARE(reason) GTEST_SKIP() << "hardware: " << reason
