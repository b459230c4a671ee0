/*
 * Checks a fade that walks through half of a table and keeps its position between blocks. The
 * helpers feed blocks of ones, so the output is the gain itself, and eighths writes the expected
 * gains as table steps. Calls on one fader continue from each other, so their order matters;
 * reverseDirection hands the current level over to the opposite fade.
 */
#include "engine/core/Zv_Crossfade.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_Table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZEV {
namespace DSP {
namespace {

// Linear table of 16: the rise is i/8 over entries 0..7, the fall (15 − i)/8.
Table linear16()
{
    Table t(16);
    t.generateLinear();
    return t;
}

std::vector<float> fadeIn(Crossfade& f, int n)
{
    std::vector<float> x(n, 1.0f);
    f.fadein(x.data(), n);
    return x;
}

std::vector<float> fadeOut(Crossfade& f, int n)
{
    std::vector<float> x(n, 1.0f);
    f.fadeout(x.data(), n);
    return x;
}

std::vector<float> eighths(std::vector<int> const& k)
{
    // Eighths are exact in binary floating point, which is why the tests can compare with
    // EXPECT_EQ.
    std::vector<float> v;
    for (int i : k)
        v.push_back(float(i) / 8.0f);
    return v;
}

TEST(Crossfade, FadeInRisesFromTheSecondEntryAndStops)
{
    Table table = linear16();
    Crossfade f(table, 3);
    EXPECT_EQ(fadeIn(f, 3), eighths({1, 2, 3}));
    EXPECT_TRUE(f.isCrossfading());
    EXPECT_EQ(fadeIn(f, 3), eighths({4, 5, 6}));
    // One step of the rise is left, 7/8; the rest of the block is at full level. Completion also
    // puts the position back to 0.
    EXPECT_EQ(fadeIn(f, 3), eighths({7, 8, 8})) << "ends inside the block";
    EXPECT_FALSE(f.isCrossfading());
    EXPECT_EQ(f.fadeInPosition, 0);
}

TEST(Crossfade, FadeOutFallsAndSilencesTheRest)
{
    Table table = linear16();
    Crossfade f(table, 3);
    EXPECT_EQ(fadeOut(f, 3), eighths({7, 6, 5}));
    EXPECT_EQ(fadeOut(f, 3), eighths({4, 3, 2}));
    EXPECT_TRUE(f.isCrossfading());
    EXPECT_EQ(fadeOut(f, 3), eighths({1, 0, 0}));
    EXPECT_FALSE(f.isCrossfading());

    Crossfade g(table, 20);
    // The block is shorter than the size given to the constructor, yet the fade completes: its
    // length comes from the table, eight steps here.
    EXPECT_EQ(fadeOut(g, 12), eighths({7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0}));
}

TEST(Crossfade, ReversingContinuesFromTheSameLevel)
{
    Table table = linear16();
    Crossfade f(table, 3);
    EXPECT_EQ(fadeIn(f, 3), eighths({1, 2, 3}));
    f.reverseDirection();
    // The level 3/8 is three steps up, or five steps down from full. The fade-out goes on with its
    // sixth step, 2/8, so there is no jump.
    EXPECT_EQ(fadeOut(f, 3), eighths({2, 1, 0}));
    EXPECT_FALSE(f.isCrossfading());
}

// A fade that had not begun, reversed, is complete in the other direction:
// nothing is read past the table.
TEST(Crossfade, ReversedBeforeItBeganStaysInsideTheTable)
{
    Table table = linear16();
    Crossfade in(table, 40);
    in.reverseDirection(); // fade-out had not begun: the fade-in is complete
    EXPECT_EQ(in.fadeInPosition, 8);
    EXPECT_EQ(fadeIn(in, 40), std::vector<float>(40, 1.0f));
    EXPECT_FALSE(in.isCrossfading());

    Crossfade out(table, 40);
    out.reverseDirection(); // fade-in had not begun: the fade-out is complete
    EXPECT_EQ(out.fadeOutPosition, 8);
    EXPECT_EQ(fadeOut(out, 40), std::vector<float>(40, 0.0f));
    EXPECT_FALSE(out.isCrossfading());
}

TEST(Crossfade, OneEntryTableHasNoFade)
{
    Table table(1);
    table.generateLinear();
    Crossfade f(table, 8);
    // Half of one entry is 0 steps, so either fade is complete from its first sample.
    EXPECT_EQ(fadeIn(f, 8), std::vector<float>(8, 1.0f));
    EXPECT_EQ(fadeOut(f, 8), std::vector<float>(8, 0.0f));
}

TEST(Crossfade, RefusesAnEmptyBuffer)
{
    Table table(16);
    try {
        Crossfade f(table, 0);
        FAIL();
    } catch (BufferSizeException const& e) {
        EXPECT_EQ(std::string(e.what()), "Bad buffer size. Line: 1254 at: Crossfade");
    }
}

} // namespace
} // namespace DSP
} // namespace ZEV
