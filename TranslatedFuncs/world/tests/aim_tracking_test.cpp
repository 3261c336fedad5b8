// Target memory, default aim records, the aim toward a target and toward the reference
// object, and the lead point.

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../aim_records.hpp"
#include "game/functions.hpp"
#include "nav_fixture.hpp"

namespace {

namespace br = game::brain;
namespace obj = game::object;
namespace tr = game::type_record;

// Each step subtracts the float here from the target memory timer.
constexpr std::uint32_t frame_time = 0x80104E78;
// Buffer for the two records obj_float_step fills: the reference record at pair_reference and the
// target record at pair_target.
constexpr std::uint32_t pair = 0x80700000;
// Buffer for a single aim record.
constexpr std::uint32_t record = 0x80700100;

class AimTest : public nav_test::NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        put_f32(frame_time, 1.0f);
        put_u32(game::aim::current_time_slot, 5);  // no brain below is on this frame's slot
        put_f32(0x800FCF04, 0.75f);
        // The library's sine and cosine read tables of the cartridge: the exact ones stand in.
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        // Angles are scripted: the heading of a vector is 0, the angle to a point its x / 10,
        // the steering turn 0.5, and wrapping adds 100 so that it shows.
        fake(game::math_vec_xz_angle, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        // The angle to a point is its x divided by 10. A reference at x 30 therefore gives 3,
        // which becomes 103 after wrapping.
        fake(game::obj_angle_to_point, [](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, std::bit_cast<float>(vexo::arg_u32(c, 1)) / 10.0f);
        });
        // Each steering call is logged with its a2 float, the target from the first stack word and
        // the scale from the second. The returned 0.5 shows up as the record's turn.
        fake(game::obj_steer_angle, [this](std::uint8_t* r, MipsContext* c) {
            steer_calls.push_back({std::bit_cast<float>(vexo::arg_u32(c, 2)), vexo::stack_arg_u32(r, c, 0),
                                   std::bit_cast<float>(vexo::stack_arg_u32(r, c, 1))});
            vexo::set_fpr_f32(c, 0, 0.5f);
        });
        // Wrapping adds 100 to the float in place, so every wrapped turn carries the extra 100.
        fake(game::math_angle_wrap, [this](std::uint8_t*, MipsContext* c) {
            put_f32(vexo::arg_u32(c, 0), f32_at(vexo::arg_u32(c, 0)) + 100.0f);
        });
        // Each target search is logged as needs-sight (a2) times 2 plus refresh (a3), and it
        // returns `picked`.
        fake(game::brain_pick_target, [this](std::uint8_t*, MipsContext* c) {
            picks.push_back(vexo::arg_u32(c, 2) * 2 + vexo::arg_u32(c, 3));
            vexo::return_s32(c, static_cast<std::int32_t>(picked));
        });
        a = fleeing_actor(0, 1.0f, 2.0f);
        b = brain_of(a);
        put_f32(a + obj::position + 4, 3.0f);
        put_f32(type_of(a) + tr::kind_radius, 1.0f);
        target = object(1, obj::class_scenery, 0);
        put_u16(target + obj::type_id, 1613);  // code 0
        put_f32(type_of(target) + 0x1C, 1.0f);  // radius 1
    }
    // obj_float_step takes the actor, its brain, the record pair and two flags asking for tracking
    // of the target and of the reference.
    void step(std::uint32_t track_target, std::uint32_t track_reference) {
        call(game::obj_float_step, {a, b, pair, track_target, track_reference});
    }
    // A default record has code 3, no object and no turn. Its point is the actor's position (1, 3,
    // 2), its delta is zero, its flat point has y 0, and its flat delta and length are zero.
    void expect_default(std::uint32_t r) {
        namespace aim = game::aim;
        EXPECT_EQ(u32_at(r + aim::code), 3u);
        EXPECT_EQ(u32_at(r + aim::object), 0u);
        EXPECT_EQ(u32_at(r + aim::turn), 0u);
        EXPECT_EQ(f32_at(r + aim::point), 1.0f);
        EXPECT_EQ(f32_at(r + aim::point + 4), 3.0f);
        EXPECT_EQ(f32_at(r + aim::point + 8), 2.0f);
        for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(u32_at(r + aim::delta + 4 * i), 0u);
        EXPECT_EQ(u32_at(r + aim::delta_length), 0u);
        EXPECT_EQ(f32_at(r + aim::flat_point), 1.0f);
        EXPECT_EQ(u32_at(r + aim::flat_point + 4), 0u);
        EXPECT_EQ(f32_at(r + aim::flat_point + 8), 2.0f);
        for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(u32_at(r + aim::flat_delta + 4 * i), 0u);
        EXPECT_EQ(u32_at(r + aim::flat_length), 0u);
    }

    struct Steer {
        float x;
        std::uint32_t target;
        float scale;
    };
    // `picked` is the object each target search returns.
    std::uint32_t a = 0, b = 0, target = 0, picked = 0;
    std::vector<Steer> steer_calls;
    std::vector<std::uint32_t> picks;  // 2 x needs-sight + refresh per search
};

