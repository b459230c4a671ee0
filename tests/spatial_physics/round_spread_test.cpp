// The room model spreads a round over the update calls of 30 ms: what a
// spread round hands over equals what a whole round hands over, and
// spatialisers leaving in the middle of a round are neither touched again
// nor make the round skip or repeat another.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "physics_helpers.h"

namespace {

using namespace ZEV;
using namespace PhysicsTest;

using Sources = std::vector<std::unique_ptr<SpatialiserImpl>>;

Sources makeSources(PhysicsImpl& physics, int count)
{
    Sources sources;
    for (int i = 0; i < count; ++i) {
        sources.push_back(makeSource());
        SpatialiserImpl& s = *sources.back();
        s.setReflectionOrder(3);
        s.updatePosition(ZvVector { -1.5f + 0.27f * float(i), -1.0f + 0.15f * float(i), 2.0f - 0.33f * float(i) });
        physics.addSpatialiser(s);
    }
    return sources;
}

// Which sources got a new set at this call; their sets are copied out.
std::vector<int> takeHandedOver(Sources& sources, std::vector<ImagePointHandOver::Set>& sets)
{
    std::vector<int> served;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i])
            continue;
        if (ImagePointHandOver::Set const* set = sources[i]->imagePoints.takeNewest()) {
            sets[i] = *set;
            served.push_back(int(i));
        }
    }
    return served;
}

void expectSameSet(ImagePointHandOver::Set const& a, ImagePointHandOver::Set const& b)
{
    ASSERT_EQ(a.count, b.count);
    EXPECT_EQ(a.roomGain, b.roomGain);
    EXPECT_EQ(a.hasPoints, b.hasPoints);
    for (int k = 0; k < a.count; ++k) {
        ReflectionInfo const& p = a.points[k];
        ReflectionInfo const& q = b.points[k];
        EXPECT_EQ(p.imagePosition.x, q.imagePosition.x) << k;
        EXPECT_EQ(p.imagePosition.y, q.imagePosition.y) << k;
        EXPECT_EQ(p.imagePosition.z, q.imagePosition.z) << k;
        EXPECT_EQ(p.sourceToReflectionPoint.x, q.sourceToReflectionPoint.x) << k;
        EXPECT_EQ(p.sourceToReflectionPoint.y, q.sourceToReflectionPoint.y) << k;
        EXPECT_EQ(p.sourceToReflectionPoint.z, q.sourceToReflectionPoint.z) << k;
        EXPECT_EQ(p.reflectionLevel, q.reflectionLevel) << k;
        EXPECT_EQ(p.hfCutLevel, q.hfCutLevel) << k;
        EXPECT_EQ(p.order, q.order) << k;
    }
}

TEST(RoomRound, SpreadOverBlocksHandsOverWhatAWholeRoundDoes)
{
    ManualClock clock;
    PhysicsImpl physics(1.0f, clock.function());
    addShoebox(physics, 1);
    int const n = 12;
    Sources sources = makeSources(physics, n);
    std::vector<ImagePointHandOver::Set> spread(n), whole(n);

    physics.update(); // the registrations: everyone at once
    EXPECT_EQ(takeHandedOver(sources, whole).size(), std::size_t(n));

    // A round at 512-frame blocks of 48 kHz, one update per block.
    for (int i = 0; i < n; ++i)
        sources[std::size_t(i)]->updatePosition(ZvVector { 1.2f - 0.2f * float(i), 0.9f - 0.1f * float(i), -1.8f + 0.3f * float(i) });
    clock.advanceMs(31);
    std::vector<ImagePointHandOver::Set> latest(n);
    std::vector<bool> served(n, false);
    int calls = 0, servedSoFar = 0, most = 0;
    while (servedSoFar < n && calls < 10) {
        physics.update();
        int fresh = 0;
        for (int i : takeHandedOver(sources, latest)) {
            if (served[std::size_t(i)])
                continue; // the next round may begin in the call that ends this one
            served[std::size_t(i)] = true;
            spread[std::size_t(i)] = latest[std::size_t(i)];
            ++fresh;
        }
        servedSoFar += fresh;
        most = std::max(most, fresh);
        ++calls;
        clock.now += std::chrono::microseconds(10667);
    }
    EXPECT_EQ(servedSoFar, n);
    EXPECT_GE(calls, 3);
    EXPECT_LE(most, n / 2);

    // Whatever round runs is finished; then registering again makes the
    // next call run a whole round.
    for (int i = 0; physics.roomManager->roundInProgress && i < n; ++i)
        physics.update();
    ASSERT_FALSE(physics.roomManager->roundInProgress);
    takeHandedOver(sources, latest);
    // Registering again makes the next call run a whole round.
    for (auto& s : sources)
        physics.addSpatialiser(*s);
    physics.update();
    ASSERT_EQ(takeHandedOver(sources, whole).size(), std::size_t(n));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(whole[std::size_t(i)].count, 6);
        expectSameSet(spread[std::size_t(i)], whole[std::size_t(i)]);
    }
}

// Under ASan a spatialiser touched after it left would be reported.
TEST(RoomRound, SpatialisersLeavingMidRoundAreSafe)
{
    ManualClock clock;
    PhysicsImpl physics(1.0f, clock.function());
    addShoebox(physics, 1);
    int const n = 9;
    Sources sources = makeSources(physics, n);
    std::vector<ImagePointHandOver::Set> sets(n);
    physics.update();
    takeHandedOver(sources, sets);

    clock.advanceMs(31);
    physics.update(); // the first of the round
    clock.advanceMs(10);
    physics.update(); // due by a third of 30 ms: three
    std::vector<int> const visited = takeHandedOver(sources, sets);
    ASSERT_EQ(visited, (std::vector<int> { 0, 1, 2 }));
    ASSERT_EQ(physics.roomManager->roundCursor, 3u);

    physics.removeSpatialiser(*sources[1]); // visited
    sources[1].reset();
    sources[3].reset(); // the next one, gone without removeSpatialiser
    sources[7].reset();
    physics.removeSpatialiser(*sources[8]); // removed but kept alive
    auto const removedButAlive = std::move(sources[8]);
    EXPECT_EQ(physics.roomManager->spatialisers.size(), 5u);

    std::vector<int> rest;
    for (int calls = 0; physics.roomManager->roundInProgress && calls < 10; ++calls) {
        clock.advanceMs(5);
        physics.update();
        for (int i : takeHandedOver(sources, sets))
            rest.push_back(i);
    }
    EXPECT_FALSE(physics.roomManager->roundInProgress);
    EXPECT_EQ(rest, (std::vector<int> { 4, 5, 6 })); // none skipped, none twice
    EXPECT_EQ(removedButAlive->imagePoints.takeNewest(), nullptr);

    // The next round serves everyone left, and the last leaving ends a round.
    clock.advanceMs(40);
    physics.update();
    takeHandedOver(sources, sets);
    ASSERT_TRUE(physics.roomManager->roundInProgress);
    for (std::size_t i = 1; i < sources.size(); ++i)
        sources[i].reset();
    EXPECT_EQ(physics.roomManager->spatialisers.size(), 1u);
    EXPECT_FALSE(physics.roomManager->roundInProgress);
    clock.advanceMs(40);
    physics.update();
    EXPECT_NE(sources[0]->imagePoints.takeNewest(), nullptr);
}

} // namespace
