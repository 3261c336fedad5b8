// Transform interpolation records: the automatic position's jump test, row-by-row against
// decomposed interpolation, a transform turning mirrored, and the vertex and texture-coordinate
// velocities that matching one world transform writes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/transform_interpolation.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora::transform_interpolation_test {
namespace {

// Hands the offset with w set to 1 to Math::translationMatrix. The tests move only along x, so
// positionDelta[0] carries the whole step.
Matrix4 translation(float x, float y, float z) { return Math::translationMatrix({x, y, z, 1.0f}); }

// Rows hold the images of the axes. For angle pi/2, row 0 becomes (0, 1) and row 1 becomes (-1,
// 0), which the interpolation tests rely on.
Matrix4 rotationZ(float angle) {
    Matrix4 m = Math::identityMatrix();
    m[0] = {std::cos(angle), std::sin(angle), 0.0f, 0.0f};
    m[1] = {-std::sin(angle), std::cos(angle), 0.0f, 0.0f};
    return m;
}

// Checks all 16 entries and names the failing row and column, so every wrong element is reported,
// not just the first.
void expectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << "row " << r << " column " << c;
    }
}

// Each case records two automatic steps on one record, and only the second call's mode is checked.
// Equal 20-unit steps, or a 3-unit step after 20-unit ones, keep position 1. A 50-unit step after
// 1-unit ones, or a 20-unit step back after 20 forward, gives 0. In every case positionDelta holds
// the second step.
TEST(TransformInterpolationModes, AutomaticPositionKeepsSteadyStepsAndDropsJumps) {
    struct Case {
        const char* name;
        float earlierStep;
        float step;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"steady 20-unit steps", 20.0f, 20.0f, 1},
        {"50-unit jump after 1-unit steps", 1.0f, 50.0f, 0},
        {"short step after long ones", 20.0f, 3.0f, 1},
        {"step reversing direction", 20.0f, -20.0f, 0},
    };
    for (const Case& c : cases) {
        TransformInterpolation r;
        // This call only seeds the earlier step that the next call compares against; its own mode
        // is not checked.
        r.setPositionMode(translation(0, 0, 0), translation(c.earlierStep, 0, 0), TransformInterpolation::automatic);
        r.setPositionMode(translation(c.earlierStep, 0, 0), translation(c.earlierStep + c.step, 0, 0),
                          TransformInterpolation::automatic);
        EXPECT_EQ(r.position, c.expected) << c.name;
        EXPECT_FLOAT_EQ(r.positionDelta[0], c.step) << c.name;
    }
    // A first step has no earlier one to compare with: it counts as a jump.
    TransformInterpolation first;
    first.setPositionMode(translation(0, 0, 0), translation(20, 0, 0), TransformInterpolation::automatic);
    EXPECT_EQ(first.position, 0);
    // Fixed settings forget the step.
    first.setPositionMode(translation(0, 0, 0), translation(20, 0, 0), 1);
    // A fixed setting is stored as given, and the delta is cleared to zero, so a later automatic
    // call finds no earlier step.
    EXPECT_EQ(first.position, 1);
    EXPECT_EQ(first.positionDelta, Vector4{});
}

// The arguments are taken in the order rotation, scale, skew, and all matrices are the identity. A
// setting of 2 resolves here to 0 or 1, depending on the other settings passed in the same call.
TEST(TransformInterpolationModes, RotationScaleAndSkewSettings) {
    TransformInterpolation r;
    const Matrix4 m = Math::identityMatrix();
    r.setRotationModes(m, m, 2, 2, 0);
    EXPECT_EQ(r.rotation, 1);
    EXPECT_EQ(r.scale, 1);
    EXPECT_EQ(r.skew, 0);
    // Rotation is fixed at 1 here, so scale 2 no longer resolves to 1.
    r.setRotationModes(m, m, 1, 2, 1);
    EXPECT_EQ(r.rotation, 1);
    EXPECT_EQ(r.scale, 0) << "scale 2 follows only an automatic rotation";
    EXPECT_EQ(r.skew, 1);
    r.setRotationModes(m, m, 0, 0, 0);
    EXPECT_EQ(r.rotation, 0);
    // Perspective setting 2 resolves to 0 for this record.
    r.setPerspectiveMode(2);
    EXPECT_EQ(r.perspective, 0);
}

