// Placing new elements: spawn sounds through the sound server, models and lights; elements
// riding on a target or on their owner; the orientation matrix of every facing mode.

#include <gtest/gtest.h>

#include <bit>

#include "fx_fixture.hpp"

namespace behaviour_test {
namespace {

namespace en = game::effect::entry;

constexpr std::uint32_t fx_place_definition = 0x80500000;
constexpr std::uint32_t fx_place_target = 0x80600000;
constexpr std::uint32_t fx_place_owner = 0x80610000;
constexpr std::uint32_t fx_place_light = 0x80620000;
constexpr std::uint32_t fx_place_camera = 0x80630000;
constexpr std::uint32_t fx_place_joints = 0x80640000;

// One sound-server call: the id, the x, y, z position, then the follow and owner words.
struct FxPlaceSound {
    std::uint32_t id;
    float x, y, z;
    std::uint32_t follow;
    std::uint32_t owner;
    bool operator==(const FxPlaceSound&) const = default;
};

class FxPlacementTest : public FxFixture {
protected:
    const std::uint32_t e = slot(0);

    void SetUp() override {
        FxFixture::SetUp();
        // x and y come from argument registers 2 and 3, while z, follow and owner are read from
        // the stack; the position words are float bits.
        fake(game::snd_server_main, [this](std::uint8_t* r, MipsContext* c) {
            played.push_back({vexo::arg_u32(c, 1), std::bit_cast<float>(vexo::arg_u32(c, 2)),
                              std::bit_cast<float>(vexo::arg_u32(c, 3)),
                              std::bit_cast<float>(vexo::stack_arg_u32(r, c, 0)), vexo::stack_arg_u32(r, c, 1),
                              vexo::stack_arg_u32(r, c, 2)});
        });
        // Each looping sound is recorded as an (element, sound id) pair.
        fake(game::fx_element_play_sound, [this](std::uint8_t*, MipsContext* c) {
            loops.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        // The light test shows that light kind 0xFF asks for no light; tests that need a model or
        // a light write real kinds.
        put_u8(fx_place_definition + en::model_kind, 0xFF);
        put_u8(fx_place_definition + en::light_kind, 0xFF);
        put_position(e, 1.0f, 2.0f, 3.0f);
    }

    void put_position(std::uint32_t rec, float x, float y, float z) {
        put_f32(rec + el::position, x);
        put_f32(rec + el::position + 4, y);
        put_f32(rec + el::position + 8, z);
    }

    void put_vec(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }

    void expect_vec(std::uint32_t at, float x, float y, float z) {
        EXPECT_EQ(f32_at(at), x);
        EXPECT_EQ(f32_at(at + 4), y);
        EXPECT_EQ(f32_at(at + 8), z);
    }

    // A float matrix that only moves points.
    void put_translation(std::uint32_t m, float x, float y, float z) {
        // Floats 0, 5, 10 and 15 form the diagonal; the move goes in floats 12 to 14, starting at
        // byte 48.
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        put_vec(m + 48, x, y, z);
    }

    // Returns the matrix address that fx_facing_matrix leaves as its result; 0 means it gave no
    // matrix.
    std::uint32_t facing_matrix(std::int8_t mode, std::uint32_t camera) {
        put_u8(e + el::facing, static_cast<std::uint8_t>(mode));
        call(game::fx_facing_matrix, {e, camera});
        return v0();
    }

    std::vector<FxPlaceSound> played;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> loops;
};

TEST_F(FxPlacementTest, SpawnSoundOnceAtThePositionOrLoopingForTheListedIds) {
    struct Case {
        std::uint16_t id;
        std::int16_t sound;
        std::uint32_t flags;
        bool plays_once, loops;
    };
    // Ids 2233, 37 and 4028 loop sound 4032 instead of playing the definition's sound once.
    // flag_no_spawn_sound stops both the one-shot and the loop, and so does a definition sound of
    // 0.
    const Case cases[] = {
        {7, 300, 0, true, false},
        {7, 300, el::flag_no_spawn_sound, false, false},
        {2233, 300, 0, false, true},
        {37, 300, 0, false, true},
        {4028, 300, 0, false, true},
        {4028, 300, el::flag_no_spawn_sound, false, false},
        {37, 0, 0, false, false},
        {7, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        played.clear();
        loops.clear();
        put_u16(e + el::effect_id, c.id);
        put_u32(e + el::flags, c.flags);
        put_u16(fx_place_definition + en::spawn_sound, static_cast<std::uint16_t>(c.sound));
        call(game::fx_element_attach, {e, fx_place_definition});
        if (c.plays_once) {
            // The one-shot plays at the element's position with follow 0 and owner 0xFFFFFFFF.
            EXPECT_EQ(played, (std::vector<FxPlaceSound>{{300, 1.0f, 2.0f, 3.0f, 0, 0xFFFFFFFFu}})) << "id " << c.id;
        } else {
            EXPECT_TRUE(played.empty()) << "id " << c.id;
        }
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> looping{{e, 4032}};
        EXPECT_EQ(loops, c.loops ? looping : decltype(loops){}) << "id " << c.id;
    }
}

TEST_F(FxPlacementTest, ModelAndLightFromTheDefinition) {
    std::vector<std::uint32_t> models;
    fake(game::draw3d_trail_attach, [&](std::uint8_t*, MipsContext* c) {
        models = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
    });
    std::uint32_t light_record = fx_place_light;
    // The light pool is asked for kind 4; whatever record it returns is stored in the element, and
    // 0 means no light was free.
    fake(game::fx_element_start_indexed, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), fxg::light_pool);
        EXPECT_EQ(vexo::arg_u32(c, 1), 4u);
        vexo::return_s32(c, static_cast<std::int32_t>(light_record));
    });
    put_u8(fx_place_definition + en::model_kind, 3);
    put_u8(fx_place_definition + en::light_kind, 4);
    // Coordinates are truncated toward zero into the halfwords at 0x10 to 0x14: -2.7 gives -2, 5.9
    // gives 5 and 300.5 gives 300.
    put_position(e, -2.7f, 5.9f, 300.5f);
    put_f32(e + el::light_strength, 0.5f);
    // Strength 0.5 x light_factor 3 gives the 1.5 at offset 0x0C.
    put_f32(fxg::light_factor, 3.0f);
    call(game::fx_element_attach, {e, fx_place_definition});
    EXPECT_EQ(models, (std::vector<std::uint32_t>{fxg::drawing_record, e, 3}));
    EXPECT_EQ(u32_at(e + el::light), fx_place_light);
    EXPECT_EQ(u16_at(fx_place_light + 0x16), 1u);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(fx_place_light + 0x10)), -2) << "truncated toward zero";
    EXPECT_EQ(u16_at(fx_place_light + 0x12), 5u);
    EXPECT_EQ(u16_at(fx_place_light + 0x14), 300u);
    EXPECT_EQ(f32_at(fx_place_light + 0x0C), 1.5f);

