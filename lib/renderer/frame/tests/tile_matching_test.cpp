// Texture scrolling and lookAt changes between game frames: the scroll estimate of a tile over
// a run of frames, the pairing of tiles and lookAts, and the consistency test of two scrolls.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "lumora/frame/frame_matching.hpp"
#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/tile_matching.hpp"
#include "lumora/frame/transform_matching.hpp"
#include "lumora/frame/workload_queue.hpp"

namespace Lumora::tile_matching_test {
namespace {

// Exercises the tile scroll estimator, the scroll consistency check, the pairing of tiles and
// lookAts across two workload slots, and the matching that fills per-tile and per-lookAt
// interpolation records. tileAt builds a 124-unit tile at an S,T position with the same wrap and
// clamp on both axes. scrollThrough feeds consecutive positions as current and previous tiles, so
// one TileInterpolation record gathers samples, history and residual over a run. The matching
// tests build DrawData and WorkloadMatch by hand, sizing the used flags to the previous frame's
// lists, then check which records become valid.
RDPTile tileAt(float s, float t, std::int32_t wrap = 0, std::int32_t clamp = 0) {
    RDPTile tile;
    tile.masks = tile.maskt = wrap;
    tile.cms = tile.cmt = clamp;
    tile.uls = s;
    tile.ult = t;
    tile.lrs = s + 124.0f;
    tile.lrt = t + 124.0f;
    return tile;
}

// Feeds the estimator one game frame per S position, T standing still; the last frame's
// result.
bool scrollThrough(TileInterpolation& record, const std::vector<float>& positions, std::int32_t wrap = 0,
                   std::int32_t clamp = 0) {
    // With fewer than two positions the loop never runs and the result stays false.
    bool moved = false;
    for (std::size_t i = 1; i < positions.size(); ++i) {
        // Each call sees a single step, positions[i - 1] to positions[i], while the same record
        // persists between calls.
        moved = FrameInterpolation::estimateTileScroll(record, tileAt(positions[i], 0.0f, wrap, clamp),
                                                       tileAt(positions[i - 1], 0.0f, wrap, clamp));
    }
    return moved;
}

TEST(TileScroll, AJumpOfATileWithoutWrapResetsAndShowsTheNewCoordinatesAtOnce) {
    TileInterpolation record;
    // Four steps of 2 build up a nonzero sample count before the large step below.
    scrollThrough(record, {0.0f, 2.0f, 4.0f, 6.0f, 8.0f});
    ASSERT_NE(record.samples[0], 0);
    // The step from 8 to 20 breaks the run: the record is cleared and start and end both take the
    // new coordinate, so nothing is interpolated.
    EXPECT_TRUE(scrollThrough(record, {8.0f, 20.0f}));
    EXPECT_EQ(record.scroll[0], 0.0f) << "no wrap size, no scroll offset";
    EXPECT_EQ(record.samples[0], 0);
    EXPECT_EQ(record.accumulated[0], 0.0f);
    EXPECT_EQ(record.history[0], 0);
    EXPECT_EQ(record.start[0], 20.0f);
    EXPECT_EQ(record.end[0], 20.0f);
    // Index 2 is lrs, which also shows its new value at once.
    EXPECT_EQ(record.start[2], record.end[2]);
}

TEST(TileScroll, AWrappingTileMovingAWholePeriodKeepsItsOffsetAndFoldsToZero) {
    TileInterpolation record;
    record.scroll[0] = 0.0f;
    // Wrap 32 with a move of 128 is treated as a whole period, which folds to a step of 0.
    EXPECT_TRUE(scrollThrough(record, {0.0f, 128.0f}, 32)) << "the raw coordinates did change";
    EXPECT_EQ(record.scroll[0], 0.0f);
    EXPECT_EQ(record.samples[0], 1) << "folded to a step of 0, which is no jump";
    EXPECT_EQ(record.accumulated[0], 0.0f);
    EXPECT_EQ(record.history[0], 0);
    EXPECT_EQ(record.end[0], 128.0f);
}

TEST(TileScroll, AClampedTileIsNeverUnchangedAndNeverFolds) {
    struct Case {
        std::int32_t clamp;
        float from, to;
        float scroll;
        std::uint16_t samples;
    };
    // With scroll 3 the rounded previous coordinate of the wrapping tile lands on the current one.
    const Case cases[] = {
        {0, 5.0f, 8.4f, 3.0f, 1},    // wraps: unchanged once rounded, keeps its offset
        {1, 5.0f, 8.4f, 3.4f, 1},    // clamped: follows the movement
        {1, 5.0f, 5.0f, 0.0f, 1},    // clamped: no movement, the offset follows to 0
        {1, 0.0f, 128.0f, 3.0f, 0},  // clamped: no period, so a jump that resets
        {0, 0.0f, 128.0f, 3.0f, 1},  // wraps: a whole period folds to a step of 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clamp " << c.clamp << " from " << c.from << " to " << c.to);
        TileInterpolation record;
        // Every case starts from an offset of 3 so each row shows whether the offset is kept,
        // follows the movement or is left behind by a reset.
        record.scroll[0] = 3.0f;
        // The wrap size is 32 in every row; only the clamp flag changes the outcome.
        scrollThrough(record, {c.from, c.to}, 32, c.clamp);
        EXPECT_FLOAT_EQ(record.scroll[0], c.scroll);
        EXPECT_EQ(record.samples[0], c.samples);
    }
}

TEST(TileScroll, StepsInOneDirectionAreSmoothedAndAlternatingStepsReset) {
    TileInterpolation steady;
    scrollThrough(steady, {0.0f, 2.0f, 4.0f});
    EXPECT_EQ(steady.start[0], 4.0f) << "without a wrap size no scroll offset is known: no step is shown yet";
    EXPECT_EQ(steady.end[0], 4.0f);
    EXPECT_TRUE(scrollThrough(steady, {4.0f, 6.0f, 8.0f}));
    // Two steps of 2 in each call give four samples in total, since the record carries over.
    EXPECT_EQ(steady.samples[0], 4);
    // Smoothed: mean 2, maximum 2, step 2, lag (2 - 1) / 4 + 2 = 2.25, clamped rest 0.
    EXPECT_FLOAT_EQ(steady.start[0], 6.0f);
    EXPECT_FLOAT_EQ(steady.end[0], 8.0f);
    EXPECT_FLOAT_EQ(steady.residual[0], 0.0f);
    EXPECT_FLOAT_EQ(steady.start[2], 130.0f) << "lrs moves with uls";
    EXPECT_EQ(steady.start[1], steady.end[1]) << "T stood still";

    // A lagging estimate: a slow run, then a faster step leaves a residual behind.
    TileInterpolation lagging;
    scrollThrough(lagging, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 7.0f});
    // mean 7/5 = 1.4, maximum 3, step 3, lag (3 - 1.5) / 4 + 1.4 = 1.775, rest 1.225.
    EXPECT_FLOAT_EQ(lagging.start[0], 4.0f);
    EXPECT_FLOAT_EQ(lagging.end[0], 7.0f - 1.225f);
    EXPECT_FLOAT_EQ(lagging.residual[0], 1.225f);

