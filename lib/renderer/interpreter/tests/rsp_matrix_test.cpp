/*
 * Tests the RSP's matrix handling under the F3DEX2 command set. It covers loads and multiplies on
 * the projection and model-view stacks, and how a loaded projection is split into a view estimate
 * and a projection estimate. It also covers stack limits, insertMatrix edits of fixed-point
 * halves, the transform records that updateTransforms appends, forced matrices, viewports with
 * origins, clip ratios, out-of-range addresses and split matrices. Each call of the fixture's
 * matrix() writes a console-order fixed-point matrix at nextAddress, passes it to rsp.matrix with
 * the parameter bits, and advances 64 bytes, so every matrix keeps its own address.
 */
#include <cmath>

#include "state_fixture.hpp"
#include "testkit/console_records.hpp"

namespace {

using Lumora::Matrix4;

constexpr std::uint8_t projectionBit = 0x4;  // the F3DEX2 parameter bits
constexpr std::uint8_t loadBit = 0x2;
constexpr std::uint8_t pushBit = 0x1;

// Element i goes to row i / 4 and lane i % 4, the same order the arrays are written in.
Matrix4 toMatrix(const float (&e)[16]) {
    Matrix4 m{};
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = e[i];
    return m;
}

void expectNear(const Matrix4& actual, const Matrix4& expected, const char* what) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[r][c], expected[r][c], 1e-3f) << what << " [" << r << "][" << c << "]";
    }
}

class RSPMatrixTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        useCommandSet(Lumora::GBIFamily::F3DEX2);
    }
    // Writes the matrix at a fresh address and hands it to the RSP.
    void matrix(const float (&e)[16], std::uint8_t parameter) {
        testkit::write_fixed_matrix(sandbox.data(), nextAddress, e);
        rsp.matrix(nextAddress, parameter);
        nextAddress += 64;
    }
    // The view stack is indexed by the projection stack's size, so both share one depth.
    const Matrix4& viewTop() const { return rsp.viewStack[rsp.projectionStackSize - 1]; }
    const Matrix4& projectionTop() const { return rsp.projectionStack[rsp.projectionStackSize - 1]; }

    Lumora::RSP& rsp = state.rsp;
    // The second matrix() call in a test therefore uses 0x1040, which the transform address map is
    // checked for.
    std::uint32_t nextAddress = 0x1000;
};

constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// An affine matrix with [3][3] = 1, so it loads as a pure projection with an identity view.
constexpr float orthographic[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, -0.125f, 0, -1, 1, -2, 1};
// [2][3] = -1 and [3][3] = 0 mark it as a perspective.
constexpr float perspective[16] = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.25f, -1, 0, 0, -4.5f, 0};
constexpr float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -2, 5, 1};

TEST_F(RSPMatrixTest, ProjectionLoadsEstimateTheViewAndTheProjection) {
    matrix(orthographic, projectionBit | loadBit);
    expectNear(viewTop(), toMatrix(identity), "orthographic view");
    expectNear(projectionTop(), toMatrix(orthographic), "orthographic projection");
    EXPECT_EQ(rsp.projectionType(), Lumora::Projection::Orthographic);
    EXPECT_EQ(rsp.projectionChanged, 1);

    matrix(perspective, projectionBit | loadBit);
    expectNear(viewTop(), toMatrix(identity), "perspective view");
    expectNear(projectionTop(), toMatrix(perspective), "perspective projection");
    EXPECT_EQ(rsp.projectionType(), Lumora::Projection::Perspective);

    // A camera that looks along -z from z = 10 times the perspective: m33 is neither 0 nor 1.
    const Matrix4 camera = Lumora::Math::translationMatrix({0, 0, -10, 1});
    const Matrix4 product = Lumora::Math::multiply(camera, toMatrix(perspective));
    float e[16];
    for (int i = 0; i < 16; ++i) e[i] = product[i / 4][i % 4];
    matrix(e, projectionBit | loadBit);
    ASSERT_NE(product[3][3], 0.0f);
    // The perspective's [2][3] of -1 carries the view's z column into the product's w column, so
    // the estimate recovers it negated; for example, row 3 gives -10 from 10.
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(viewTop()[r][2], -product[r][3], 1e-4f) << r;
    expectNear(rsp.mergedProjectionStack[0], product, "merged");
    expectNear(Lumora::Math::multiply(viewTop(), projectionTop()), product, "view × projection");
}

