// Matching a game frame against the previous one on hand-made workloads: workloads paired by
// position, transforms by explicit ID and by draw, projection groups by camera, and the sort
// of the pair lists.

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "lumora/buffer_uploader.hpp"
#include "lumora/frame/frame_matching.hpp"
#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/transform_matching.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/matrix_group.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora::frame_matching_test {
namespace {

constexpr std::uint32_t automaticId = 0xFFFFFFFF;

Matrix4 translated(float x, float y = 0.0f, float z = 0.0f) {
    Matrix4 m = Math::identityMatrix();
    m[3] = {x, y, z, 1.0f};
    return m;
}

// Starts from MatrixGroup::defaults(), so every other field keeps its default. The tests use order
// 0 for groups matched by explicit ID, order 1 for groups left to draw order, and ID 0 for
// transforms that must never pair.
MatrixGroup groupWithId(std::uint32_t id, std::uint8_t order) {
    MatrixGroup group = MatrixGroup::defaults();
    group.id = id;
    group.order = order;
    return group;
}

// Fills one workload of the queue the way the State would: matrix groups, cameras, world
// transforms, a framebuffer pair with projections and draws over ranges of world transforms.
class SceneWorkload {
public:
    // Holds a reference, so the workload must outlive the helper. Resetting first lets a test
    // reuse a queue slot without earlier entries leaking in. The single framebuffer pair added
    // here receives every projection and draw.
    explicit SceneWorkload(Workload& workload) : w_(workload) {
        w_.reset();
        w_.addFramebufferPair(0x100000, 0, 2, 320, 0);
    }

    // Returns the new group's index, to be passed as groupIndex to camera() or world(). Index 0 is
    // the group already present after reset, which the tests treat as the default automatic group.
    std::uint32_t group(const MatrixGroup& group) {
        w_.drawData.matrixGroups.push_back(group);
        return static_cast<std::uint32_t>(w_.drawData.matrixGroups.size() - 1);
    }
    // A camera looking from `eyeX`; its view-projection transform index.
    std::uint32_t camera(float eyeX, std::uint32_t groupIndex = 0) {
        // View and view-projection get the same translation by -eyeX and the projection stays
        // identity. So one index names all three entries, and only the camera's x position drives
        // its score: camera(7.0f) shifts by -7.
        DrawData& d = w_.drawData;
        d.viewTransforms.push_back(translated(-eyeX));
        d.projTransforms.push_back(Math::identityMatrix());
        d.viewProjTransforms.push_back(translated(-eyeX));
        d.viewProjGroupIndices.push_back(groupIndex);
        return static_cast<std::uint32_t>(d.viewTransforms.size() - 1);
    }
    // Appends a world transform with its group, using the current length of worldIndices as its
    // vertex start. The helper never adds indices, so every start is the same. The first transform
    // added after reset comes back as index 1, as the tests' draw ranges assume.
    std::uint32_t world(const Matrix4& m, std::uint32_t groupIndex = 0) {
        DrawData& d = w_.drawData;
        d.worldTransforms.push_back(m);
        d.worldGroupIndices.push_back(groupIndex);
        d.worldVertexStarts.push_back(static_cast<std::uint32_t>(d.worldIndices.size()));
        return static_cast<std::uint32_t>(d.worldTransforms.size() - 1);
    }
    // Adds a projection to the pair. Draws added afterwards attach to the last projection added,
    // so call order decides which camera a draw belongs to.
    void projection(std::uint32_t camera, std::uint32_t type = Projection::Perspective) {
        pair().addProjection(camera, type);
    }
    // Covers world transforms firstWorld through lastWorld inclusive, narrowed to 16 bits. A first
    // index above the last, as in draw(2, 1), makes an empty range. Each draw claims one triangle.
    void draw(std::uint32_t firstWorld, std::uint32_t lastWorld) {
        DrawCall call;
        call.minWorldMatrix = static_cast<std::uint16_t>(firstWorld);
        call.maxWorldMatrix = static_cast<std::uint16_t>(lastWorld);
        call.triangleCount = 1;
        pair().addGroupToLastProjection(call);
    }

private:
    // The last framebuffer pair, which is the one the constructor added.
    FramebufferPair& pair() { return w_.framebufferPairs[w_.framebufferPairCount - 1]; }
    Workload& w_;
};

class FrameMatchingTest : public ::testing::Test {
protected:
    // The listed slots become the frame's workloads in that order. The vector is taken by value so
    // that a braced list can be passed.
    void build(GameFrame& frame, std::vector<std::uint32_t> slots) {
        frame.build(queue, slots.data(), static_cast<std::uint32_t>(slots.size()));
    }
    // Passes a null first argument and the fixture's uploader. The three flags are outputs; they
    // start as true so a test can see match clear them.
    void match(GameFrame& current, const GameFrame& previous) {
        current.match(nullptr, queue, previous, uploader, velocitiesUploaded, tilesMoved, lookAtsMoved);
    }