    TileInterpolation alternating;
    // The direction flips on every step, so the estimate never gets past a single sample.
    scrollThrough(alternating, {0.0f, 2.0f, 0.0f, 2.0f, 0.0f, 2.0f});
    EXPECT_EQ(alternating.samples[0], 1) << "every flip resets the estimate";
    EXPECT_EQ(alternating.residual[0], 0.0f);
    EXPECT_EQ(alternating.end[0], 2.0f);
}

TEST(TileScroll, ScrollsAreConsistentWhenAlikeOrBothZero) {
    struct Case {
        float a, b, c, d;
        bool consistent;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Equal pairs agree, and a zero pair agrees with a nonzero one. With c and d zero, a = 2
    // passes with b = 0.8 but not with 0.79 or -2. Four zeros fail, and so does a NaN.
    const Case cases[] = {
        {2.0f, 2.0f, 2.0f, 2.0f, true},  {2.0f, 2.0f, 0.0f, 0.0f, true},   {0.0f, 0.0f, 2.0f, 2.0f, true},
        {0.0f, 0.0f, 0.0f, 0.0f, false}, {2.0f, 0.0f, 2.0f, 2.0f, false},  {2.0f, -2.0f, 0.0f, 0.0f, false},
        {2.0f, 0.8f, 0.0f, 0.0f, true},  {2.0f, 0.79f, 0.0f, 0.0f, false}, {nan, 2.0f, 2.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameInterpolation::scrollsConsistent(c.a, c.b, c.c, c.d), c.consistent)
            << c.a << " " << c.b << " " << c.c << " " << c.d;
    }
}

TEST(TilePairs, ARunThatRequiresTheSameTexturePairsOnlyEqualTextures) {
    WorkloadQueue queue;
    // Both slots hold three tiles that differ only at index 1, with texture 11 in slot 0 and 12 in
    // slot 1.
    for (std::uint32_t slot : {0u, 1u}) {
        std::vector<DrawTile>& tiles = queue.workload(slot).drawData.callTiles;
        tiles.resize(3);
        tiles[0].texture = 10;
        tiles[1].texture = slot == 0 ? 11 : 12;
        tiles[2].texture = 13;
    }
    for (const bool required : {true, false}) {
        MatchCandidates current;
        MatchCandidates previous;
        // Runs of equal length 3 pair index by index; the last field marks whether a run requires
        // equal textures.
        current.tileRuns.push_back({1, 0, 3, 1});
        previous.tileRuns.push_back({0, 0, 3, static_cast<std::uint8_t>(required)});
        previous.tileRuns.push_back({0, 0, 2, 1});  // of another length: pairs nothing
        std::vector<std::uint64_t> pairs;
        FrameInterpolation::collectTilePairs(queue, current, previous, pairs);
        using FrameInterpolation::packPair;
        const std::vector<std::uint64_t> expected =
            required ? std::vector<std::uint64_t>{packPair(0, 0), packPair(2, 2)}
                     : std::vector<std::uint64_t>{packPair(0, 0), packPair(1, 1), packPair(2, 2)};
        EXPECT_EQ(pairs, expected) << "required by both: " << required;
    }
}

TEST(TileMatching, TilesPairOnceAndOnlyWhenTheySampleAlike) {
    DrawData current;
    DrawData previous;
    current.rdpTiles = {tileAt(4.0f, 0.0f), tileAt(4.0f, 0.0f), tileAt(4.0f, 0.0f)};
    previous.rdpTiles = {tileAt(2.0f, 0.0f), tileAt(2.0f, 0.0f)};
    // The differing format keeps current tile 2 from matching any previous tile.
    current.rdpTiles[2].fmt = 4;  // another format than every previous tile
    WorkloadMatch match;
    match.tileInterpolations.resize(3);
    match.previousTilesUsed.assign(2, false);
    WorkloadMatch earlier;
    earlier.tileInterpolations.resize(2);
    // The scroll is set only on earlier record 1, at uls and lrs, so only a match with previous
    // tile 1 can carry it.
    earlier.tileInterpolations[1].scroll[0] = 2.0f;
    earlier.tileInterpolations[1].scroll[2] = 2.0f;
    using FrameInterpolation::packPair;
    bool moved = false;
    FrameInterpolation::matchTiles(current, previous, match, &earlier,
                                   {packPair(0, 1), packPair(1, 0), packPair(1, 1), packPair(2, 0)}, moved);
    EXPECT_TRUE(moved);
    EXPECT_EQ(match.tileInterpolations[0].valid, 1);
    // Start is the previous position 2, not the current 4, because the carried scroll was
    // consistent.
    EXPECT_EQ(match.tileInterpolations[0].start[0], 2.0f) << "carried the scroll of previous tile 1";
    EXPECT_EQ(match.tileInterpolations[1].valid, 1);
    // Without a consistent scroll, the new record starts at the current position 4.
    EXPECT_EQ(match.tileInterpolations[1].start[0], 4.0f) << "a new record without a consistent scroll";
    EXPECT_EQ(match.tileInterpolations[2].valid, 0);
    EXPECT_EQ(match.previousTilesUsed, (std::vector<bool>{true, true}));
}

TEST(LookAtMatching, TheFirstFreeLookAtWins) {
    DrawData current;
    DrawData previous;
    current.rspLookAtVector.resize(3);
    previous.rspLookAtVector.resize(2);
    current.rspLookAtVector[1].x[0] = 1.0f;
    current.rspLookAtVector[1].y[2] = -1.0f;
    previous.rspLookAtVector[1].x[0] = 0.25f;
    WorkloadMatch match;
    match.lookAtInterpolations.resize(3);
    match.previousLookAtsUsed.assign(2, false);
    MatchCandidates a;
    MatchCandidates b;
    a.lookAts = {0, 1, 2};
    b.lookAts = {0, 1};
    std::vector<std::uint64_t> pairs;
    // Every current candidate is paired with every previous one: 3 × 2 = 6 pairs.
    FrameInterpolation::collectLookAtPairs(a, b, pairs);
    ASSERT_EQ(pairs.size(), 6u);
    bool moved = false;
    // A null earlier match means no records are carried from before.
    FrameInterpolation::matchLookAts(current, previous, match, nullptr, pairs, moved);
    EXPECT_TRUE(moved);
    EXPECT_EQ(match.lookAtInterpolations[0].valid, 1);
    EXPECT_EQ(match.lookAtInterpolations[1].valid, 1);
    // Previous lookAt 0 is already taken by current 0. The delta is current minus previous: 1 -
    // 0.25 = 0.75 on x, and -1 - 0 on y.
    EXPECT_FLOAT_EQ(match.lookAtInterpolations[1].xDelta[0], 0.75f) << "paired with previous lookAt 1";
    EXPECT_FLOAT_EQ(match.lookAtInterpolations[1].yDelta[2], -1.0f);
    EXPECT_EQ(match.lookAtInterpolations[2].valid, 0) << "every previous lookAt was taken";
}

}  // namespace
}  // namespace Lumora::tile_matching_test
