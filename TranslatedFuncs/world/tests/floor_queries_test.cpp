// Floor triangle queries and an actor's motion since its last brain update.

#include <bit>
#include <limits>

#include "../../math/game_math.hpp"
#include "../brain_records.hpp"
#include "../world_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace ob = game::object;
namespace br = game::brain;

// Fixed RDRAM addresses for a floor triangle, its three vertices, a region record and an output
// buffer.
constexpr std::uint32_t triangle = 0x80430000;
constexpr std::uint32_t vertices = 0x80430100;
constexpr std::uint32_t region = 0x80430200;
constexpr std::uint32_t out = 0x80430300;

using game::math::bits;

class FloorQueryTest : public ObjectTest {
protected:
    // An object standing at height 10 on a triangle whose vertices (+4, +8, +0xC) are at
    // the given heights.
    std::uint32_t on_triangle(std::uint8_t cls, float y4, float y8, float yc) {
        const std::uint32_t obj = object(0, cls, 1);
        put_f32(obj + ob::position + 4, 10.0f);
        put_u32(obj + ob::floor_ref, triangle);
        const float heights[] = {y4, y8, yc};
        // Triangle words +4, +8 and +0xC point at vertices 16 bytes apart, with each height at
        // vertex +4.
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_u32(triangle + 4 + 4 * i, vertices + 16 * i);
            put_f32(vertices + 16 * i + 4, heights[i]);
        }
        return obj;
    }
    void region_with(float value) {
        put_f32(region + 0x20, value);
        // The region lookup must get the world record first. It answers region only for the
        // triangle and 0 otherwise.
        fake(game::scene_rec136_get, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), game::world::record);
            c->gpr[vexo::reg::v0] = vexo::arg_u32(c, 1) == triangle ? vexo::sign_extend(region) : 0;
        });
    }
};

TEST_F(FloorQueryTest, FrameCopyStoresThePointBitForBitAndTheFloor) {
    const std::uint32_t obj = object(0, ob::class_actor, 1);
    // A NaN with a payload must survive unchanged, so the copy has to move the raw word rather
    // than a float value.
    const std::uint32_t nan_bits = 0x7FC12345;
    for (std::uint32_t floor : {0u, triangle}) {
        put_u32(obj + ob::floor_ref, floor);
        // out+0x20 is preset to all ones so that a stored 0 floor is visible.
        put_u32(out + 0x20, 0xFFFFFFFF);
        call(game::frame_copy_1405, {obj, nan_bits, bits(2.0f), bits(-3.0f), out, out + 0x20, 0, 0});
        EXPECT_EQ(u32_at(out), nan_bits);
        EXPECT_EQ(f32_at(out + 4), 2.0f);
        EXPECT_EQ(f32_at(out + 8), -3.0f);
        EXPECT_EQ(u32_at(out + 0x20), floor);
    }
}

TEST_F(FloorQueryTest, FloorQueryPutsTheFloorHeightBetweenThePointsXAndZ) {
    const std::uint32_t obj = on_triangle(ob::class_actor, 0, 0, 0);
    // The triangle query gets the point's x and z. Its f0 becomes the y of the result, and the
    // 99.0 input y is dropped.
    fake(game::coll_tri_point_query, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), triangle);
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 1)), 4.0f);
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 2)), 6.0f);
        vexo::set_fpr_f32(c, 0, 7.5f);
    });
    const std::uint32_t point = 0x80430400;
    put_f32(point, 4.0f);
    put_f32(point + 4, 99.0f);
    put_f32(point + 8, 6.0f);
    call(game::obj_floor_query, {obj, point, out});
    EXPECT_EQ(f32_at(out), 4.0f);
    EXPECT_EQ(f32_at(out + 4), 7.5f);
    EXPECT_EQ(f32_at(out + 8), 6.0f);
}