TEST_F(RSPMatrixTest, ProjectionMultipliesGoToTheViewOrTheProjectionEstimate) {
    matrix(perspective, projectionBit | loadBit);
    // A multiply without the load bit: an affine matrix counts as a camera move and goes to the
    // view side.
    matrix(translation, projectionBit);
    expectNear(viewTop(), toMatrix(translation), "a translation moves the camera");
    expectNear(projectionTop(), toMatrix(perspective), "and keeps the projection");
    expectNear(rsp.mergedProjectionStack[0], Lumora::Math::multiply(toMatrix(translation), toMatrix(perspective)), "merged");

    // The identity and non-affine matrices multiply into the projection estimate, which becomes
    // perspective × perspective.
    matrix(identity, projectionBit);
    expectNear(viewTop(), toMatrix(translation), "the identity goes to the projection side");
    matrix(perspective, projectionBit);
    expectNear(viewTop(), toMatrix(translation), "so does a matrix that is not affine");
    expectNear(projectionTop(), Lumora::Math::multiply(toMatrix(perspective), toMatrix(perspective)), "projection");
}

TEST_F(RSPMatrixTest, ModelViewPushesStopAtThirtyTwoLevelsAndPopsAtOne) {
    // One load plus 31 pushes fills all 32 levels.
    matrix(translation, loadBit);
    for (int i = 1; i < 32; ++i) matrix(translation, pushBit | loadBit);
    EXPECT_EQ(rsp.modelViewStackSize, 32);
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // A push on a full stack does not grow it; the new matrix overwrites the top and its address
    // is recorded there.
    matrix(scale, pushBit | loadBit);
    EXPECT_EQ(rsp.modelViewStackSize, 32);
    expectNear(rsp.modelViewStack[31], toMatrix(scale), "the 33rd push replaced the top");
    EXPECT_EQ(rsp.modelViewPhysicalAddresses[31], nextAddress - 64);
    // Popping 40 levels stops at the bottom level, which still holds the first translation.
    rsp.popMatrix(40);
    EXPECT_EQ(rsp.modelViewStackSize, 1);
    matrix(translation, 0);
    // Parameter 0 multiplies into the model-view top as translation × translation.
    expectNear(rsp.modelViewStack[0], Lumora::Math::multiply(toMatrix(translation), toMatrix(translation)), "multiply");
}

TEST_F(RSPMatrixTest, InsertMatrixEditsTwoHalvesOfTheChosenMatrix) {
    // The value's high half goes to the element at the offset and its low half to the next.
    // Offsets 0 to 31 hold integer halves of the model-view-projection matrix and 32 to 63 hold
    // fraction halves; editing it marks the matrix forced.
    rsp.insertMatrix(0, 0x00010002);
    EXPECT_EQ(rsp.modelViewProjection[0][0], 1.0f);
    EXPECT_EQ(rsp.modelViewProjection[0][1], 2.0f);
    EXPECT_EQ(rsp.modelViewProjectionForced, 1);

    // 0x8000 and 0x4000 add 0.5 and 0.25 to the integers written before.
    rsp.insertMatrix(32, 0x80004000);  // fraction halves of the same two elements
    EXPECT_EQ(rsp.modelViewProjection[0][0], 1.5f);
    EXPECT_EQ(rsp.modelViewProjection[0][1], 2.25f);

    // Offsets from -128 address the model-view top. Byte 8 is element 4, row 1 lane 0, and 0xFFFF
    // reads as -1.
    rsp.insertMatrix(static_cast<std::uint16_t>(-128 + 8), 0xFFFF0003);  // model-view row 1
    EXPECT_EQ(rsp.modelViewStack[0][1][0], -1.0f);
    EXPECT_EQ(rsp.modelViewStack[0][1][1], 3.0f);
    EXPECT_EQ(rsp.projectionChanged, 0);

    // Offsets from -64 address the merged projection top; byte 4 is element 2, and the edit marks
    // the projection changed.
    rsp.insertMatrix(static_cast<std::uint16_t>(-64 + 4), 0x00050006);  // projection [0][2], [0][3]
    EXPECT_EQ(rsp.mergedProjectionStack[0][0][2], 5.0f);
    EXPECT_EQ(rsp.mergedProjectionStack[0][0][3], 6.0f);
    EXPECT_EQ(rsp.projectionChanged, 1);

    const Matrix4 before = rsp.modelViewProjection;
    // Offset 64 names none of the three matrices, so nothing changes.
    rsp.insertMatrix(64, 0x00070007);  // beyond the three matrices
    EXPECT_EQ(rsp.modelViewProjection, before);
}

