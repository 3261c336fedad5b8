// Whole moves through the synthetic level block on the real sweep passes, once with the
// level's collision meshes and once with its display lists: a landing, the step-up onto a
// low step, the slide and turn at a wall, and the floor triangle kept by its filter bit.

#include <cmath>
#include <numbers>

#include "../../world/object_records.hpp"
#include "synthetic_level.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace sy = synthetic;
namespace ob = game::object;

class ObjectMoveLevelTest : public SweepTest, public ::testing::WithParamInterface<sy::Geometry> {
protected:
    void SetUp() override {
        SweepTest::SetUp();
        level = sy::install(rdram, stand_ins, GetParam());
    }
    void TearDown() override {
        stand_ins.restore();
        SweepTest::TearDown();
    }
    std::uint32_t move(Vec to, std::uint32_t bits) { return sy::move(rdram, ctx, to.x, to.y, to.z, bits); }
    Vec position() const { return vec_at(sy::mover + ob::position); }
    std::uint32_t flags() const { return u32_at(sy::mover + ob::mode_bits); }

    testkit::FakeSet stand_ins;
    sy::Installed level;
};

TEST_P(ObjectMoveLevelTest, AFallingObjectLandsOnTheFloor) {
    sy::place_mover(rdram, 0, 6, 0);
    put_u32(sy::mover + ob::value_3c, sentinel);
    EXPECT_GE(move({0, -2, 0}, sy::walk_bits), 1u);
    EXPECT_NEAR(position().y, 0.0f, 0.2f);
    EXPECT_EQ(position().x, 0.0f);
    EXPECT_NEAR(f32_at(sy::mover + ob::height_value), 0.0f, 0.2f);
    EXPECT_EQ(vec_at(sy::mover + ob::ground_normal), (Vec{0, 1, 0}));
    EXPECT_EQ(u32_at(sy::mover + ob::value_3c), sy::floor_class);
    EXPECT_EQ(flags() & 0x4u, 0x4u);
}

TEST_P(ObjectMoveLevelTest, AWalkingObjectStepsUpTheLowStep) {
    sy::place_mover(rdram, 0, 0, 0);
    move({0, -1, 0}, sy::walk_bits);  // stand on the floor
    ASSERT_EQ(flags() & 0x4u, 0x4u);
    move({24, position().y, 0}, sy::walk_bits);
    EXPECT_NEAR(position().x, 24.0f, 0.01f);
    EXPECT_NEAR(position().y, sy::step_height, 0.2f);
    EXPECT_EQ(u32_at(sy::mover + ob::value_3c), sy::step_class);
    EXPECT_EQ(flags() & 0x4u, 0x4u);
}

TEST_P(ObjectMoveLevelTest, AtTheWallTheObjectSlidesAlongItAndTurns) {
    sy::place_mover(rdram, 40, 4, 0);
    move({40, 0, 0}, sy::walk_bits);
    // Facing +x and +z alike, three quarters of a turn from +z toward -x.
    const float heading = -0.75f * std::numbers::pi_v<float>;
    put_f32(sy::mover + ob::heading, heading);
    // Without the ground probe, whose hit would take the saved wall hit's place.
    EXPECT_GE(move({56, position().y, 8}, sy::walk_bits & ~sy::ground_probe), 1u);
    const Vec at = position();
    EXPECT_LE(at.x, sy::wall_x - sy::mover_radius + 0.01f);
    EXPECT_GT(at.x, 40.0f);
    EXPECT_GT(at.z, 0.5f);
    EXPECT_NEAR(at.y, 0.0f, 0.2f);
    EXPECT_EQ(flags() & 0x180u, 0x180u);  // a faced wall pushed the object
    // The heading turned toward the wall's own, -pi/2.
    const float turned = f32_at(sy::mover + ob::heading);
    EXPECT_GT(turned, heading);
    EXPECT_LE(turned, -0.5f * std::numbers::pi_v<float>);
}

TEST_P(ObjectMoveLevelTest, TheFloorTriangleIsWrittenOnlyWithItsFilterBit) {
    sy::place_mover(rdram, 0, 0, 0);
    put_u32(sy::mover + ob::floor_ref, sentinel);
    move({4, -1, 0}, sy::walk_bits);
    EXPECT_EQ(u32_at(sy::mover + ob::floor_ref), sentinel);
    move({8, -1, 0}, sy::walk_bits | sy::keep_floor);
    EXPECT_EQ(u32_at(sy::mover + ob::floor_ref), level.floor_triangle);
    EXPECT_NEAR(position().x, 8.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Geometry, ObjectMoveLevelTest,
                         ::testing::Values(sy::Geometry::collision_mesh, sy::Geometry::display_lists),
                         [](const auto& info) {
                             return info.param == sy::Geometry::collision_mesh ? "CollisionMesh" : "DisplayLists";
                         });

}  // namespace
}  // namespace routines_test