TEST_F(FloorQueryTest, ActorMotionIsMeasuredAgainstItsBrain) {
    const std::uint32_t obj = object(0, ob::class_actor, 1);
    // Motion is position minus the brain's previous position: (5 - 2, 1 - 3, 0 - 0) = (3, -2, 0).
    // Heading gives 0.75 - 0.5 = 0.25.
    put_f32(obj + ob::position, 5.0f);
    put_f32(obj + ob::position + 4, 1.0f);
    put_f32(obj + ob::heading, 0.75f);
    put_f32(obj + ob::brain + br::previous_position, 2.0f);
    put_f32(obj + ob::brain + br::previous_position + 4, 3.0f);
    put_f32(obj + ob::brain + br::previous_heading, 0.5f);
    call(game::obj_point180_delta, {obj, out});
    EXPECT_EQ(f32_at(out), 3.0f);
    EXPECT_EQ(f32_at(out + 4), -2.0f);
    EXPECT_EQ(f32_at(out + 8), 0.0f);
    call(game::obj_point180_value, {obj});
    EXPECT_EQ(f0(), 0.25f);
}

TEST_F(FloorQueryTest, OtherClassesHaveNoMotion) {
    // For the element class, the vector delta must not be called at all.
    fake(game::obj_vector_delta, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "measured"; });
    const std::uint32_t obj = object(0, ob::class_element, 1);
    put_f32(obj + ob::position, 5.0f);
    // The output is preset to 9.0 so the zeroing is seen; f0 is preset the same way below.
    for (std::uint32_t i = 0; i < 3; ++i) put_f32(out + 4 * i, 9.0f);
    call(game::obj_point180_delta, {obj, out});
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(f32_at(out + 4 * i), 0.0f);
    vexo::set_fpr_f32(&ctx, 0, 9.0f);
    call(game::obj_point180_value, {obj});
    EXPECT_EQ(f0(), 0.0f);
}

TEST_F(FloorQueryTest, RegionRecordOfTheFloorAndItsValueUnderTheValidFlag) {
    region_with(4.5f);
    const std::uint32_t obj = on_triangle(ob::class_actor, 0, 0, 0);
    call(game::obj_rec136, {obj});
    EXPECT_EQ(v0(), region);
    call(game::obj_floor_rec136_f20, {obj});
    EXPECT_EQ(f0(), 0.0f) << "flag bit 0 clear";
    // The region value is returned only when bit 0 of the triangle halfword at +2 is set.
    put_u16(triangle + 2, 0x1);
    call(game::obj_floor_rec136_f20, {obj});
    EXPECT_EQ(f0(), 4.5f);
    put_u32(obj + ob::floor_ref, 0);
    call(game::obj_rec136, {obj});
    EXPECT_EQ(v0(), 0u);
    call(game::obj_floor_rec136_f20, {obj});
    EXPECT_EQ(f0(), 0.0f);
    call(game::util_zero_float);
    EXPECT_EQ(f0(), 0.0f);
}

TEST_F(FloorQueryTest, VertexHeightsAgainstTheObject) {
    const std::uint32_t obj = on_triangle(ob::class_actor, 12.0f, 7.0f, 15.0f);
    // Top above is the highest vertex minus the object height: 15 - 10 = 5. Bottom below is the
    // object height minus the lowest vertex: 10 - 7 = 3.
    call(game::obj_floor_top_above, {obj});
    EXPECT_EQ(f0(), 5.0f);
    call(game::obj_floor_bottom_below, {obj});
    EXPECT_EQ(f0(), 3.0f);

    // Off the floor there are no vertex heights to measure against.
    put_u32(obj + ob::floor_ref, 0);
    for (MipsFunction f : {game::obj_floor_top_above, game::obj_floor_bottom_below}) {
        vexo::set_fpr_f32(&ctx, 0, 99.0f);  // a stale f0 is not the answer
        call(f, {obj});
        EXPECT_EQ(f0(), 0.0f);
    }
}

}  // namespace
}  // namespace object_test
