// The per-frame brain update, the entry animation driver, platform riding and the line
// marker.

#include <bit>
#include <cmath>
#include <vector>

#include "../../math/game_math.hpp"
#include "../behaviour_records.hpp"
#include "../brain_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace bh = game::behaviour;
namespace br = game::brain;
namespace ob = game::object;
using game::math::frame_time_factor;

constexpr std::uint32_t table = 0x80430000;
constexpr std::uint32_t entry = 0x80430020;
constexpr std::uint32_t frame_routine = 0x00400400;
constexpr std::uint32_t lowest_speed = 0x800FCE30;
constexpr std::uint32_t unsigned_bias = 0x800FCE38;
// Animation references are told apart by their value: a code address is called as a chooser, a
// data address is read as a list, a small number is an id, and -1 keeps the current animation.
constexpr std::uint32_t chooser = 0x00210000;  // a code address
constexpr std::uint32_t list = 0x80100000;     // a data address

class BrainUpdateTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        put_f64(unsigned_bias, 4294967296.0);
        put_f64(lowest_speed, 0.0);
        put_f32(frame_time_factor, 1.0f);
        // Each started call is recorded with its second argument as the index and its third as the
        // flag.
        fake(game::obj_start_checked, [this](std::uint8_t*, MipsContext* c) {
            started.push_back({static_cast<std::int32_t>(vexo::arg_u32(c, 1)), vexo::arg_u32(c, 2)});
        });
    }
    // An actor of `kind` running `entry` whose animation driver has seen it already.
    std::uint32_t running(std::int32_t kind) {
        const std::uint32_t obj = actor(0, kind);
        const std::uint32_t b = obj + ob::brain;
        put_u32(b + br::behaviour_table, table);
        put_u32(b + br::current_entry, entry);
        put_u8(b + br::current_id, 4);
        // animated_id equals current_id, so the driver does not treat the entry as new.
        put_u8(b + br::animated_id, 4);
        put_u8(b + br::anim_index, 0xFF);
        put_u16(b + br::anim_id, 0xFFFF);
        put_f32(b + br::anim_speed, 1.0f);
        put_f32(b + br::anim_speed_factor, 1.0f);
        return obj;
    }
    void animate(std::uint32_t obj) { call(game::brain_entry_anim, {obj, obj + ob::brain}); }
    std::uint8_t finished_count(std::uint32_t obj) { return u8_at(obj + ob::brain + br::finished_count); }
    bool finished(std::uint32_t obj) { return (u32_at(obj + ob::brain + br::flags) & br::flag_anim_finished) != 0; }

    struct Start {
        std::int32_t index;
        std::uint32_t flag;
    };
    std::vector<Start> started;
};

TEST_F(BrainUpdateTest, SkipCountdownHoldsTheBrainWithAZeroFrameFactor) {
    const std::uint32_t obj = running(4);
    const std::uint32_t b = obj + ob::brain;
    int frames = 0;
    put_u32(b + br::frame_routine, frame_routine);
    fake_at(frame_routine, [&](std::uint8_t*, MipsContext*) { ++frames; });
    // For each of the three updates, the countdown drops by one, the frame factor is forced to 0
    // and the frame routine does not run. The fourth update runs the routine and adds one frame
    // factor, 1.0, to entry_time.
    put_u8(b + br::skip_countdown, 3);
    for (int i = 0; i < 3; ++i) {
        put_f32(frame_time_factor, 1.0f);
        call(game::brain_update, {obj, b});
        EXPECT_EQ(f32_at(frame_time_factor), 0.0f);
        EXPECT_EQ(frames, 0);
    }
    EXPECT_EQ(u8_at(b + br::skip_countdown), 0u);
    put_f32(frame_time_factor, 1.0f);
    call(game::brain_update, {obj, b});
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(f32_at(b + br::entry_time), 1.0f);
}

TEST_F(BrainUpdateTest, PreviousPlaceIsTakenBeforeTheMotionForKindTwoAndAfterOtherwise) {
    // For kind 2, the previous position and heading are copied before the frame routine moves the
    // object, so they keep 1.0 and 0.5. For kind 4 they are copied afterwards, so they read 9.0
    // and 1.5. frame_start_position is always taken before the move.
    for (std::int32_t kind : {2, 4}) {
        const std::uint32_t obj = running(kind);
        const std::uint32_t b = obj + ob::brain;
        put_f32(obj + ob::position, 1.0f);
        put_f32(obj + ob::heading, 0.5f);
        put_u32(b + br::frame_routine, frame_routine);
        fake_at(frame_routine, [obj](std::uint8_t* r, MipsContext*) {
            vexo::store_f32(r, obj + ob::position, 9.0f);
            vexo::store_f32(r, obj + ob::heading, 1.5f);
        });
        call(game::brain_update, {obj, b});
        EXPECT_EQ(f32_at(b + br::frame_start_position), 1.0f) << kind;
        EXPECT_EQ(f32_at(b + br::previous_position), kind == 2 ? 1.0f : 9.0f) << kind;
        EXPECT_EQ(f32_at(b + br::previous_heading), kind == 2 ? 0.5f : 1.5f) << kind;
    }
}

