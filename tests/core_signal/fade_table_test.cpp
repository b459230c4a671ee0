/*
 * Checks the rise-and-fall tables used for fades. A table gets its size at construction and its
 * values from a generate call, which can be repeated with another shape; the equal-power shape is
 * the square root of the linear one.
 */
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_Table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ZEV {
namespace DSP {
namespace {

std::vector<float> entries(Table const& t) { return std::vector<float>(t.getData(), t.getData() + t.getTableSize()); }

TEST(Table, EqualPowerTableOfTheSpatialiser)
{
    Table t(1024);
    EXPECT_EQ(t.getHalfTableSize(), 512);
    t.generateEqualPower();
    float const* d = t.getData();
    for (int i = 0; i < 1024; ++i) {
        // An even table has no entry at full level: entries 511 and 512 are both 511/512 before
        // the root.
        double const linear = (i < 512 ? i : 1023 - i) / 512.0;
        ASSERT_NEAR(d[i], std::sqrt(linear), 1e-7) << i;
    }
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(d[i], d[1023 - i]) << "the halves mirror";
}

TEST(Table, LinearShapes)
{
    struct Case {
        int size;
        std::vector<float> values;
    };
    for (Case const& c : {Case{8, {0, 0.25f, 0.5f, 0.75f, 0.75f, 0.5f, 0.25f, 0}},
                          Case{5, {0, 0.5f, 1, 0.5f, 0}},
                          Case{2, {0, 0}},
                          Case{1, {0}}}) {
        Table t(c.size);
        t.generateLinear();
        EXPECT_EQ(entries(t), c.values) << "size " << c.size;
        // Replaces the linear values in the same table, so 0.5 becomes about 0.7071.
        t.generateEqualPower();
        for (int i = 0; i < c.size; ++i)
            EXPECT_FLOAT_EQ(t.getData()[i], std::sqrt(c.values[i])) << "size " << c.size << " entry " << i;
    }
    EXPECT_EQ(Table(1).getHalfTableSize(), 0);
}

TEST(Table, RefusesAnEmptyTable)
{
    for (int size : {0, -4}) {
        try {
            Table t(size);
            FAIL() << size;
        } catch (BufferSizeException const& e) {
            EXPECT_EQ(std::string(e.what()), "Bad buffer size. Line: 1087 at: Table");
        }
    }
}

} // namespace
} // namespace DSP
} // namespace ZEV