// previous is the identity rotation and current is a quarter turn about z. How interpolate blends
// them depends on how many decompositions were pushed first.
TEST(TransformInterpolationInterpolate, FirstMatchGoesRowByRowThenThroughDecompositions) {
    const Matrix4 previous = rotationZ(0.0f);
    const Matrix4 current = rotationZ(1.5707964f);
    TransformInterpolation r;
    r.rotation = 1;
    // Only the current matrix is decomposed, so the record has no decomposition of previous to
    // blend from.
    r.pushDecomposition(current, true);
    // Only the current decomposition exists: rows blend linearly, so the halfway axes are short.
    const Matrix4 rows = r.interpolate(0.5f, previous, current, true);
    // Row 0 runs from (1, 0) to (0, 1). A linear blend at 0.5 gives (0.5, 0.5), whose length is
    // about 0.707 rather than 1.
    EXPECT_NEAR(rows[0][0], 0.5f, 1e-5f);
    EXPECT_NEAR(rows[0][1], 0.5f, 1e-5f);

    // With the previous matrix's decomposition too, the rotation turns: the axes keep their length.
    TransformInterpolation both;
    both.rotation = 1;
    both.pushDecomposition(previous, true);
    both.pushDecomposition(current, true);
    // Blending through both decompositions at 0.5 gives a 45-degree turn. Row 0 is about (0.707,
    // 0.707): both parts are above 0.6 and the length stays 1.
    const Matrix4 turned = both.interpolate(0.5f, previous, current, true);
    EXPECT_NEAR(std::hypot(turned[0][0], turned[0][1]), 1.0f, 1e-3f);
    EXPECT_GT(turned[0][0], 0.6f);
    EXPECT_GT(turned[0][1], 0.6f);
    // Weight 1 must give current and weight 0 must give previous, so the decomposed path
    // reproduces its endpoints.
    expectMatrixNear(both.interpolate(1.0f, previous, current, true), current);
    expectMatrixNear(both.interpolate(0.0f, previous, current, true), previous);
}