TEST_F(BrainUpdateTest, ActorsTrackTheirNavigationNode) {
    const std::uint32_t obj = running(1);
    const std::uint32_t b = obj + ob::brain;
    int advances = 0;
    fake(game::path_nearest_node, [obj](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), obj + ob::position);
        vexo::return_s32(c, 6);
    });
    fake(game::objb_node_advance, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 2), b);
        ++advances;
    });
    // A node of 0xFFFF makes the first update look up the nearest node (6) without advancing. The
    // second update, now holding a node, calls objb_node_advance with the brain as its third
    // argument.
    put_u16(b + br::current_node, 0xFFFF);
    call(game::brain_update, {obj, b});
    EXPECT_EQ(u16_at(b + br::current_node), 6u);
    EXPECT_EQ(advances, 0);
    call(game::brain_update, {obj, b});
    EXPECT_EQ(advances, 1);
}

TEST_F(BrainUpdateTest, WithoutATableOnlyTheSoundSlotAndMarkerAreKept) {
    const std::uint32_t obj = running(4);
    const std::uint32_t b = obj + ob::brain;
    const std::uint32_t handle = 0x80431000;
    put_u32(b + br::behaviour_table, 0);
    put_u32(b + br::sound_slot, handle);
    // A sound slot whose sound id is -1 is released once. No animation starts, and entry_time
    // stays 0.
    put_u32(handle + br::slot_sound_id, 0xFFFFFFFF);
    int released = 0;
    fake(game::obj_release_slot_10c, [&](std::uint8_t*, MipsContext*) { ++released; });
    call(game::brain_update, {obj, b});
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(f32_at(b + br::entry_time), 0.0f);
}

TEST_F(BrainUpdateTest, AnEntryWithoutAnimationFinishesFromItsSecondFrame) {
    const std::uint32_t obj = running(4);
    const std::uint32_t b = obj + ob::brain;
    // The entry's first frame only starts it. Without an animation, each later frame counts as
    // finished, so the count goes 1 and then 2 and obj_start_checked runs every frame.
    put_u8(b + br::animated_id, 3);  // the entry is new to the driver
    animate(obj);
    EXPECT_EQ(finished_count(obj), 0u);
    EXPECT_FALSE(finished(obj));
    animate(obj);
    EXPECT_EQ(finished_count(obj), 1u);
    EXPECT_TRUE(finished(obj));
    animate(obj);
    EXPECT_EQ(finished_count(obj), 2u);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0].index, -1);
}

TEST_F(BrainUpdateTest, TheAnimationEndsAtItsLengthLessTheMarginAndAtAPulse) {
    const std::uint32_t obj = running(4);
    const std::uint32_t b = obj + ob::brain;
    put_u8(b + br::anim_index, 2);
    put_u16(b + br::anim_id, 77);
    put_u16(obj + ob::anim_index, 2);
    put_u16(obj + ob::anim_playing, 2);
    put_u16(obj + ob::anim_length, 30);
    // With a length of 30 and an end margin of 5, the animation ends at time 25: 24.5 is not
    // finished yet, but 25.0 is.
    put_u32(entry + bh::entry_end_margin, 5);
    put_f32(obj + ob::anim_time, 24.5f);
    animate(obj);
    EXPECT_EQ(finished_count(obj), 0u);
    put_f32(obj + ob::anim_time, 25.0f);
    animate(obj);
    EXPECT_EQ(finished_count(obj), 1u);
    EXPECT_TRUE(finished(obj));
    animate(obj);
    EXPECT_EQ(finished_count(obj), 1u) << "counted once while finished";
    // An anim_ended pulse while the animation is finished clears the finished flag and the pulse
    // byte without counting again. A pulse before the end, at time 0, does count.
    put_u8(obj + ob::anim_ended, 1);
    animate(obj);
    EXPECT_EQ(finished_count(obj), 1u);
    EXPECT_FALSE(finished(obj)) << "a pulse reopens the animation";
    EXPECT_EQ(u8_at(obj + ob::anim_ended), 0u);
    put_f32(obj + ob::anim_time, 0.0f);
    put_u8(obj + ob::anim_ended, 1);
    animate(obj);
    EXPECT_EQ(finished_count(obj), 2u) << "a pulse before the end counts";
    // A margin above the length reads as a huge unsigned end time.
    put_u32(entry + bh::entry_end_margin, 40);
    put_f32(obj + ob::anim_time, 1.0e6f);
    animate(obj);
    EXPECT_EQ(finished_count(obj), 2u);
}