// The timer drops by the frame factor. 0.5 less 1 and 1 less 1 both end at +0.0 and forget the
// target. 2 less 0.5 leaves 1.5 and keeps it. A timer already at 0 or below is left as it is. The
// bit comparison tells +0.0 from -0.0.
TEST_F(AimTest, TargetMemoryRunsOutByTheFrameTime) {
    struct Case {
        float time, factor, left;
        bool forgotten;
    };
    for (const Case& c : {Case{0.5f, 1.0f, 0.0f, true}, Case{1.0f, 1.0f, 0.0f, true}, Case{2.0f, 0.5f, 1.5f, false},
                          Case{0.0f, 1.0f, 0.0f, false}, Case{-1.0f, 1.0f, -1.0f, false}}) {
        SCOPED_TRACE(c.time);
        put_u32(b + br::target, target);
        put_f32(b + game::aim::target_time, c.time);
        put_f32(frame_time, c.factor);
        step(0, 0);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f32_at(b + game::aim::target_time)), std::bit_cast<std::uint32_t>(c.left));
        EXPECT_EQ(u32_at(b + br::target), c.forgotten ? 0u : target);
    }
}

// Every word is first set to all ones, so any field left unwritten fails the default check. With
// no tracking, both halves of the pair come out as defaults, and obj_aim_default writes the same
// record.
TEST_F(AimTest, WithoutTrackingBothRecordsAreDefaults) {
    for (std::uint32_t i = 0; i < game::aim::pair_size; i += 4) put_u32(pair + i, 0xFFFFFFFF);
    step(0, 0);
    expect_default(pair + game::aim::pair_reference);
    expect_default(pair + game::aim::pair_target);
    for (std::uint32_t i = 0; i < game::aim::size; i += 4) put_u32(record + i, 0xFFFFFFFF);
    call(game::obj_aim_default, {a, 0, record});
    expect_default(record);
}

// The target at z 12 is aimed at z 10, at the goal height 4. From the actor at (1, 3, 2) the delta
// is (0, 1, 8), with length sqrt(65) and flat length 8. Steering runs once, for the target, and no
// search is made.
TEST_F(AimTest, AimAtATargetStopsShortByBothRadiiAndSteers) {
    put_u32(b + game::aim::aim_target, target);
    put_vec3(target + obj::position, 1.0f, 3.0f, 12.0f);
    put_f32(b + br::goal_height, 4.0f);
    put_u8(b + br::world_ref, 1);  // a chain followed forward is now aimed along
    call(game::obj_aim_track, {a, b, 0, record});
    namespace aim = game::aim;
    EXPECT_EQ(u32_at(record + aim::code), 0u);
    EXPECT_EQ(u32_at(record + aim::object), target);
    EXPECT_EQ(f32_at(record + aim::turn), 0.5f);
    EXPECT_EQ(f32_at(record + aim::point + 8), 10.0f);  // 12 less the two radii
    EXPECT_EQ(f32_at(record + aim::point + 4), 4.0f);   // the goal height
    EXPECT_EQ(f32_at(record + aim::delta + 8), 8.0f);
    EXPECT_EQ(f32_at(record + aim::delta_length), std::sqrt(65.0f));
    EXPECT_EQ(f32_at(record + aim::flat_length), 8.0f);
    EXPECT_EQ(u8_at(b + br::world_ref), 2u);
    ASSERT_EQ(steer_calls.size(), 1u);
    EXPECT_EQ(steer_calls[0].target, target);
    EXPECT_EQ(steer_calls[0].scale, 0.75f);
    EXPECT_TRUE(picks.empty());
}

// Type 1615 gives code 7, whose point is the target's own x and z with no shortening. A goal
// height of 9 over the actor's y of 3 gives delta length 6, and with the target straight above,
// the flat length is 0.
TEST_F(AimTest, LeadTargetWithoutReferenceIsAimedAtItselfAndAboveGivesNoFlatLength) {
    put_u16(target + obj::type_id, 1615);  // code 7
    put_u32(b + game::aim::aim_target, target);
    put_vec3(target + obj::position, 1.0f, 9.0f, 2.0f);  // straight above the actor
    put_f32(b + br::goal_height, 9.0f);
    call(game::obj_aim_track, {a, b, 0, record});
    namespace aim = game::aim;
    EXPECT_EQ(u32_at(record + aim::code), 7u);
    EXPECT_EQ(f32_at(record + aim::point), 1.0f);
    EXPECT_EQ(f32_at(record + aim::point + 8), 2.0f);
    EXPECT_EQ(f32_at(record + aim::delta_length), 6.0f);
    EXPECT_EQ(f32_at(record + aim::flat_length), 0.0f);
}