    WorkloadQueue queue;
    BufferUploader uploader{nullptr};
    GameFrame previousFrame;
    GameFrame currentFrame;
    bool velocitiesUploaded = true;
    bool tilesMoved = true;
    bool lookAtsMoved = true;
};

// The previous frame spans slots 0 and 1, the current frame only slot 2. The current workload
// pairs with slot 0 alone, and its records are sized from slot 0's two world transforms: the one
// present after reset plus the one added. The camera at 7 in slot 1 plays no part.
TEST_F(FrameMatchingTest, OneWorkloadAfterTwoPairsOnlyTheFirstOnes) {
    SceneWorkload first(queue.workload(0));
    first.projection(first.camera(0.0f));
    first.draw(first.world(translated(1.0f)), 1);
    SceneWorkload second(queue.workload(1));
    second.projection(second.camera(7.0f));
    second.world(translated(1.0f));
    second.world(translated(2.0f));
    second.draw(1, 1);
    SceneWorkload current(queue.workload(2));
    current.projection(current.camera(0.0f));
    current.draw(current.world(translated(1.5f)), 1);

    build(previousFrame, {0, 1});
    build(currentFrame, {2});
    match(currentFrame, previousFrame);

    // Slots 0 and 1 belong to the previous frame and slot 3 to no frame, so only slot 2 carries a
    // match.
    for (std::uint32_t slot : {0u, 1u, 3u}) EXPECT_EQ(currentFrame.workloadMatches[slot].valid, 0) << slot;
    const WorkloadMatch& m = currentFrame.workloadMatches[2];
    ASSERT_EQ(m.valid, 1);
    EXPECT_EQ(m.previousWorkload, 0u);
    EXPECT_EQ(m.previousWorldUsed.size(), 2u) << "sized to the first previous workload";
    ASSERT_EQ(m.worldInterpolations.size(), 2u);
    EXPECT_EQ(m.worldInterpolations[1].matched, 1);
    EXPECT_EQ(m.worldInterpolations[1].matchedIndex, 1u);
    EXPECT_EQ(currentFrame.valid, 1);
    EXPECT_FALSE(velocitiesUploaded);
    EXPECT_FALSE(tilesMoved);
    EXPECT_FALSE(lookAtsMoved);
    EXPECT_TRUE(uploader.uploads.empty()) << "no velocity was written, so nothing is uploaded";
}

// Both current transforms carry ID 7. The map keeps the first, so transform 1 pairs by ID with
// previous transform 1, and transform 2, with no partner left, stays unmatched.
TEST_F(FrameMatchingTest, OfTwoTransformsWithOneExplicitIdOnlyTheFirstIsMatchedById) {
    SceneWorkload previous(queue.workload(0));
    const std::uint32_t previousGroup = previous.group(groupWithId(7, 0));
    previous.world(translated(1.0f), previousGroup);
    SceneWorkload current(queue.workload(1));
    const std::uint32_t group = current.group(groupWithId(7, 0));
    current.world(translated(1.0f), group);
    current.world(translated(1.0f), group);

    build(previousFrame, {0});
    // The previous frame is only built, never matched, so its workload's ID map is filled here by
    // hand, as matching that frame would have done.
    FrameInterpolation::buildTransformIdMap(queue.workload(0));
    build(currentFrame, {1});
    match(currentFrame, previousFrame);

    // Maps each explicit ID to the first world index that carries it; the duplicate at index 2
    // does not replace it.
    EXPECT_EQ(queue.workload(1).transformIdMap, (std::map<std::uint32_t, std::uint32_t>{{7, 1}}));
    const WorkloadMatch& m = currentFrame.workloadMatches[1];
    EXPECT_EQ(m.worldInterpolations[1].matched, 1);
    EXPECT_EQ(m.worldInterpolations[1].matchedIndex, 1u);
    EXPECT_EQ(m.worldInterpolations[2].matched, 0);
    EXPECT_TRUE(m.previousWorldUsed[1]);
}

// A group of ID 0 keeps both the transform and the camera that use it out of matching. The
// transform is listed in zeroIdTransforms, while the automatic transform drawn beside it still
// pairs.
TEST_F(FrameMatchingTest, IdZeroIsNeverPairedAndDrawsItsCurrentMatrix) {
    for (std::uint32_t slot : {0u, 1u}) {
        SceneWorkload scene(queue.workload(slot));
        const std::uint32_t never = scene.group(groupWithId(0, 1));
        scene.projection(scene.camera(0.0f, never));
        // One draw over an automatic transform and one of ID 0.
        scene.world(translated(1.0f + static_cast<float>(slot)));
        scene.world(translated(5.0f + static_cast<float>(slot)), never);
        scene.draw(1, 2);
    }
    build(previousFrame, {0});
    build(currentFrame, {1});
    match(currentFrame, previousFrame);

    const WorkloadMatch& m = currentFrame.workloadMatches[1];
    EXPECT_EQ(queue.workload(1).zeroIdTransforms, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(m.worldInterpolations[1].matched, 1) << "its automatic neighbour in the same draw";
    EXPECT_EQ(m.worldInterpolations[2].matched, 0);
    EXPECT_EQ(m.worldInterpolations[2].position, 0);
    EXPECT_EQ(m.viewInterpolations[1].matched, 0) << "a view of ID 0";
}

// The first frame after interpolation starts follows a frame that was built but never matched:
// no record is carried over from it and its workload's ID map is empty. Once that frame is
// matched, the next one carries its records.
TEST_F(FrameMatchingTest, OnlyAMatchedPreviousFrameHandsOnItsRecords) {
    // The first pass leaves the previous frame only built; the second fakes what its match would
    // have left. The two passes differ in nothing else.
    for (const bool previousMatched : {false, true}) {
        SCOPED_TRACE(previousMatched);
        // Keeps the first pass's map empty, as an unmatched frame leaves it; the second pass
        // rebuilds it below.
        queue.workload(2).transformIdMap.clear();
        for (std::uint32_t slot : {2u, 3u}) {
            SceneWorkload scene(queue.workload(slot));
            scene.projection(scene.camera(0.0f));
            scene.draw(scene.world(translated(1.0f)), 1);
            scene.world(translated(3.0f), scene.group(groupWithId(9, 0)));
        }
        build(previousFrame, {2});
        if (previousMatched) {
            FrameInterpolation::buildTransformIdMap(queue.workload(2));
            // Fakes a finished match of slot 2. The frame and workload are marked valid, with
            // three records for index 0 and the two added transforms. Transform 1's first
            // decomposition is marked valid so it can be seen carried into the current record.
            previousFrame.valid = 1;
            WorkloadMatch& earlier = previousFrame.workloadMatches[2];
            earlier.valid = 1;
            earlier.worldInterpolations.assign(3, TransformInterpolation{});
            earlier.worldInterpolations[1].decompositions[0].valid = 1;
        }
        build(currentFrame, {3});
        match(currentFrame, previousFrame);

        const WorkloadMatch& m = currentFrame.workloadMatches[3];
        ASSERT_EQ(m.worldInterpolations[1].matched, 1);
        // The decomposition comes through only from a matched frame, and transform 2 finds its
        // ID-9 partner only once the map is built.
        EXPECT_EQ(m.worldInterpolations[1].decompositions[0].valid, previousMatched ? 1 : 0);
        EXPECT_EQ(m.worldInterpolations[2].matched, previousMatched ? 1 : 0) << "matched by ID 9";
    }
}

// Previous cameras sit at NaN and 1.0; current ones at 1.5, 500 and NaN. The NaN cameras pair only
// with each other, and the one finite previous camera goes to 1.5, the closer of the two finite
// current ones, leaving 500 unmatched.
TEST_F(FrameMatchingTest, CamerasThatAreNotFinitePairOnlyWithEachOtherAndLast) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SceneWorkload previous(queue.workload(0));
    const std::uint32_t previousNan = previous.camera(nan);
    const std::uint32_t previousNear = previous.camera(1.0f);
    previous.projection(previousNan);
    previous.projection(previousNear);
    SceneWorkload current(queue.workload(1));
    const std::uint32_t near = current.camera(1.5f);
    const std::uint32_t far = current.camera(500.0f);
    const std::uint32_t notFinite = current.camera(nan);
    current.projection(near);
    current.projection(far);
    current.projection(notFinite);

    build(previousFrame, {0});
    build(currentFrame, {1});
    // Each of the three current projections forms its own group.
    ASSERT_EQ(currentFrame.groupsType1.size(), 3u);
    match(currentFrame, previousFrame);

    const WorkloadMatch& m = currentFrame.workloadMatches[1];
    EXPECT_EQ(m.viewInterpolations[near].matched, 1);
    EXPECT_EQ(m.viewInterpolations[near].matchedIndex, previousNear);
    EXPECT_EQ(m.viewInterpolations[far].matched, 0) << "the only finite previous camera went to the closer one";
    EXPECT_EQ(m.viewInterpolations[notFinite].matched, 1);
    EXPECT_EQ(m.viewInterpolations[notFinite].matchedIndex, previousNan);
}

// Current transforms 1 and 2 both sit at 0, and previous ones at 1 and 3. So each current
// transform scores 1 against previous 1 and 3 against previous 2. The tie for previous 1 goes to
// the lower current index, which leaves current 2 the pair with previous 2.
TEST_F(FrameMatchingTest, EqualScoresGoInCurrentThenPreviousOrder) {
    for (std::uint32_t slot : {0u, 1u}) {
        SceneWorkload scene(queue.workload(slot));
        scene.projection(scene.camera(0.0f));
        // Both current transforms stand at 0; the previous ones at 1 and 3.
        const float a = slot == 0 ? 1.0f : 0.0f;
        const float b = slot == 0 ? 3.0f : 0.0f;
        scene.draw(scene.world(translated(a)), 1);
        scene.draw(scene.world(translated(b)), 2);
    }
    build(previousFrame, {0});
    build(currentFrame, {1});
    match(currentFrame, previousFrame);

    const WorkloadMatch& m = currentFrame.workloadMatches[1];
    EXPECT_EQ(m.worldInterpolations[1].matchedIndex, 1u) << "the first current transform wins the tie";
    EXPECT_EQ(m.worldInterpolations[2].matched, 1);
    EXPECT_EQ(m.worldInterpolations[2].matchedIndex, 2u) << "the other takes its next pair";
}

// Previously, ID-7 transform 1 at x 1 and automatic transform 2 at x 4 are drawn together. Now,
// ID-7 transform 1 at x 9 is in an order-0 group, ID-7 transform 2 at x 1 is in an order-1 group,
// and automatic transform 3 at x 4 is drawn with transform 2. Transform 1 takes previous 1 by ID
// despite the step of 8, so transform 2 finds its closer draw-order partner already claimed.
TEST_F(FrameMatchingTest, APreviousTransformClaimedByIdIsNotClaimedAgainByDrawOrder) {
    for (std::uint32_t slot : {0u, 1u}) {
        SceneWorkload scene(queue.workload(slot));
        scene.projection(scene.camera(0.0f));
        const std::uint32_t byId = scene.group(groupWithId(7, 0));
        const std::uint32_t byOrder = scene.group(groupWithId(7, 1));
        if (slot == 0) {
            scene.world(translated(1.0f), byId);
        } else {
            scene.world(translated(9.0f), byId);
            scene.world(translated(1.0f), byOrder);
        }
        // A draw over an ID-7 transform and an automatic one, in both frames.
        const std::uint32_t first = slot == 0 ? 1 : 2;
        scene.world(translated(4.0f));
        scene.draw(first, first + 1);
    }
    build(previousFrame, {0});
    FrameInterpolation::buildTransformIdMap(queue.workload(0));
    build(currentFrame, {1});
    match(currentFrame, previousFrame);

    const WorkloadMatch& m = currentFrame.workloadMatches[1];
    EXPECT_EQ(m.worldInterpolations[1].matchedIndex, 1u) << "matched by ID";
    EXPECT_EQ(m.worldInterpolations[2].matched, 0) << "its draw-order partner was taken";
    EXPECT_EQ(m.worldInterpolations[3].matched, 1);
    EXPECT_EQ(m.worldInterpolations[3].matchedIndex, 2u);
}

// Negating the x axis flips the handedness. A mirrored matrix scores invalid against an unmirrored
// one but valid against another mirrored one, so the rejection comes from the change of
// handedness, not from mirroring itself.
TEST_F(FrameMatchingTest, AMirroredTransformIsNotScoredAndNotMatched) {
    Matrix4 mirrored = translated(1.0f);
    mirrored[0][0] = -1.0f;
    const Matrix4 identity = Math::identityMatrix();
    EXPECT_EQ(FrameInterpolation::scoreTransformPair(mirrored, identity, translated(1.0f), identity, nullptr).valid, 0);
    EXPECT_EQ(FrameInterpolation::scoreTransformPair(mirrored, identity, mirrored, identity, nullptr).valid, 1);

    for (std::uint32_t slot : {0u, 1u}) {
        SceneWorkload scene(queue.workload(slot));
        scene.projection(scene.camera(0.0f));
        // Previous unmirrored, current mirrored: the invalid score leaves the current transform
        // without a match.
        scene.draw(scene.world(slot == 0 ? translated(1.0f) : mirrored), 1);
    }
    build(previousFrame, {0});
    build(currentFrame, {1});
    match(currentFrame, previousFrame);
    EXPECT_EQ(currentFrame.workloadMatches[1].worldInterpolations[1].matched, 0);
}

// A game frame is drawn in one workload, so its projection groups never span workloads and the
// matcher reads a group's transforms from its first workload alone. A group that does span
// them is a fault: debug builds stop on it, others leave the group unmatched.
TEST_F(FrameMatchingTest, AGroupSpanningWorkloadsIsLeftUnmatched) {
    // The threadsafe style runs the death test in a re-executed child. In debug builds match dies
    // there and this process keeps the frame as built; in other builds match runs here. Either way
    // the loop below must find no matched record.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (std::uint32_t slot : {0u, 1u, 2u, 3u}) {
        SceneWorkload scene(queue.workload(slot));
        scene.projection(scene.camera(0.0f));
        scene.draw(scene.world(translated(static_cast<float>(slot))), 1);
    }
    // Both current projections view from 0, so they form one group whose two entries lie in slots
    // 1 and 2.
    build(previousFrame, {0, 3});
    build(currentFrame, {1, 2});
    ASSERT_EQ(currentFrame.groupsType1.size(), 1u);
    ASSERT_EQ(currentFrame.groupsType1[0].size(), 2u);
    EXPECT_DEBUG_DEATH(match(currentFrame, previousFrame), "");
    for (std::uint32_t slot : {1u, 2u}) {
        for (const TransformInterpolation& record : currentFrame.workloadMatches[slot].worldInterpolations) {
            EXPECT_EQ(record.matched, 0);
        }
    }
}