TEST_F(BrainUpdateTest, ANewEntryStartsItsAnimationAtItsSpeed) {
    const std::uint32_t obj = running(4);
    const std::uint32_t b = obj + ob::brain;
    put_u8(b + br::animated_id, 3);
    put_u8(b + br::finished_count, 5);
    put_u32(b + br::entry_flags, 0x99);
    put_u32(entry + bh::entry_anim, 0x123);
    put_f32(entry + bh::entry_speed, 3.0f);
    put_u32(entry + bh::entry_flags, bh::flag_anim_argument);
    put_f32(b + br::anim_speed_factor, 0.5f);
    put_f32(frame_time_factor, 2.0f);
    put_u16(obj + ob::anim_index, 4);
    put_u16(obj + ob::anim_playing, 4);
    put_f32(obj + ob::anim_time, 8.0f);
    // The entry's animation 0x123 is picked with a third argument of -1. The result 4 is the
    // animation already playing, so its time is reset to 0 rather than a new animation starting.
    fake(game::obj_anim_pick, [obj](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), obj);
        EXPECT_EQ(vexo::arg_u32(c, 1), 0x123u);
        EXPECT_EQ(static_cast<std::int32_t>(vexo::arg_u32(c, 2)), -1);
        vexo::return_s32(c, 4);
    });
    animate(obj);
    EXPECT_EQ(u8_at(b + br::anim_index), 4u);
    EXPECT_EQ(u16_at(b + br::anim_id), 0x123u);
    EXPECT_EQ(f32_at(obj + ob::anim_time), 0.0f) << "the animation playing is restarted";
    // Starting the entry resets the finished count from 5 to 0, copies the speed and flags from
    // the entry, and saves the brain's old flags 0x99 as previous_entry_flags.
    EXPECT_EQ(finished_count(obj), 0u);
    EXPECT_EQ(f32_at(b + br::anim_speed), 3.0f);
    EXPECT_EQ(u32_at(b + br::previous_entry_flags), 0x99u);
    EXPECT_EQ(u32_at(b + br::entry_flags), bh::flag_anim_argument);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(b + br::animated_id)), 4);
    EXPECT_EQ(f32_at(frame_time_factor), 3.0f);  // 3.0 × 0.5 × 2.0
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].index, 4);
    EXPECT_EQ(started[0].flag, 1u);
}

TEST_F(BrainUpdateTest, AnimationReferencesByKind) {
    struct Case {
        const char* name;
        std::uint32_t reference;
        std::int8_t index_after;
        std::uint16_t id_after;
    };
    const Case cases[] = {
        {"routine", chooser, 6, 31},
        {"list", list, 6, 32},
        {"id", 33, 6, 33},
        {"-1 keeps the animation", 0xFFFFFFFF, 2, 77},
    };
    fake_at(chooser, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 31); });
    // The list lookup gets the list and 2, the value each case puts in anim_index, and returns 32.
    // Every reference then goes through obj_anim_pick, which answers 6.
    fake(game::obj_pick_anim_id, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), list);
        EXPECT_EQ(vexo::arg_u32(c, 2), 2u);
        vexo::return_s32(c, 32);
    });
    fake(game::obj_anim_pick, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 6); });
    for (const Case& c : cases) {
        const std::uint32_t obj = running(4);
        const std::uint32_t b = obj + ob::brain;
        put_u8(b + br::animated_id, 3);
        put_u8(b + br::anim_index, 2);
        put_u16(b + br::anim_id, 77);
        put_u8(b + br::finished_count, 5);
        put_u32(b + br::flags, br::flag_anim_finished);
        put_u32(entry + bh::entry_anim, c.reference);
        animate(obj);
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(b + br::anim_index)), c.index_after) << c.name;
        EXPECT_EQ(u16_at(b + br::anim_id), c.id_after) << c.name;
        // Each case clears the finished flag, even when -1 keeps animation 2 and id 77.
        EXPECT_FALSE(finished(obj)) << c.name;
    }
}