// A brain slot equal to the frame's slot 5 makes the track routines search again. The three calls
// make two searches between them, logged as 1 and 2, and the reference track stores its pick as
// the reference object.
TEST_F(AimTest, TimeSlotChoosesTheTargetsAgain) {
    put_u8(b + game::aim::time_slot, 5);
    picked = target;
    call(game::obj_aim_track, {a, b, 0, record});
    EXPECT_EQ(u32_at(b + game::aim::aim_target), target);
    put_u32(b + br::flags, game::aim::flag_hold_reference);  // held, and no target in memory
    call(game::obj_aim_track_b, {a, b, 0, record});
    put_u32(b + br::flags, 0);
    call(game::obj_aim_track_b, {a, b, 0, record});
    EXPECT_EQ(picks, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(u32_at(b + br::reference_object), target);

    // Holding the aim target: its goal is checked instead, and a failed goal drops the hold.
    picks.clear();
    // With the target held, no search is made. route_found 0 makes the goal fail, and the brain's
    // flags end at 0.
    put_u32(b + br::flags, game::aim::flag_hold_target);
    route_found = 0;
    put_u16(target + obj::type_id, 0);
    put_u32(a + obj::flags2, 0);  // code 0 has no heading of its own when the route fails
    call(game::obj_aim_track, {a, b, 0, record});
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(u32_at(b + br::flags), 0u);
}

// With a reference object, the turn is the angle to it. Without one, code 3 aims at the home
// point, with the creation heading less the actor's heading as the turn. With hit points at 0,
// code 6 aims where the actor stands, at y 3, with a turn of 0 that wraps to 100.
TEST_F(AimTest, ReferenceAimByCode) {
    namespace aim = game::aim;
    const std::uint32_t reference = object(2, obj::class_scenery, 0);
    put_vec3(reference + obj::position, 30.0f, 0.0f, 0.0f);
    put_u32(b + br::reference_object, reference);
    call(game::obj_aim_track_b, {a, b, 0, record});
    EXPECT_EQ(f32_at(record + aim::turn), 103.0f);  // x / 10, wrapped
    EXPECT_EQ(u32_at(record + aim::object), reference);

    put_u32(b + br::reference_object, 0);
    put_vec3(b + br::home_point, 7.0f, 8.0f, 9.0f);
    put_f32(b + br::creation_heading, 1.5f);
    put_f32(a + obj::heading, 0.5f);
    call(game::obj_aim_track_b, {a, b, 0, record});
    EXPECT_EQ(u32_at(record + aim::code), 3u);
    EXPECT_EQ(f32_at(record + aim::point + 4), 8.0f);
    EXPECT_EQ(f32_at(record + aim::turn), 101.0f);  // 1.5 - 0.5, wrapped

    put_u32(b + br::hit_points, 0);
    call(game::obj_aim_track_b, {a, b, 0, record});
    EXPECT_EQ(u32_at(record + aim::code), 6u);
    EXPECT_EQ(f32_at(record + aim::point + 4), 3.0f);
    EXPECT_EQ(f32_at(record + aim::turn), 100.0f);
}

// The world reference lookup returns 0, so reference 3 has no node. Both track routines then give
// code 4 at the actor's own x and z, and leave the goal node 0x1234 as it was.
TEST_F(AimTest, ReferenceWithoutANodeIsAimedWhereTheActorStands) {
    namespace aim = game::aim;
    fake(game::world_ref_elem, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    put_u8(b + br::world_ref, 3);
    put_u16(b + br::goal_node, 0x1234);
    put_vec3(a + obj::position, 6.0f, 1.0f, 2.0f);
    call(game::obj_aim_track_b, {a, b, 0, record});
    EXPECT_EQ(u32_at(record + aim::code), 4u);
    EXPECT_EQ(f32_at(record + aim::point), 6.0f);
    EXPECT_EQ(f32_at(record + aim::point + 8), 2.0f);

    call(game::obj_aim_track, {a, b, 0, record});
    EXPECT_EQ(u32_at(record + aim::code), 4u);
    EXPECT_EQ(f32_at(record + aim::point), 6.0f);
    EXPECT_EQ(u16_at(b + br::goal_node), 0x1234u);
}

// The target is at (10, 5, 0). The lead point lies 6 beyond it along x, at 16, and keeps the
// target's y of 5. The target's floor reference is copied to floor_out.
TEST_F(AimTest, LeadPointLiesBeyondTheTargetAwayFromTheReference) {
    put_f32(0x800FCF90, 2.0f);
    put_f32(0x800FCF94, 1.0f);
    put_vec3(target + obj::position, 10.0f, 5.0f, 0.0f);
    put_u32(target + obj::floor_ref, 0x80123400);
    const std::uint32_t reference = object(2, obj::class_scenery, 0);
    const std::uint32_t out = 0x80700200;
    const std::uint32_t floor_out = 0x80700210;
    call(game::obj_lead_point, {a, 0, target, reference, out, floor_out});
    // (1, 0, 0) x 2, times the radii 1 + 1 and the margin 1.
    EXPECT_EQ(f32_at(out), 16.0f);
    EXPECT_EQ(f32_at(out + 4), 5.0f);
    EXPECT_EQ(u32_at(floor_out), 0x80123400u);
    // With no reference object, the lead point is the target's own x, 10.
    call(game::obj_lead_point, {a, 0, target, 0, out, floor_out});
    EXPECT_EQ(f32_at(out), 10.0f);
}

}  // namespace