    light_record = 0;
    // A stale 0x1234 shows that the attach overwrites the light word when no record is returned.
    put_u32(e + el::light, 0x1234);
    call(game::fx_element_attach, {e, fx_place_definition});
    EXPECT_EQ(u32_at(e + el::light), 0u) << "no free light";
    put_u8(fx_place_definition + en::light_kind, 0xFF);
    put_u32(e + el::light, 0x1234);
    call(game::fx_element_attach, {e, fx_place_definition});
    EXPECT_EQ(u32_at(e + el::light), 0u) << "no light asked for";
}

TEST_F(FxPlacementTest, RiderOnTargetWithoutJointsSitsAtItsPosition) {
    // No joint array is written at the target's 0xB4 word here, unlike in the joint test.
    put_u16(e + el::effect_id, 48);
    put_u32(e + el::flags, el::flag_rides_target);
    put_u32(e + el::target, fx_place_target);
    put_position(fx_place_target, 7.0f, 8.0f, 9.0f);
    put_vec(e + el::direction, 0.0f, 1.0f, 0.0f);
    put_vec(e + el::velocity, 4.0f, 5.0f, 6.0f);
    // 0x55 in the scratch word shows that following clears it.
    put_u32(e + el::follow_scratch, 0x55);
    const std::uint32_t out = 0x80650000;
    call(game::fx_element_follow, {e, out, out + 12});
    expect_vec(e + el::position, 7.0f, 8.0f, 9.0f);
    expect_vec(e + el::direction, 0.0f, 1.0f, 0.0f);
    expect_vec(out, 7.0f, 8.0f, 9.0f);
    // The second output receives the velocity, not the direction.
    expect_vec(out + 12, 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(u32_at(e + el::follow_scratch), 0u);
}

TEST_F(FxPlacementTest, RiderOnTargetJointTakesTheJointMatrixOfItsPart) {
    put_u16(e + el::effect_id, 5000);
    put_u32(e + el::flags, el::flag_rides_target);
    put_u32(e + el::target, fx_place_target);
    // The target's 0xB4 word points at the joint matrices; part 1 is the 64-byte matrix at offset
    // 64.
    put_u32(fx_place_target + 0xB4, fx_place_joints);
    put_u8(e + el::part_index, 1);
    // Joint 1: a quarter turn about Z (x to y) and a move by (10, 20, 30), in 16.16 fixed point.
    const std::int16_t joint[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    // Only the 16 integer halfwords are written, so every entry is a whole number.
    for (std::uint32_t i = 0; i < 16; ++i) put_u16(fx_place_joints + 64 + 2 * i, static_cast<std::uint16_t>(joint[i]));
    put_f32(0x800FA26C, 1.0f / 65536.0f);  // the fixed-point scale of the cartridge
    put_f32(0x800FA270, 1.0f);
    put_vec(e + el::local_position, 1.0f, 0.0f, 0.0f);
    put_vec(e + el::velocity, 2.0f, 0.0f, 0.0f);
    call(game::fx_element_follow, {e, 0, 0});
    // (1, 0, 0) turns to (0, 1, 0) and moves by (10, 20, 30) to (10, 21, 30). The velocity (2, 0,
    // 0) is only turned, which gives direction (0, 2, 0).
    expect_vec(e + el::position, 10.0f, 21.0f, 30.0f);
    expect_vec(e + el::direction, 0.0f, 2.0f, 0.0f);
}

TEST_F(FxPlacementTest, RiderWithAnUnlistedIdKeepsItsPosition) {
    // With id 7 the position stays (1, 2, 3), although the scratch word is still cleared.
    put_u16(e + el::effect_id, 7);
    put_u32(e + el::flags, el::flag_rides_target);
    put_u32(e + el::target, fx_place_target);
    put_position(fx_place_target, 7.0f, 8.0f, 9.0f);
    put_u32(e + el::follow_scratch, 0x55);
    call(game::fx_element_follow, {e, 0, 0});
    expect_vec(e + el::position, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(u32_at(e + el::follow_scratch), 0u);
}

TEST_F(FxPlacementTest, RiderOnOwnerTakesTheOwnersMatrix) {
    put_u32(e + el::flags, el::flag_rides_owner);
    put_vec(e + el::local_position, 1.0f, 1.0f, 1.0f);
    put_u32(e + el::owner, fx_place_owner);
    // The owner's matrix at 0x74 moves by (5, 6, 7), so local (1, 1, 1) lands at (6, 7, 8).
    put_translation(fx_place_owner + 0x74, 5.0f, 6.0f, 7.0f);
    call(game::fx_element_follow, {e, 0, 0});
    expect_vec(e + el::position, 6.0f, 7.0f, 8.0f);

    // A player's owner: the pose record of its large record.
    const std::uint32_t large = 0x80660000, pose = 0x80670000;
    // Flag 0x100000 at 0x114 sends the lookup through the large record at 0x1E8 and then its pose
    // record at 0x6DC, whose matrix sits at 0x160. The result is (1, 1, 1) + (-1, -2, -3) = (0,
    // -1, -2).
    put_u32(fx_place_owner + 0x114, 0x100000);
    put_u32(fx_place_owner + 0x1E8, large);
    put_u32(large + 0x6DC, pose);
    put_translation(pose + 0x160, -1.0f, -2.0f, -3.0f);
    call(game::fx_element_follow, {e, 0, 0});
    expect_vec(e + el::position, 0.0f, -1.0f, -2.0f);

    // Without a pose record the large record builds the transform.
    put_u32(large + 0x6DC, 0);
    // The fake fills the matrix buffer it is given with a move by 100, so (1, 1, 1) becomes (101,
    // 1, 1).
    fake(game::obj_build_transform, [this, large](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), large);
        put_translation(vexo::arg_u32(c, 1), 100.0f, 0.0f, 0.0f);
    });
    call(game::fx_element_follow, {e, 0, 0});
    expect_vec(e + el::position, 101.0f, 1.0f, 1.0f);
}

TEST_F(FxPlacementTest, RiderOnOwnerWithoutOwnerKeepsItsPosition) {
    put_u32(e + el::flags, el::flag_rides_owner);
    put_vec(e + el::local_position, 9.0f, 9.0f, 9.0f);
    // No owner is written; the output still receives the unchanged position.
    const std::uint32_t out = 0x80650000;
    call(game::fx_element_follow, {e, out, 0});
    expect_vec(e + el::position, 1.0f, 2.0f, 3.0f);
    expect_vec(out, 1.0f, 2.0f, 3.0f);
}

TEST_F(FxPlacementTest, FacingModesWithoutGroundOrDirection) {
    struct Case {
        std::int8_t mode;
        std::uint32_t camera;
        std::uint32_t expected;
    };
    // Mode -6 gives camera + 0xE7C, and modes -4 and -1 give camera + 0xE3C; without a camera, -6
    // and -4 give 0. Mode -5 gives flat_matrix even with no camera. Modes -7, 3, 127, -9 and -128
    // give 0.
    const Case cases[] = {
        {-7, fx_place_camera, 0},
        {-6, fx_place_camera, fx_place_camera + 0xE7C},
        {-6, 0, 0},
        {-5, 0, fxg::flat_matrix},
        {-4, fx_place_camera, fx_place_camera + 0xE3C},
        {-1, fx_place_camera, fx_place_camera + 0xE3C},
        {-4, 0, 0},
        {3, fx_place_camera, 0},
        {127, fx_place_camera, 0},
        {-9, fx_place_camera, 0},
        {-128, fx_place_camera, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(facing_matrix(c.mode, c.camera), c.expected) << "mode " << int{c.mode};
}

TEST_F(FxPlacementTest, EdgeFacingModesTurnByHeadingZeroWithoutAskingForATriangle) {
    // The fake fails the test if it is ever called, because no triangle is passed.
    fake(game::coll_tri_edge_heading, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "no triangle to ask about"; });
    std::vector<std::uint32_t> angles;
    fake(game::math_mtx_rot_y, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), fxg::shared_matrix);
        angles.push_back(vexo::arg_u32(c, 1));
    });
    // Modes 0, 1 and 2 all build the shared matrix with a y turn of angle 0.
    for (std::int8_t mode : {0, 1, 2}) EXPECT_EQ(facing_matrix(mode, 0), fxg::shared_matrix);
    EXPECT_EQ(angles, (std::vector<std::uint32_t>{0, 0, 0}));
}