TEST_F(BrainUpdateTest, AHeldEntryChangeOfAnActorKeepsTheAnimation) {
    const std::uint32_t obj = running(1);
    const std::uint32_t b = obj + ob::brain;
    put_u8(b + br::animated_id, 3);
    // With word_198 set on a kind 1 actor, the entry change copies the entry flags and clears
    // word_198, but leaves the animation and its speed of 1.0 unchanged.
    put_u32(b + br::word_198, 1);
    put_u32(entry + bh::entry_anim, 33);
    put_u32(entry + bh::entry_flags, 0x10);
    put_f32(entry + bh::entry_speed, 3.0f);
    fake(game::obj_anim_pick, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "animation changed"; });
    animate(obj);
    EXPECT_EQ(u32_at(b + br::word_198), 0u);
    EXPECT_EQ(u32_at(b + br::entry_flags), 0x10u);
    EXPECT_EQ(f32_at(b + br::anim_speed), 1.0f);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(b + br::animated_id)), 4);
}

class PlatformRideTest : public BrainUpdateTest {
protected:
    void SetUp() override {
        BrainUpdateTest::SetUp();
        rider = actor(0, 1);
        // The rider is a kind 1 actor at (2, 5, 0) with velocity 4 and heading 1. It stands on a
        // kind 2 actor, and bit 1 of its mode bits is set.
        platform = actor(1, 2);
        put_u32(rider + ob::platform, platform);
        put_u32(rider + ob::mode_bits, 1);
        put_f32(rider + ob::position, 2.0f);
        put_f32(rider + ob::position + 4, 5.0f);
        put_f32(rider + ob::velocity, 4.0f);
        put_f32(rider + ob::heading, 1.0f);
        // Since its last update the platform sank from y 1 to y 0 and turned by 0.5.
        put_f32(platform + ob::brain + br::previous_position + 4, 1.0f);
        put_f32(platform + ob::heading, 0.5f);
        // Rotation matrices hold their angle; the transform turns about y by it.
        fake(game::math_mtx_rot_y,
             [](std::uint8_t* r, MipsContext* c) { vexo::store_u32(r, vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)); });
        // The rotation fake turns a point about y by the angle stored in the matrix: x' = x cos a
        // + z sin a and z' = z cos a - x sin a.
        fake(game::math_mtx_xform_points, [](std::uint8_t* r, MipsContext* c) {
            const float a = vexo::load_f32(r, vexo::arg_u32(c, 0));
            const game::math::Vec3 p = game::math::load_vec3(r, vexo::arg_u32(c, 1));
            EXPECT_EQ(vexo::arg_u32(c, 3), 1u);
            game::math::store_vec3(r, vexo::arg_u32(c, 2),
                                   {p.x * std::cos(a) + p.z * std::sin(a), p.y, p.z * std::cos(a) - p.x * std::sin(a)});
        });
        // The move call expects the rider's velocity to be 0 at that moment, and it records the
        // target position passed in its float arguments.
        fake(game::s0_float_1237, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), rider);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), 0x80127120u);
            EXPECT_EQ(vexo::load_f32(r, rider + ob::velocity), 0.0f);
            moved_to = {game::math::float_arg(c, 1), game::math::float_arg(c, 2), game::math::float_arg(c, 3)};
            ++moves;
        });
        fake(game::func_002B0244, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), platform);
            ++notices;
        });
    }
    void ride() { call(game::obj_ride_platform, {rider, rider + ob::brain}); }
    std::uint32_t rider = 0;
    std::uint32_t platform = 0;
    game::math::Vec3 moved_to{};
    int moves = 0;
    int notices = 0;
};

