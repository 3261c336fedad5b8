// Motion records, the angle to a point, squared distances and world references.

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "../../math/game_math.hpp"
#include "../motion_records.hpp"
#include "../world_records.hpp"
#include "object_fixture.hpp"
#include "trig_fakes.hpp"

namespace object_test {
namespace {

namespace mr = game::motion;
namespace ob = game::object;

// Length that obj_vector_delta scales the full unit vector to: 2 here, so a delta of length 13
// gives components of 2 × d / 13.
constexpr std::uint32_t unit_length = 0x800FCE24;
// Length the horizontal unit vector is scaled to, kept different from unit_length so the two
// scalings can be told apart.
constexpr std::uint32_t horizontal_unit_length = 0x800FCE28;
// Bounds the cosine is clamped to before the arc cosine: a point straight ahead or behind reaches
// the trig table as 0.999 or -0.999, not ±1.
constexpr std::uint32_t cos_upper = 0x800FCF78;
constexpr std::uint32_t cos_lower = 0x800FCF7C;
// Scratch area obj_vector_delta writes its motion record into.
constexpr std::uint32_t geometry_out = 0x80430000;

using game::math::bits;

class GeometryTest : public ObjectTest {
protected:
    // Host sine and cosine stand in for the game's, so expected angles can be written with the
    // standard library.
    void SetUp() override {
        ObjectTest::SetUp();
        fake(game::sinf, host_float_function(host_sin));
        fake(game::cosf, host_float_function(host_cos));
        put_f32(unit_length, 2.0f);
        put_f32(horizontal_unit_length, 3.0f);
        put_f32(cos_upper, 0.999f);
        put_f32(cos_lower, -0.999f);
    }
    void place(std::uint32_t obj, float x, float y, float z) {
        put_f32(obj + ob::position, x);
        put_f32(obj + ob::position + 4, y);
        put_f32(obj + ob::position + 8, z);
    }
    void expect_vec(std::uint32_t at, float x, float y, float z) {
        EXPECT_FLOAT_EQ(f32_at(at), x);
        EXPECT_FLOAT_EQ(f32_at(at + 4), y);
        EXPECT_FLOAT_EQ(f32_at(at + 8), z);
    }
};

// Delta is position minus base point: (4 - 1, 5 + 7, 6 - 2) = (3, 12, 4), length 13. The
// horizontal part drops y, giving (3, 0, 4) with length 5, and the heading change is 1.5 - 0.25 =
// 1.25.
TEST_F(GeometryTest, VectorDeltaMeasuresAgainstTheBasePointAndAngle) {
    const std::uint32_t a = actor(0, 1);
    const std::uint32_t b = a + ob::brain;
    place(a, 4.0f, 5.0f, 6.0f);
    put_f32(a + ob::heading, 1.5f);
    put_f32(b + mr::base_point, 1.0f);
    put_f32(b + mr::base_point + 4, -7.0f);
    put_f32(b + mr::base_point + 8, 2.0f);
    put_f32(b + mr::base_angle, 0.25f);
    call(game::obj_vector_delta, {a, b, geometry_out});
    expect_vec(geometry_out + mr::delta, 3.0f, 12.0f, 4.0f);
    expect_vec(geometry_out + mr::unit, 2.0f * 3.0f / 13.0f, 2.0f * 12.0f / 13.0f, 2.0f * 4.0f / 13.0f);
    EXPECT_FLOAT_EQ(f32_at(geometry_out + mr::length), 13.0f);
    expect_vec(geometry_out + mr::horizontal, 3.0f, 0.0f, 4.0f);
    expect_vec(geometry_out + mr::horizontal_unit, 3.0f * 3.0f / 5.0f, 0.0f, 3.0f * 4.0f / 5.0f);
    EXPECT_FLOAT_EQ(f32_at(geometry_out + mr::horizontal_length), 5.0f);
    EXPECT_FLOAT_EQ(f32_at(geometry_out + mr::heading_change), 1.25f);
}

// When the object sits on its base point, every vector and length comes out zero rather than being
// divided by a zero length.
TEST_F(GeometryTest, VectorDeltaLeavesZeroVectorsUnscaled) {
    const std::uint32_t a = actor(0, 1);
    const std::uint32_t b = a + ob::brain;
    place(a, 1.0f, 2.0f, 3.0f);
    put_f32(b + mr::base_point, 1.0f);
    put_f32(b + mr::base_point + 4, 2.0f);
    put_f32(b + mr::base_point + 8, 3.0f);
    call(game::obj_vector_delta, {a, b, geometry_out});
    for (std::uint32_t at : {mr::delta, mr::unit, mr::horizontal, mr::horizontal_unit}) expect_vec(geometry_out + at, 0, 0, 0);
    EXPECT_EQ(f32_at(geometry_out + mr::length), 0.0f);
    EXPECT_EQ(f32_at(geometry_out + mr::horizontal_length), 0.0f);

    // Moving only in y gives delta (0, -5, 0), a unit vector (0, -2, 0), and a horizontal part
    // that stays zero unscaled.
    place(a, 1.0f, -3.0f, 3.0f);
    call(game::obj_vector_delta, {a, b, geometry_out});
    expect_vec(geometry_out + mr::unit, 0.0f, -2.0f, 0.0f);
    expect_vec(geometry_out + mr::horizontal_unit, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(f32_at(geometry_out + mr::horizontal_length), 0.0f);
}

TEST_F(GeometryTest, AngleToPointIsSignedByTheSideOfThePoint) {
    std::vector<float> cosines;
    // The trig table is faked to record each cosine it is asked for, so the test checks both the
    // cosine and the signed angle.
    fake(game::math_trig_table, recording_arccos(cosines));
    const std::uint32_t obj = actor(0, 1);
    place(obj, 10.0f, 0.0f, 20.0f);
    constexpr float half_pi = std::numbers::pi_v<float> / 2;
    struct Case {
        const char* name;
        float heading;
        float x;
        float z;
        float cosine;
        float angle;
    };
    // All points are measured from (10, 20) in x and z; a point on the right gets a negative angle
    // and one on the left a positive one. The turned case has the point at offset (-10, -1),
    // distance √101.
    const Case cases[] = {
        {"ahead", 0.0f, 10.0f, 10.0f, 0.999f, -std::acos(0.999f)},
        {"behind", 0.0f, 10.0f, 30.0f, -0.999f, -std::acos(-0.999f)},
        {"right", 0.0f, 20.0f, 20.0f, 0.0f, -half_pi},
        {"left", 0.0f, 0.0f, 20.0f, 0.0f, half_pi},
        {"turned, ahead and a little right", half_pi, 0.0f, 19.0f, 10.0f / std::sqrt(101.0f),
         -std::acos(10.0f / std::sqrt(101.0f))},
    };
    for (const Case& c : cases) {
        cosines.clear();
        put_f32(obj + ob::heading, c.heading);
        // The y argument of 123 plays no part in any expected value.
        call(game::obj_angle_to_point, {obj, bits(c.x), bits(123.0f), bits(c.z)});
        ASSERT_EQ(cosines.size(), 1u) << c.name;
        EXPECT_NEAR(cosines[0], c.cosine, 1e-5f) << c.name;
        EXPECT_NEAR(f0(), c.angle, 1e-4f) << c.name;
    }
}

// Both fakes fail the test if called, proving the coincident case returns early.
TEST_F(GeometryTest, AngleToAPointAtTheObjectsOwnPlaceIsZeroWithoutTrig) {
    fake(game::sinf, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "sinf called"; });
    fake(game::math_trig_table, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "arc cosine called"; });
    const std::uint32_t obj = actor(0, 1);
    place(obj, 10.0f, 0.0f, 20.0f);
    call(game::obj_angle_to_point, {obj, bits(10.0f), bits(50.0f), bits(20.0f)});
    // Compares bit patterns, so the result must be +0.0, not -0.0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f0()), 0u);
}

// Full distance is taken from the centre, position y plus height_offset = 7, so (1, 7, 3) is at
// distance 0. The xz form ignores y entirely: 3² + 4² = 25 for any y.
TEST_F(GeometryTest, SquaredDistancesMeasureTheCentreOrOnlyTheGround) {
    const std::uint32_t obj = actor(0, 1);
    place(obj, 1.0f, 2.0f, 3.0f);
    put_f32(obj + ob::height_offset, 5.0f);
    call(game::obj_dist_sq_to_point, {obj, bits(1.0f), bits(7.0f), bits(3.0f)});
    EXPECT_EQ(f0(), 0.0f);
    call(game::obj_dist_sq_to_point, {obj, bits(4.0f), bits(9.0f), bits(-1.0f)});
    EXPECT_EQ(f0(), 9.0f + 4.0f + 16.0f);
    for (float y : {-100.0f, 2.0f, 100.0f}) {
        call(game::obj_dist_sq_xz_to_point, {obj, bits(4.0f), bits(y), bits(-1.0f)});
        EXPECT_EQ(f0(), 25.0f) << y;
    }
}

// world_ref_elem passes the world record, the byte at ref + 1 and the halfword at ref + 2 to
// scene_block80_entry_elem, both read as signed, and returns its answer.
TEST_F(GeometryTest, WorldReferenceNamesAnElementOfItsEntrySigned) {
    std::vector<std::int64_t> seen;
    fake(game::scene_block80_entry_elem, [&](std::uint8_t*, MipsContext* c) {
        seen = {static_cast<std::int64_t>(c->gpr[vexo::reg::a0]), static_cast<std::int64_t>(c->gpr[vexo::reg::a1]),
                static_cast<std::int64_t>(c->gpr[vexo::reg::a2])};
        c->gpr[vexo::reg::v0] = vexo::sign_extend(0x80440000);
    });
    const std::uint32_t ref = 0x80430100;
    // 0xFF arrives as -1 and 0xFFFE as -2, showing sign extension of both fields.
    put_u8(ref + 1, 0xFF);
    put_u16(ref + 2, 0xFFFE);
    call(game::world_ref_elem, {ref});
    EXPECT_EQ(v0(), 0x80440000u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(static_cast<std::uint32_t>(seen[0]), game::world::record);
    EXPECT_EQ(seen[1], -1);
    EXPECT_EQ(seen[2], -2);
}

}  // namespace
}  // namespace object_test