// scaled doubles each axis and moves to (3, 4). Its distance from identity is 5, and its scale
// term is 3·ln 2, one ln 2 per axis. With identity view-projections, its screen step is also 5.
TEST(TransformScore, MeasuresMotionAgainstThePredictedPositionRotationScaleAndScreen) {
    const Matrix4 identity = Math::identityMatrix();
    Matrix4 scaled = translated(3.0f, 4.0f);
    scaled[0][0] = scaled[1][1] = scaled[2][2] = 2.0f;
    Matrix4 turned = Math::identityMatrix();  // a quarter turn about z
    turned[0] = {0.0f, 1.0f, 0.0f, 0.0f};
    turned[1] = {-1.0f, 0.0f, 0.0f, 0.0f};
    TransformInterpolation predicted;
    predicted.positionDelta = {3.0f, 4.0f, 0.0f, 0.0f};
    Matrix4 halving = identity;  // divides by w = 2
    halving[3][3] = 2.0f;

    const TransformSimilarity moved = FrameInterpolation::scoreTransformPair(scaled, identity, identity, identity, nullptr);
    EXPECT_FLOAT_EQ(moved.distance, 5.0f);
    EXPECT_FLOAT_EQ(moved.scale, 3.0f * std::log(2.0f));
    EXPECT_NEAR(moved.rotation, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(moved.screenDistance, 5.0f);
    // A prediction of (3, 4) cancels the step, giving distance 0. halving divides the current
    // screen position to (1.5, 2), which is 2.5 from the origin.
    const TransformSimilarity onTrack =
        FrameInterpolation::scoreTransformPair(scaled, halving, identity, identity, &predicted);
    EXPECT_FLOAT_EQ(onTrack.distance, 0.0f) << "the step the previous match predicted";
    EXPECT_FLOAT_EQ(onTrack.screenDistance, 2.5f) << "the screen step ignores the prediction";
    // A quarter turn about z keeps every axis at unit length, so scale is 0 while rotation reads
    // 2.
    const TransformSimilarity turn = FrameInterpolation::scoreTransformPair(turned, identity, identity, identity, nullptr);
    EXPECT_FLOAT_EQ(turn.rotation, 2.0f);
    EXPECT_FLOAT_EQ(turn.scale, 0.0f);
}

TEST(DrawKeys, AnEmptyWorldRangeKeysWithHashZeroAndOffersNoTransforms) {
    WorkloadQueue queue;
    SceneWorkload scene(queue.workload(0));
    scene.projection(scene.camera(0.0f));
    scene.world(translated(1.0f));
    scene.draw(2, 1);
    scene.draw(1, 1);
    const Projection& projection = queue.workload(0).framebufferPairs[0].projections[0];
    std::vector<DrawKey> keys;
    // 5 is the reference packed into the low bits of each key.
    FrameInterpolation::addGroupKeys(5, queue.workload(0), projection, keys);

    ASSERT_EQ(keys.size(), 2u);
    const DrawCall& call = projection.drawCalls[0];
    // The key hashes the draw's combiner and other-mode words, its geometry mode, the value 1 and,
    // for this empty range, a zero world hash.
    const std::uint32_t words[7] = {call.ccL, call.ccH, call.omL, call.omH, call.geometryMode, 1u, 0u};
    EXPECT_EQ(keys[0].key, XXH3_64bits(words, sizeof(words)));
    EXPECT_EQ(keys[0].packed, 5u) << "reference 5, draw 0, neither order nor tiles";
    // Draw index 1 sits from bit 10 up. The order and tiles bits come from the transforms' default
    // group, and the empty draw has no transform to give them.
    EXPECT_EQ(keys[1].packed, 5u | (1u << 10) | DrawKey::orderBit | DrawKey::tilesBit)
        << "the default group is automatic and scrolls tiles";

    MatchCandidates candidates;
    const ProjectionGroup group(6, ProjectionReference{0, 0, 0});
    // Collecting over the empty draw's key alone yields no range; adding draw 1's key yields the
    // single range over transform 1.
    FrameInterpolation::collectCandidates(queue, group, keys.data(), keys.data() + 1, candidates);
    EXPECT_TRUE(candidates.ranges.empty());
    FrameInterpolation::collectCandidates(queue, group, keys.data(), keys.data() + 2, candidates);
    ASSERT_EQ(candidates.ranges.size(), 1u);
    EXPECT_EQ(candidates.ranges[0], (TransformRange{0, 1, 1}));
}

// sortPairs must give what std::sort followed by std::unique gives: sorted values with no
// duplicates. Sizes include 0 and 1, and the scratch vector is reused across every call, so each
// call must work whatever scratch already holds.
TEST(PairSort, GivesTheOrderAndDistinctValuesOfAPlainSort) {
    std::mt19937_64 random(79);
    std::vector<std::uint64_t> scratch;
    for (const std::size_t size : {0u, 1u, 2u, 300u, 5000u}) {
        for (const int shape : {0, 1, 2}) {
            std::vector<std::uint64_t> pairs(size);
            for (std::uint64_t& value : pairs) {
                const std::uint64_t r = random();
                // Small indices leave the high bytes zero; full values use all eight; a narrow
                // range repeats values.
                value = shape == 0 ? FrameInterpolation::packPair(r % 3000, (r >> 32) % 3000)
                        : shape == 1 ? r
                                     : FrameInterpolation::packPair(r % 4, (r >> 40) % 4);
            }
            std::vector<std::uint64_t> expected = pairs;
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            FrameInterpolation::sortPairs(pairs, scratch);
            EXPECT_EQ(pairs, expected) << "size " << size << " shape " << shape;
        }
    }
}

}  // namespace
}  // namespace Lumora::frame_matching_test