TEST_F(PlatformRideTest, ASinkingPlatformTurnsButDoesNotLowerARiderThatOnlyRises) {
    // Mode bit 0x1000 keeps y at 5 while the platform sinks. Turning (2, 0) by 0.5 gives x = 2 cos
    // 0.5 and z = -2 sin 0.5, the heading grows by 0.5 to 1.5, and the velocity of 4 is back in
    // place after the move.
    put_u32(rider + ob::mode_bits, 1 | 0x1000);
    ride();
    ASSERT_EQ(moves, 1);
    EXPECT_NEAR(moved_to.x, 2.0f * std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(moved_to.y, 5.0f, 1e-5f);
    EXPECT_NEAR(moved_to.z, -2.0f * std::sin(0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(f32_at(rider + ob::heading), 1.5f);
    EXPECT_EQ(f32_at(rider + ob::velocity), 4.0f);
    EXPECT_EQ(notices, 1);
}

TEST_F(PlatformRideTest, OtherRidersSinkWithThePlatform) {
    ride();
    ASSERT_EQ(moves, 1);
    // Without bit 0x1000, the rider drops by the platform's fall from 1 to 0, so y goes from 5 to
    // 4.
    EXPECT_NEAR(moved_to.y, 4.0f, 1e-5f);
}

TEST_F(PlatformRideTest, APlatformThatIsNoActorNeitherMovesNorTurnsTheRider) {
    // A platform of the scenery class still moves the rider once, but to its own position
    // unchanged, with no turn and no call to the notice routine.
    put_u8(platform + ob::record_class, ob::class_scenery);
    ride();
    ASSERT_EQ(moves, 1);
    EXPECT_NEAR(moved_to.x, 2.0f, 1e-5f);
    EXPECT_NEAR(moved_to.y, 5.0f, 1e-5f);
    EXPECT_NEAR(moved_to.z, 0.0f, 1e-5f);
    EXPECT_EQ(f32_at(rider + ob::heading), 1.0f);
    EXPECT_EQ(notices, 0);
}

TEST_F(PlatformRideTest, NothingHappensWithoutAPlatformOfKindTwo) {
    // A platform of kind 4 is ignored, and so is a kind 2 platform when mode bit 1 is clear.
    put_u32(type_of(platform) + game::type_record::kind, 4);
    ride();
    put_u32(type_of(platform) + game::type_record::kind, 2);
    put_u32(rider + ob::mode_bits, 0);
    ride();
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(f32_at(rider + ob::heading), 1.0f);
}

TEST_F(BrainUpdateTest, MarkerSitsBeyondTheLineEnd) {
    constexpr std::uint32_t element = 0x80432000;
    put_f32(0x800FCDD0, 1.0f);
    put_f32(0x800FCDD4, 0.25f);
    int taken = 0;
    fake(game::fx_element_start, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8015A97Cu);
        EXPECT_EQ(vexo::arg_u32(c, 1), br::marker_source);
        ++taken;
        vexo::return_s32(c, static_cast<std::int32_t>(element));
    });
    const std::uint32_t obj = actor(0, 1);
    const std::uint32_t b = obj + ob::brain;
    put_f32(b + br::line_end, 10.0f);
    put_f32(b + br::line_end + 4, -20.0f);
    put_f32(b + br::line_end + 8, 30.0f);
    // line_start is still zero on the new actor. The direction (10, -20, 30) has length about
    // 37.42, so 307.2 along it moves the end to about (92.1, -184.2), which is stored as the int16
    // values 92 and -184.
    call(game::obj_marker_place_002BDE90, {obj, b + br::marker_element, br::marker_source, br::marker_length_bits});
    EXPECT_EQ(u32_at(b + br::marker_element), element);
    // The line runs from the origin to its end; the marker lies 307.2 further along it.
    const float n = std::sqrt(10.0f * 10.0f + 20.0f * 20.0f + 30.0f * 30.0f);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(element + 0x10)), static_cast<std::int16_t>(10.0f + 10.0f / n * 307.2f));
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(element + 0x12)),
              static_cast<std::int16_t>(-20.0f - 20.0f / n * 307.2f));
    EXPECT_EQ(u16_at(element + 0x16), 1u);
    // The 0.25 stored in SetUp's second constant appears at offset 0x0C of the element.
    EXPECT_EQ(f32_at(element + 0x0C), 0.25f);
    // Coinciding ends: the marker sits on the end itself; the element is kept.
    put_f32(b + br::line_start, 10.0f);
    put_f32(b + br::line_start + 4, -20.0f);
    put_f32(b + br::line_start + 8, 30.0f);
    call(game::obj_marker_place_002BDE90, {obj, b + br::marker_element, br::marker_source, br::marker_length_bits});
    // A second placement reuses the element already held, so fx_element_start is called only once.
    // With zero line length, the marker sits exactly on the end.
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(element + 0x10)), 10);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(element + 0x12)), -20);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(element + 0x14)), 30);
}

TEST_F(BrainUpdateTest, NoMarkerWithoutAFreeElement) {
    // When no element is free, the start call returns 0 and the marker slot stays 0.
    fake(game::fx_element_start, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    const std::uint32_t obj = actor(0, 1);
    call(game::obj_marker_place_002BDE90,
         {obj, obj + ob::brain + br::marker_element, br::marker_source, br::marker_length_bits});
    EXPECT_EQ(u32_at(obj + ob::brain + br::marker_element), 0u);
}

}  // namespace
}  // namespace object_test