TEST_F(FxPlacementTest, GroundFacingSwitchesToFlatAboveTheHeightConstant) {
    std::vector<std::uint32_t> tilts;
    // The ground query reports height 0.5 for triangle argument 0.
    fake(game::coll_tri_point_query, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0u);
        vexo::set_fpr_f32(c, 0, 0.5f);
    });
    // Both tilt fakes write the identity quaternion (0, 0, 0, 1) and record which of them ran.
    fake(game::coll_tri_tilt_quat, [&](std::uint8_t* r, MipsContext* c) {
        tilts.push_back(1);
        for (std::uint32_t i = 0; i < 3; ++i) vexo::store_f32(r, vexo::arg_u32(c, 0) + 4 * i, 0.0f);
        vexo::store_f32(r, vexo::arg_u32(c, 0) + 12, 1.0f);
    });
    fake(game::coll_tri_tilt_quat_a, [&](std::uint8_t* r, MipsContext* c) {
        tilts.push_back(2);
        for (std::uint32_t i = 0; i < 3; ++i) vexo::store_f32(r, vexo::arg_u32(c, 0) + 4 * i, 0.0f);
        vexo::store_f32(r, vexo::arg_u32(c, 0) + 12, 1.0f);
    });
    put_f32(fxg::ground_distance, 2.0f);
    // 0.5 + 2 = 2.5: at this height the near mode still tilts to the ground through
    // coll_tri_tilt_quat.
    put_position(e, 0.0f, 2.5f, 0.0f);  // exactly the distance above the ground
    EXPECT_EQ(facing_matrix(el::facing_ground_near, 0), fxg::shared_matrix);
    put_position(e, 0.0f, 2.5001f, 0.0f);
    // Just above that height the near mode returns flat_matrix and asks for no tilt, while the
    // plain ground mode tilts anyway, through coll_tri_tilt_quat_a.
    EXPECT_EQ(facing_matrix(el::facing_ground_near, 0), fxg::flat_matrix);
    EXPECT_EQ(facing_matrix(el::facing_ground, 0), fxg::shared_matrix);
    EXPECT_EQ(tilts, (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace behaviour_test