TEST(TransformInterpolationInterpolate, TurningMirroredUsesTheClosestHalfTurn) {
    const Matrix4 previous = Math::identityMatrix();
    Matrix4 mirrored = Math::identityMatrix();
    mirrored[0][0] = -1.0f;
    TransformInterpolation r;
    r.rotation = r.scale = 1;
    r.pushDecomposition(previous, true);
    r.pushDecomposition(mirrored, true);
    // The flipped path only runs when the two decompositions disagree on flipped. The assert stops
    // the test otherwise, because the later checks would then cover a different path.
    ASSERT_NE(r.decompositions[0].flipped, r.decompositions[1].flipped);
    // The previous rotation turned half a turn about x matches the mirrored one exactly, so only
    // the x scale moves: the y and z axes stay where they are.
    const Matrix4 halfway = r.interpolate(0.5f, previous, mirrored, true);
    // The x scale goes from 1 to -1, which is 0 at the halfway point, so row 0 is all zeros. Rows
    // 1 to 3 stay the identity.
    expectMatrixNear(halfway, {{{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    expectMatrixNear(r.interpolate(0.0f, previous, mirrored, true), previous);
    expectMatrixNear(r.interpolate(1.0f, previous, mirrored, true), mirrored);
}

// carryOver takes the position mode and delta from the earlier record. The receiving record keeps
// its own matchedIndex (2, not 9) and its matched flag stays 0.
TEST(TransformInterpolationInterpolate, CarryingOverKeepsThePairing) {
    TransformInterpolation earlier;
    earlier.position = 1;
    earlier.positionDelta = {3, 0, 0, 0};
    earlier.matchedIndex = 9;
    earlier.matched = 1;
    TransformInterpolation r;
    r.matchedIndex = 2;
    r.carryOver(earlier);
    EXPECT_EQ(r.position, 1);
    EXPECT_EQ(r.positionDelta[0], 3.0f);
    EXPECT_EQ(r.matchedIndex, 2u);
    EXPECT_EQ(r.matched, 0);
}

// Two workloads of one world transform (index 1) over `positions.size() / 3` vertices in a
// matrix group of its own.
struct MatchFixture {
    // Both workloads draw through an identity world transform. The match arrays are sized to each
    // workload's transform count, so index 1 is in range for both.
    MatchFixture(const MatrixGroup& group, const std::vector<float>& previousPositions,
                 const std::vector<float>& currentPositions) {
        fill(previous, group, previousPositions, translation(0, 0, 0));
        fill(current, group, currentPositions, translation(0, 0, 0));
        match.worldInterpolations.resize(current.drawData.worldTransforms.size());
        match.previousWorldUsed.resize(previous.drawData.worldTransforms.size());
    }

    static void fill(Workload& workload, const MatrixGroup& group, const std::vector<float>& positions,
                     const Matrix4& world) {
        DrawData& d = workload.drawData;
        // Three floats make one vertex, so each vector of 9 floats gives 3 vertices.
        const auto vertices = static_cast<std::uint32_t>(positions.size() / 3);
        d.worldTransforms.push_back(world);
        d.matrixGroups.push_back(group);
        // New entries are filled with 0, and then only the transform just added is pointed at the
        // group just pushed.
        d.worldGroupIndices.resize(d.worldTransforms.size(), 0);
        d.worldGroupIndices.back() = static_cast<std::uint32_t>(d.matrixGroups.size() - 1);
        d.worldVertexStarts.resize(d.worldTransforms.size(), 0);
        // The new transform's vertices start where worldIndices ends, so they follow any vertices
        // already in the arrays.
        d.worldVertexStarts.back() = static_cast<std::uint32_t>(d.worldIndices.size());
        // Each new vertex is tagged with the new transform's index, which is the transform count
        // minus one.
        d.worldIndices.resize(d.worldIndices.size() + vertices, static_cast<std::uint16_t>(d.worldTransforms.size() - 1));
        d.posFloats.insert(d.posFloats.end(), positions.begin(), positions.end());
        // Velocities get one float per position float, starting at zero, so a test can see exactly
        // what matchTransform writes.
        d.velFloats.resize(d.posFloats.size(), 0.0f);
        // Texture coordinates are sized for this call's vertices alone. Each fixture workload is
        // filled only once.
        d.tcFloats.resize(std::size_t{vertices} * 2, 0.0f);
        d.tcVelFloats.resize(d.tcFloats.size(), 0.0f);
    }

    // Returns the flags written by matchTransform, so a test can check which kinds of velocity
    // were produced.
    VelocityFlags run() {
        VelocityFlags flags;
        FrameInterpolation::matchTransform(current, previous, match, nullptr, 1, 1, flags);
        return flags;
    }

    Workload previous;
    Workload current;
    WorkloadMatch match;
};

// Starts from MatrixGroup::defaults and overrides only the id and the vertex and texcoord
// settings.
MatrixGroup groupWith(std::uint32_t id, std::uint8_t vertex, std::uint8_t texcoord) {
    MatrixGroup g = MatrixGroup::defaults();
    g.id = id;
    g.vertex = vertex;
    g.texcoord = texcoord;
    return g;
}

// square holds 3 vertices spanning 10 units in x and y. squareMoved shifts each vertex by 1 in x,
// so a matched vertex velocity is (1, 0, 0).
const std::vector<float> square = {0, 0, 0, 10, 0, 0, 10, 10, 0};
const std::vector<float> squareMoved = {1, 0, 0, 11, 0, 0, 11, 10, 0};

// With both settings 0, transform 1 is paired with transform 1 of the previous workload, which is
// marked used. The record takes rotation 1 and a valid current decomposition.
TEST(TransformMatch, MarksThePairAndFillsTheRecordFromTheGroup) {
    MatchFixture f(groupWith(7, 0, 0), square, square);
    f.run();
    const TransformInterpolation& r = f.match.worldInterpolations[1];
    EXPECT_EQ(r.matched, 1);
    EXPECT_EQ(r.matchedIndex, 1u);
    EXPECT_TRUE(f.match.previousWorldUsed[1]);
    EXPECT_EQ(r.rotation, 1);
    EXPECT_EQ(r.decompose, 1);
    EXPECT_EQ(r.decompositions[r.currentDecomposition].valid, 1);
}

// With vertex setting 1, velocity is written only when positions differ and the vertex counts
// agree. A 1-unit shift gives 1 in x for each of the 3 vertices, while 2 previous vertices against
// 3 current ones give nothing.
TEST(TransformMatch, VertexVelocitiesOnlyForChangedDataOfEqualCount) {
    {
        MatchFixture f(groupWith(7, 1, 0), square, square);
        EXPECT_FALSE(f.run().vertex) << "unchanged vertices";
        EXPECT_EQ(f.current.drawData.velFloats, std::vector<float>(f.current.drawData.velFloats.size(), 0.0f));
    }
    {
        MatchFixture f(groupWith(7, 1, 0), square, squareMoved);
        EXPECT_TRUE(f.run().vertex);
        const std::vector<float>& velocities = f.current.drawData.velFloats;
        for (std::size_t v = 0; v < 3; ++v) {
            EXPECT_FLOAT_EQ(velocities[v * 3], 1.0f);
            EXPECT_FLOAT_EQ(velocities[v * 3 + 1], 0.0f);
        }
    }
    {
        const std::vector<float> fewer = {0, 0, 0, 10, 0, 0};
        MatchFixture f(groupWith(7, 1, 0), fewer, squareMoved);
        EXPECT_FALSE(f.run().vertex) << "different vertex counts";
        EXPECT_EQ(f.current.drawData.velFloats, std::vector<float>(f.current.drawData.velFloats.size(), 0.0f));
    }
}

// The group id is 0xFFFFFFFF with vertex setting 0. A 1-unit move within a 10-unit object gets a
// velocity, but a 50-unit move does not.
TEST(TransformMatch, AutomaticObjectsGetVelocitiesOnlyForMovesWithinTheirSize) {
    {
        MatchFixture f(groupWith(0xFFFFFFFF, 0, 0), square, squareMoved);
        EXPECT_TRUE(f.run().vertex);
        EXPECT_FLOAT_EQ(f.current.drawData.velFloats[0], 1.0f);
    }
    {
        const std::vector<float> farAway = {50, 0, 0, 60, 0, 0, 60, 10, 0};
        MatchFixture f(groupWith(0xFFFFFFFF, 0, 0), square, farAway);
        EXPECT_FALSE(f.run().vertex) << "moved further than the object is large";
        EXPECT_FLOAT_EQ(f.current.drawData.velFloats[0], 0.0f);
    }
}

// Sets the texture coordinates of the three vertices of transform 1 (the first vertices of
// the workload: the default transform 0 has none).
void setTexcoords(Workload& workload, float s, float t) {
    // Each vertex's s is offset by its index. previous and current get the same offsets, so each
    // vertex's s velocity is just the difference of the two s arguments.
    for (std::size_t v = 0; v < 3; ++v) {
        workload.drawData.tcFloats[v * 2] = s + static_cast<float>(v);
        workload.drawData.tcFloats[v * 2 + 1] = t;
    }
}

// With texcoord setting 2, unchanged positions let the s difference of 3 through. A 1-unit
// position shift leaves the texcoord velocity at 0.
TEST(TransformMatch, TexcoordModeTwoNeedsUnchangedPositions) {
    {
        MatchFixture f(groupWith(7, 0, 2), square, square);
        setTexcoords(f.previous, 0.0f, 0.0f);
        setTexcoords(f.current, 3.0f, 0.0f);
        EXPECT_TRUE(f.run().texcoord);
        EXPECT_FLOAT_EQ(f.current.drawData.tcVelFloats[0], 3.0f);
    }
    {
        MatchFixture f(groupWith(7, 0, 2), square, squareMoved);
        setTexcoords(f.previous, 0.0f, 0.0f);
        setTexcoords(f.current, 3.0f, 0.0f);
        f.run();
        EXPECT_FLOAT_EQ(f.current.drawData.tcVelFloats[0], 0.0f) << "positions changed";
    }
}

// Traces with period 64: 74.5 - 10 = 64.5, minus 64 gives 0.5. -3 - 60 = -63, plus 64 gives 1. A
// difference of 20 is under half a period, so it stays 20. A period of 0 or a negative period
// leaves the raw 64.5.
TEST(TransformMatch, TexcoordVelocitiesWrapByTheExtendedOffset) {
    struct Case {
        const char* name;
        float period;
        float from;
        float to;
        float expected;
    };
    const Case cases[] = {
        {"a whole period", 64.0f, 10.0f, 74.5f, 0.5f},
        {"backwards over a period", 64.0f, 60.0f, -3.0f, 1.0f},
        {"within half a period", 64.0f, 10.0f, 30.0f, 20.0f},
        // A period the extended command set to 0 or below wraps nothing: the velocity stays finite.
        {"period 0", 0.0f, 10.0f, 74.5f, 64.5f},
        {"negative period", -32.0f, 10.0f, 74.5f, 64.5f},
    };
    for (const Case& c : cases) {
        MatchFixture f(groupWith(7, 0, 1), square, square);
        // The period comes from the current workload's extendedOffset[0].
        f.current.extendedOffset[0] = c.period;
        setTexcoords(f.previous, c.from, 0.0f);
        setTexcoords(f.current, c.to, 0.0f);
        EXPECT_TRUE(f.run().texcoord) << c.name;
        for (std::size_t v = 0; v < 3; ++v) {
            const float velocity = f.current.drawData.tcVelFloats[v * 2];
            EXPECT_TRUE(std::isfinite(velocity)) << c.name;
            EXPECT_NEAR(velocity, c.expected, 1e-4f) << c.name;
        }
    }
}

// Position and texcoord settings are both 1, and positions move, so velocities would be written if
// the range were in bounds.
TEST(TransformMatch, VertexRangesOutsideTheArraysAreLeftAlone) {
    MatchFixture f(groupWith(7, 1, 1), square, squareMoved);
    // A start past the vertex count, as a broken display list may leave it.
    f.current.drawData.worldVertexStarts[1] = 1000;
    const VelocityFlags flags = f.run();
    EXPECT_FALSE(flags.vertex);
    // The out-of-range start skips the velocities but still leaves the transform paired.
    EXPECT_EQ(f.match.worldInterpolations[1].matched, 1);
}

}  // namespace
}  // namespace Lumora::transform_interpolation_test