// Offsets 30 and 31 name the last element and one past it: only the last one changes.
TEST_F(RSPMatrixTest, InsertMatrixAtTheLastElementTouchesNothingBeyondIt) {
    rsp.modelViewProjectionChanged = 0;
    rsp.modelViewProjection[0][0] = 1.0f;
    for (std::uint16_t offset : {30, 31}) {
        // Both offsets map to element 15 and write its integer half 9. The low half, which would
        // name element 16, is dropped rather than wrapping or spilling into the next member.
        rsp.insertMatrix(offset, 0x00090008);
        EXPECT_EQ(rsp.modelViewProjection[3][3], 9.0f) << offset;
        EXPECT_EQ(rsp.modelViewProjection[0][0], 1.0f) << "no second half wraps to the first element";
        EXPECT_EQ(rsp.modelViewProjectionChanged, 0) << "the member after the matrix";
    }
    // Byte 62 is the fraction half of model-view element 15, so 0x0004 gives 4 / 65536.
    rsp.insertMatrix(static_cast<std::uint16_t>(-128 + 62), 0x00040000);
    EXPECT_EQ(rsp.modelViewStack[0][3][3], 4.0f / 65536.0f);
    EXPECT_EQ(rsp.modelViewStack[1], Matrix4{}) << "the next level keeps its zeros";
}

TEST_F(RSPMatrixTest, VertexLoadsWithoutChangesAddNoRecords) {
    matrix(perspective, projectionBit | loadBit);
    matrix(translation, loadBit);
    const Lumora::DrawData& data = workload().drawData;
    const std::size_t worlds = data.worldTransforms.size();
    const std::size_t viewProjs = data.viewProjTransforms.size();
    // The first update appends one world and one view-projection record and points the indexes at
    // them. The model-view matrix's address is recorded in the transform address map.
    rsp.updateTransforms();
    EXPECT_EQ(data.worldTransforms.size(), worlds + 1);
    EXPECT_EQ(data.viewProjTransforms.size(), viewProjs + 1);
    EXPECT_EQ(rsp.worldIndex, worlds);
    EXPECT_EQ(rsp.viewProjIndex, viewProjs);
    expectNear(data.worldTransforms.back(), toMatrix(translation), "world = model-view × identity split");
    EXPECT_EQ(workload().transformAddressMap.count(0x1040), 1u);
    EXPECT_EQ(pair().projections[rsp.projectionIndex].type, Lumora::Projection::Perspective);

    // Nothing changed since the last update, so no records are added and no second projection is
    // counted.
    rsp.updateTransforms();
    EXPECT_EQ(data.worldTransforms.size(), worlds + 1);
    EXPECT_EQ(data.viewProjTransforms.size(), viewProjs + 1);
    EXPECT_EQ(pair().projectionCount, 1u);
}

TEST_F(RSPMatrixTest, AForcedMatrixGivesTheWorldThroughTheInverseProjection) {
    matrix(orthographic, projectionBit | loadBit);
    const Matrix4 world = Lumora::Math::translationMatrix({4, 5, 6, 1});
    const Matrix4 combined = Lumora::Math::multiply(world, toMatrix(orthographic));
    float e[16];
    for (int i = 0; i < 16; ++i) e[i] = combined[i / 4][i % 4];
    testkit::write_fixed_matrix(sandbox.data(), 0x3000, e);
    // The forced matrix is world × orthographic; forcing does not set modelViewProjectionChanged.
    rsp.forceMatrix(0x3000);
    EXPECT_EQ(rsp.modelViewProjectionChanged, 0);
    // The update recovers the world through the inverse projection and clears the forced flag.
    rsp.updateTransforms();
    expectNear(workload().drawData.worldTransforms.back(), world, "world");
    EXPECT_EQ(rsp.invertedProjectionValid, 1);
    EXPECT_EQ(rsp.modelViewProjectionForced, 0);
}

TEST_F(RSPMatrixTest, ViewportOriginsMoveTranslateXByTheImageWidth) {
    // A colour image whose width, 320, the origins move translate x by: origin 0x400 adds the full
    // 320 to the base 160.
    state.rdp.setColorImage(0, 2, 320, 0x100000);
    testkit::write_viewport(sandbox.data(), 0x2000, {{640, 480, 511, 0}, {640, 480, 512, 0}});
    const struct {
        std::uint16_t origin;
        std::int16_t offsetX;
        float translateX;
    } cases[] = {{0x800, 0, 160.0f}, {128, 0, 200.0f}, {128, -8, 198.0f}, {0x400, 0, 480.0f}};
    for (const auto& c : cases) {
        // Cleared before each case so that every call is seen to set it again.
        rsp.viewportChanged = 0;
        rsp.setViewportWithOrigin(0x2000, c.origin, c.offsetX, 4);
        const Lumora::RSPViewport& viewport = rsp.viewportStack[0];
        EXPECT_EQ(viewport.translate[0], c.translateX) << c.origin;
        EXPECT_EQ(viewport.translate[1], 121.0f);
        EXPECT_EQ(viewport.scale[0], 160.0f);
        EXPECT_EQ(viewport.scale[2], 511.0f / 1024.0f);
        EXPECT_EQ(rsp.viewportOrigins[0], c.origin);
        EXPECT_EQ(rsp.viewportChanged, 1);
    }
}

TEST_F(RSPMatrixTest, ClipRatiosOutsideTheFourChangeNothing) {
    rsp.setClipRatios(2);
    // One ratio fills all four entries, positive for the first two and negated for the last two.
    EXPECT_EQ(rsp.clipRatios, (std::array<std::int16_t, 4>{2, 2, -2, -2}));
    rsp.viewportChanged = 0;
    // Indices 4 and above are refused like the huge ones: no ratio changes and the viewport is not
    // marked changed.
    for (std::uint32_t index : {4u, 0xFFFFFFFFu, 0x1FFFFFFFu}) rsp.setClipRatio(index, 9);
    EXPECT_EQ(rsp.clipRatios, (std::array<std::int16_t, 4>{2, 2, -2, -2}));
    EXPECT_EQ(rsp.viewportChanged, 0);
    rsp.setClipRatio(3, 7);
    EXPECT_EQ(rsp.clipRatios[3], 7);
}

TEST_F(RSPMatrixTest, MatricesBeyondRDRAMReadAsZero) {
    state.setExtendedAddressing(true);
    rsp.modelViewStack[0] = toMatrix(identity);
    // With extended addressing the address is accepted, but the 64 bytes there lie past the view,
    // so the load yields zeros rather than keeping the identity.
    rsp.matrix(0xFFFFFFF8, loadBit);
    EXPECT_EQ(rsp.modelViewStack[0], Matrix4{});
    rsp.setViewSplit(0xFFFFFFC0);
    EXPECT_EQ(rsp.viewSplit, Matrix4{});
}

TEST_F(RSPMatrixTest, SplitMatricesMoveTransformsWithoutChangingTheProduct) {
    const float split[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    // The split is stored as 32-bit floats, not fixed point, and translates by -10 in z.
    for (int i = 0; i < 16; ++i) testkit::write_f32(sandbox.data(), 0x4000 + 4 * i, split[i]);
    rsp.setViewSplit(0x4000);
    // Setting a split marks the lights and the look-at changed.
    EXPECT_EQ(rsp.lightsChanged, 1);
    EXPECT_EQ(rsp.lookAtChanged, 1);
    matrix(perspective, projectionBit | loadBit);
    matrix(translation, loadBit);
    rsp.updateTransforms();
    const Lumora::DrawData& data = workload().drawData;
    // The split moves transforms between the world and view-projection records, but their product
    // still equals the loaded model-view × projection.
    expectNear(Lumora::Math::multiply(data.worldTransforms.back(), data.viewProjTransforms.back()),
               Lumora::Math::multiply(toMatrix(translation), toMatrix(perspective)), "world × view-projection");
    expectNear(Lumora::Math::multiply(rsp.splitProduct, rsp.splitProductInverse), toMatrix(identity), "inverse");
}

}  // namespace
