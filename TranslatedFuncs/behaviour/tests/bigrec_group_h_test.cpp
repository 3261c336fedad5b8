// The first large-record handlers of group H: mode value, marker, re-typing, list checks, the
// view block, the switch into state 3, the move and air steps, stops, damping and halts.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Tests the first handlers of group H on a large record and its object. The handlers cover the
// mode value, a 2D marker, re-typing from a table entry, list checks, view-block setup, the switch
// into state 3, the move and air steps, stops, damping and halts. Routines from other parts of the
// game are faked at their game addresses. `log_at` appends each call's name and a0..a3 to `calls`
// and `args`, so tests can compare the order and arguments. The constants are fixed addresses for
// the record, object, sub-record, selection, platform and the global mode word.
constexpr std::uint32_t group_h_large = 0x80300000;
constexpr std::uint32_t group_h_object = 0x80310000;
constexpr std::uint32_t group_h_sub = 0x80320000;
constexpr std::uint32_t group_h_selection = 0x80330000;
constexpr std::uint32_t group_h_mode = 0x801659C0;
constexpr std::uint32_t group_h_platform = 0x803C0000;

// Routines of other parts of the game, faked at their game addresses.
constexpr std::uint32_t at_find_record28 = 0x00202F70;
constexpr std::uint32_t at_find_entry = 0x00280164;
constexpr std::uint32_t at_scaled_value = 0x002D6D10;
constexpr std::uint32_t at_view_sway_walk = 0x002D0BA8;
constexpr std::uint32_t at_approach = 0x002646DC;
constexpr std::uint32_t at_mouse_look = 0x002CF978;
constexpr std::uint32_t at_walk_motion = 0x002CFC1C;
constexpr std::uint32_t at_kind1_link = 0x0023C120;
constexpr std::uint32_t at_point_delta = 0x0023C158;
constexpr std::uint32_t at_flag_15ac = 0x002D70A4;
constexpr std::uint32_t at_play_sound = 0x002D71F4;
constexpr std::uint32_t at_current_field38 = 0x00232718;
constexpr std::uint32_t at_float_helper = 0x0023272C;
constexpr std::uint32_t at_state_check = 0x00203C8C;
constexpr std::uint32_t at_rumble_off = 0x002D54D8;
constexpr std::uint32_t at_gfx2d_begin = 0x0020CE5C;
constexpr std::uint32_t at_draw_image = 0x0020F428;

class BigrecGroupHFirstTest : public testkit::GameTest {
protected:
    void put_s32(std::uint32_t at, std::int32_t v) { put_u32(at, static_cast<std::uint32_t>(v)); }
    std::int32_t s32_at(std::uint32_t at) { return static_cast<std::int32_t>(u32_at(at)); }
    // Records the call and its a0..a3 and answers `result`.
    void log_at(std::uint32_t addr, std::string name, std::uint32_t result = 0) {
        // The name and result are captured by value, so each fake keeps them after log_at returns.
        fake_at(addr, [this, name, result](std::uint8_t*, MipsContext* c) {
            calls.push_back(name);
            args.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, static_cast<std::int32_t>(result));
        });
    }
    std::vector<std::string> calls;
    std::vector<std::vector<std::uint32_t>> args;
};

TEST_F(BigrecGroupHFirstTest, ModeValueByMode) {
    struct Case {
        std::uint32_t mode;
        std::int16_t expected;
    };
    put_u32(0x80124EE8, 0x0001FFFE);  // the low half plus 1 is -1 + ... = 0xFFFF
    // Modes 0 and 3 give 1. Every other listed mode gives -1; for mode 6 that is the word's low
    // half 0xFFFE plus 1. Every call also clears +0x13A8.
    for (const Case c : {Case{0, 1}, {3, 1}, {6, -1}, {1, -1}, {2, -1}, {4, -1}, {5, -1}, {7, -1}, {8, -1}, {9, -1}}) {
        put_u32(group_h_mode, c.mode);
        put_u16(group_h_large + 0x6EE, 0x1234);
        put_u32(group_h_large + 0x13A8, 77);
        call(game::bigrec_mode_value, {group_h_large});
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(group_h_large + 0x6EE)), c.expected) << "mode " << c.mode;
        EXPECT_EQ(u32_at(group_h_large + 0x13A8), 0u);
    }
    put_u32(group_h_mode, 6);
    put_u32(0x80124EE8, 0x00050029);
    call(game::bigrec_mode_value, {group_h_large});
    EXPECT_EQ(u16_at(group_h_large + 0x6EE), 0x2Au) << "mode 6: the low half of the word plus 1";
}

TEST_F(BigrecGroupHFirstTest, DrawMarkerPlacesImage508InTheViewCorner) {
    constexpr std::uint32_t view = 0x80340000;
    // This byte is the mode passed on to the 2D begin call.
    put_u8(0x801659B8, 3);
    put_u32(0x801149E0, 320);
    put_u32(0x801149E4, 240);
    put_f32(0x800FE200, -20.0f);
    put_f32(view + 0x29C, 640.0f);
    put_f32(view + 0x2A0, 480.0f);
    put_f32(view + 0x2A4, -40000.0f);  // x falls outside 16 bits
    put_f32(view + 0x2A8, 10.0f);
    // The scale of 2.9 reaches both scale arguments as 2.0, so only its whole part is kept.
    put_f32(group_h_large + 0xF18, 2.9f);
    std::uint32_t mode_seen = 0;
    std::vector<std::uint32_t> drawn;
    fake_at(at_gfx2d_begin, [&](std::uint8_t*, MipsContext* c) { mode_seen = vexo::arg_u32(c, 0); });
    fake_at(at_draw_image, [&](std::uint8_t* r, MipsContext* c) {
        drawn = {vexo::arg_u32(c, 0),         vexo::arg_u32(c, 1),          vexo::arg_u32(c, 2),
                 vexo::arg_u32(c, 3),         vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1),
                 vexo::stack_arg_u32(r, c, 2)};
    });
    call(game::bigrec_draw_marker, {group_h_large, view});
    EXPECT_EQ(mode_seen, 3u);
    // x = -40000 + 640 - 40 = -39400, kept to 16 bits: 26136; y = 10 + 480 - 40 = 450.
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{508, 2, 26136, 450, std::bit_cast<std::uint32_t>(2.0f),
                                                 std::bit_cast<std::uint32_t>(2.0f), 1}));
}

TEST_F(BigrecGroupHFirstTest, RetypeFallsBackTwiceAndCopiesTheEntry) {
    constexpr std::uint32_t record28 = 0x80350000;
    constexpr std::uint32_t entry = 0x80360000;
    // +0x6D8 points at a selection. Its byte +1 (9) is cleared, and its byte +0 with the mode
    // chooses the id, while +0x6E0 (4) holds the record's own id.
    put_u32(group_h_large + 0x6D8, group_h_selection);
    put_u8(group_h_selection + 1, 9);
    put_u8(group_h_large + 0x6E0, 4);
    put_u32(record28 + 0x10, 0x33);
    put_u8(entry + 0x12, 0x56);
    put_u8(entry + 0x14, 0x78);
    put_f32(entry + 0x100, 1.5f);
    put_f32(entry + 0x104, 2.5f);
    put_f32(entry + 0x108, 3.5f);
    std::uint32_t id_seen = 0;
    fake_at(at_find_record28, [&](std::uint8_t*, MipsContext* c) {
        id_seen = vexo::arg_u32(c, 0);
        vexo::return_s32(c, static_cast<std::int32_t>(record28));
    });
    std::vector<std::vector<std::uint32_t>> searches;
    fake_at(at_find_entry, [&](std::uint8_t*, MipsContext* c) {
        searches.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        // Only every third search succeeds, so the key 0x33 found through the id, then -1 for the
        // key, then -1 for both are tried in turn.
        vexo::return_s32(c, searches.size() % 3 == 0 ? static_cast<std::int32_t>(entry) : 0);
    });
    fake_at(at_scaled_value, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 100); });

    put_u32(group_h_mode, 5);  // the selection byte is 0: the record's own id
    call(game::bigrec_retype_by_record28, {group_h_large});
    EXPECT_EQ(id_seen, 4u);
    EXPECT_EQ(u8_at(group_h_selection + 1), 0u);
    EXPECT_EQ(searches,
              (std::vector<std::vector<std::uint32_t>>{
                  {0x8013DC70, 11, 0x33}, {0x8013DC70, 11, 0xFFFFFFFF}, {0x8013DC70, 0xFFFFFFFF, 0xFFFFFFFF}}));
    EXPECT_EQ(u32_at(group_h_large + 0x18), entry);
    EXPECT_EQ(u8_at(group_h_large + 1), 0x56u);
    EXPECT_EQ(u8_at(group_h_large + 2), 0x78u);
    EXPECT_EQ(u8_at(group_h_large + 3), 0xFFu);
    EXPECT_EQ(f32_at(group_h_large + 0x50), 1.5f);
    EXPECT_EQ(f32_at(group_h_large + 0x54), 2.5f);
    EXPECT_EQ(f32_at(group_h_large + 0x58), 3.5f);
    // Both health words get the faked scaled value 100 shifted left by 8, which is 25600.
    EXPECT_EQ(u32_at(group_h_large + 0x6E8), 100u << 8);
    EXPECT_EQ(u32_at(group_h_large + 0x184), 100u << 8);

    put_u8(group_h_selection, 1);  // a selection made in mode 5 uses record 18
    call(game::bigrec_retype_by_record28, {group_h_large});
    EXPECT_EQ(id_seen, 18u);

    // An empty table: the record keeps its copies and still gets its health.
    searches.clear();
    fake_at(at_find_entry, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    put_u32(group_h_large + 0x6E8, 0);
    call(game::bigrec_retype_by_record28, {group_h_large});
    EXPECT_EQ(u32_at(group_h_large + 0x18), 0u);
    EXPECT_EQ(u8_at(group_h_large + 1), 0x56u);
    EXPECT_EQ(f32_at(group_h_large + 0x50), 1.5f);
    EXPECT_EQ(u32_at(group_h_large + 0x6E8), 100u << 8);
}

TEST_F(BigrecGroupHFirstTest, PauseCheckStopsRumbleOnlyWhenEveryGateIsOpen) {
    struct Case {
        std::uint32_t field38, helper, mode, paused, check;
        bool rumble_off;
    };
    // Each case after the first closes one gate. Rumble stops only when field38 is 0, the helper
    // is 0, the mode is 1, the pause byte is 0 and the state check is 1.
    for (const Case c : {Case{0, 0, 1, 0, 1, true},
                         {1, 0, 1, 0, 1, false},
                         {0, 1, 1, 0, 1, false},
                         {0, 0, 0, 0, 1, false},
                         {0, 0, 1, 1, 1, false},
                         {0, 0, 1, 0, 0, false}}) {
        calls.clear();
        args.clear();
        log_at(at_current_field38, "field38", c.field38);
        log_at(at_float_helper, "helper", c.helper);
        log_at(at_state_check, "check", c.check);
        log_at(at_rumble_off, "rumble_off");
        put_u32(group_h_mode, c.mode);
        put_u8(0x80124ECF, static_cast<std::uint8_t>(c.paused));
        call(game::bigrec_list_pause_check, {0x80164770});
        const bool off = !calls.empty() && calls.back() == "rumble_off";
        EXPECT_EQ(off, c.rumble_off) << c.field38 << c.helper << c.mode << c.paused << c.check;
        if (off) {
            EXPECT_EQ(args.back()[0], 0x80164770u);
        }
        // Restores the originals so the next case's log_at starts from fresh fakes.
        restore_fakes();
    }
}

TEST_F(BigrecGroupHFirstTest, CountActiveWalksTheList) {
    constexpr std::uint32_t header = 0x80370000;
    call(game::bigrec_list_count_active, {header});
    EXPECT_EQ(v0(), 0u) << "an empty list";
    const std::uint32_t records[] = {0x80380000, 0x80390000, 0x803A0000};
    put_u32(header + 0x34, records[0]);
    put_u32(records[0] + 0x15F0, records[1]);
    put_u32(records[1] + 0x15F0, records[2]);
    put_u32(records[0] + 0x6D0, 1);
    // Records count as active when +0x6D0 is non-zero, including a value with only bit 31 set, so
    // records 0 and 2 give 2.
    put_u32(records[2] + 0x6D0, 0x80000000);
    call(game::bigrec_list_count_active, {header});
    EXPECT_EQ(v0(), 2u);
}

TEST_F(BigrecGroupHFirstTest, ViewBlockInit) {
    constexpr std::uint32_t block = 0x803B0000;
    for (std::uint32_t at = 0; at < 0xBC; at += 4) put_u32(block + at, 0xDEADBEEF);
    put_f32(0x800FE204, 4.0f);
    put_f32(0x800FE208, 8.0f);
    put_f32(0x800FE20C, 12.0f);
    put_f32(0x800FE210, 16.0f);
    call(game::rec_view_block_init, {block});
    EXPECT_EQ(u32_at(block + 0), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(block + 4), 0xFFFFFFFFu);
    for (const std::uint32_t at : {0x8u, 0x9Cu, 0xA4u, 0xA8u, 0xACu, 0xB4u, 0xB8u})
        EXPECT_EQ(u32_at(block + at), 0u) << at;
    // +0x90 and +0x94 both take the 8.0 at 0x800FE208; +0x98, +0xA0 and +0xB0 take 12.0, 16.0 and
    // 4.0.
    EXPECT_EQ(f32_at(block + 0x90), 8.0f);
    EXPECT_EQ(f32_at(block + 0x94), 8.0f);
    EXPECT_EQ(f32_at(block + 0x98), 12.0f);
    EXPECT_EQ(f32_at(block + 0xA0), 16.0f);
    EXPECT_EQ(f32_at(block + 0xB0), 4.0f);
    EXPECT_EQ(u32_at(block + 0xC), 0xDEADBEEFu) << "other words are left alone";
}

TEST_F(BigrecGroupHFirstTest, SmallHandlers) {
    call(game::bigrec_handler_zero, {group_h_large});
    EXPECT_EQ(v0(), 0u);
    for (const MipsFunction f : {game::obj_clear_velocity_002D7EF4, game::obj_clear_velocity_002D83EC}) {
        put_f32(group_h_object + 0x1C, 1.0f);
        put_f32(group_h_object + 0x20, 2.0f);
        put_f32(group_h_object + 0x24, 3.0f);
        call(f, {group_h_large, group_h_object});
        EXPECT_EQ(f32_at(group_h_object + 0x1C), 0.0f);
        EXPECT_EQ(f32_at(group_h_object + 0x20), 0.0f);
        EXPECT_EQ(f32_at(group_h_object + 0x24), 0.0f);
    }
    // These five routines only have to run without touching anything the test checks.
    for (const std::uint32_t empty : {0x002D7FF4u, 0x002D7FFCu, 0x002D83FCu, 0x002D8404u, 0x002D8444u})
        call_at(empty, {group_h_large, group_h_object});
    put_u32(0x80126EC0, 0xFFFFFFFF);
    call(game::flag_126ec0_clear, {});
    // Only bit 0x00100000 is cleared from the flag word.
    EXPECT_EQ(u32_at(0x80126EC0), 0xFFEFFFFFu);
    call(game::bigrec_set_current, {group_h_large});
    EXPECT_EQ(u32_at(0x80171A40), group_h_large);
}

// The record starts in state 7 with 0x70 at +0xCE8, animation 999 and time 5.0. Entry 3 of a
// 24-byte-per-entry table holds 0x103 and animation 2003. The double at 0x800FE218 is the value
// the speeds are compared with.
class BigrecGroupHState3Test : public BigrecGroupHFirstTest {
protected:
    void SetUp() override {
        BigrecGroupHFirstTest::SetUp();
        put_u32(group_h_large + 0xCD0, 7);
        put_u32(group_h_large + 0xCE8, 0x70);
        put_u32(group_h_large + 0x114, 0x00800002);
        put_u32(group_h_large + 0xFC8, 999);
        put_f32(group_h_large + 0xCDC, 5.0f);
        put_u32(0x8010A668 + 24 * 3, 0x103);
        put_u32(0x8010A66C + 24 * 3, 2003);
        put_f64(0x800FE218, 0.1);  // not representable as a float
    }
};

TEST_F(BigrecGroupHState3Test, SpeedsAtTheRestValueKeepTheState) {
    put_f64(0x800FE218, 0.5);
    // Both speeds equal to the 0.5 compare value leave the state, and the 0x00800000 flag,
    // unchanged.
    put_f32(group_h_large + 0xD60, 0.5f);
    put_f32(group_h_large + 0xD64, 0.5f);
    call(game::bigrec_to_state3_when_moving, {group_h_large, group_h_object});
    EXPECT_EQ(u32_at(group_h_large + 0xCD0), 7u);
    EXPECT_EQ(u32_at(group_h_large + 0x114), 0x00800002u);
}

TEST_F(BigrecGroupHState3Test, ComparesInDoublePrecision) {
    // 0.1f widened differs from the double 0.1, although 0.1 narrowed is 0.1f.
    for (const std::uint32_t side : {0u, 1u}) {
        put_u32(group_h_large + 0xCD0, 7);
        put_u32(group_h_large + 0xCE8, 0x70);
        // Each side puts 0.1f in one speed and 0.0 in the other, and both switch to state 3.
        put_f32(group_h_large + 0xD60, side ? static_cast<float>(0.0) : 0.1f);
        put_f32(group_h_large + 0xD64, side ? 0.1f : static_cast<float>(0.0));
        call(game::bigrec_to_state3_when_moving, {group_h_large, group_h_object});
        EXPECT_EQ(u32_at(group_h_large + 0xCD0), 3u) << side;
    }
    // The switch saves the old state in +0xCD4 and the old +0xCE8 in +0xCE4. It loads entry 3's
    // 0x103 and 2003, clears bit 0x00800000 of +0x114, and zeroes the time.
    EXPECT_EQ(u32_at(group_h_large + 0xCD4), 7u);
    EXPECT_EQ(u32_at(group_h_large + 0xCE4), 0x70u);
    EXPECT_EQ(u32_at(group_h_large + 0xCE8), 0x103u);
    EXPECT_EQ(u32_at(group_h_large + 0xFC8), 2003u);
    EXPECT_EQ(u32_at(group_h_large + 0x114), 0x00000002u);
    EXPECT_EQ(f32_at(group_h_large + 0xCDC), 0.0f);
}

TEST_F(BigrecGroupHState3Test, TheEnterHookMayMoveOn) {
    constexpr std::uint32_t hook = 0x00400300;
    put_u32(0x8010A6A4, hook);
    put_u32(0x8010A668 + 24 * 4, 0x104);
    put_u32(0x8010A66C + 24 * 4, 0);
    put_f32(group_h_large + 0xD60, 1.0f);
    std::vector<std::uint32_t> seen;
    // The hook at the word 0x8010A6A4 sees the record, the object and a state already set to 3.
    // Moving to state 4 makes +0xCE8 take entry 4's 0x104, and because the state is no longer 3
    // the time is not reset.
    fake_at(hook, [&](std::uint8_t* r, MipsContext* c) {
        seen = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::load_u32(r, group_h_large + 0xCD0)};
        vexo::store_u32(r, group_h_large + 0xCD0, 4);
    });
    call(game::bigrec_to_state3_when_moving, {group_h_large, group_h_object});
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{group_h_large, group_h_object, 3}));
    EXPECT_EQ(u32_at(group_h_large + 0xCE8), 0x104u);
    EXPECT_EQ(u32_at(group_h_large + 0xFC8), 999u) << "animation id 0 keeps the record's";
    EXPECT_EQ(f32_at(group_h_large + 0xCDC), 5.0f) << "the time is reset only in state 3";
}

TEST_F(BigrecGroupHFirstTest, MoveStepCallsThePlayerRoutinesAndPicksTheAnimation) {
    log_at(at_view_sway_walk, "sway");
    log_at(at_approach, "approach");
    log_at(at_mouse_look, "mouse");
    log_at(at_walk_motion, "walk");
    struct Case {
        float x, z;
        std::int32_t anim;
    };
    // Zero speeds, including -0.0, give 2660. Equal magnitudes pick by sign: (1, 1) gives 2661 and
    // (-1, -1) gives 2664.
    for (const Case c : {Case{0.0f, 0.0f, 2660},
                         {1.0f, 2.0f, 2663},
                         {-2.0f, -1.0f, 2662},
                         {1.0f, 1.0f, 2661},
                         {-1.0f, -1.0f, 2664},
                         {0.0f, -1.0f, 2664},
                         {-0.0f, 0.0f, 2660}}) {
        calls.clear();
        args.clear();
        put_f32(group_h_large + 0xD60, c.x);
        put_f32(group_h_large + 0xD64, c.z);
        call(game::bigrec_move_step, {group_h_large, group_h_object});
        EXPECT_EQ(s32_at(group_h_large + 0xFC8), c.anim) << c.x << " " << c.z;
    }
    // `calls` is cleared on each case, so these checks see the last case. The approach call gets
    // +0xDD8, 0 and 0.25f, and the mouse and walk calls get the tables 0x8010A548 and 0x8010A50C
    // in a2.
    EXPECT_EQ(calls, (std::vector<std::string>{"sway", "approach", "mouse", "walk"}));
    EXPECT_EQ(args[0][0], group_h_large);
    EXPECT_EQ(args[0][1], group_h_object);
    EXPECT_EQ(args[1],
              (std::vector<std::uint32_t>{group_h_large + 0xDD8, 0, std::bit_cast<std::uint32_t>(0.25f), args[1][3]}));
    EXPECT_EQ(args[2][2], 0x8010A548u);
    EXPECT_EQ(args[3][2], 0x8010A50Cu);
}

TEST_F(BigrecGroupHFirstTest, AirStepAddsThePlatformsMotionAndWorldVelocity) {
    put_u32(group_h_object + 0x18, group_h_sub);
    put_f32(group_h_sub + 0x24, 3.0f);
    put_f32(0x800FE220, 2.0f);
    put_f32(group_h_object + 0x1C, 1.0f);
    put_f32(group_h_object + 0x24, 1.0f);
    fake_at(at_kind1_link,
            [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(group_h_platform)); });
    fake_at(at_point_delta, [](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), group_h_platform);
        vexo::store_f32(r, vexo::arg_u32(c, 1), 0.5f);
        vexo::store_f32(r, vexo::arg_u32(c, 1) + 4, 0.25f);
        vexo::store_f32(r, vexo::arg_u32(c, 1) + 8, -1.0f);
    });
    log_at(at_flag_15ac, "flag_15ac");
    log_at(at_play_sound, "sound");
    put_u32(group_h_mode, 0);
    call(game::bigrec_air_step, {group_h_large, group_h_object});
    // x and z gain the platform's delta: 1 + 0.5 and 1 - 1. The y of 6.25 comes from the delta's
    // 0.25, the sub-record's 3.0 and the 2.0 at 0x800FE220. In mode 0 the flag call is followed by
    // sound 14.
    EXPECT_EQ(f32_at(group_h_object + 0x1C), 1.5f);
    EXPECT_EQ(f32_at(group_h_object + 0x20), 6.25f);
    EXPECT_EQ(f32_at(group_h_object + 0x24), 0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"flag_15ac", "sound"}));
    EXPECT_EQ(args[1][1], 14u);

    // In another mode, with the scale below the limit: the world velocity from the speeds, no sound.
    calls.clear();
    put_u32(group_h_mode, 2);
    put_f32(0x800FE224, 1.0f);
    put_f32(0x80124EC4, 0.5f);
    put_f32(group_h_large + 0x6C, 0.75f);
    // The sine-like fake checks that f12 holds +0x6C (0.75) and answers 0.5 as s; the other
    // answers 2.0 as c. With speeds 2 and 3 these give the expected -7 and -2.5.
    fake_at(0x002DE150, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 12), 0.75f);
        vexo::set_fpr_f32(c, 0, 0.5f);
    });
    fake_at(0x002DE040, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
    put_f32(group_h_large + 0xD60, 2.0f);
    put_f32(group_h_large + 0xD64, 3.0f);
    put_f32(group_h_large + 0xDA4, 9.0f);
    call(game::bigrec_air_step, {group_h_large, group_h_object});
    EXPECT_EQ(f32_at(group_h_large + 0xDA0), -7.0f);  // -(s x) - c z
    EXPECT_EQ(f32_at(group_h_large + 0xDA4), 0.0f);
    EXPECT_EQ(f32_at(group_h_large + 0xDA8), -2.5f);  // -(c x) + s z
    EXPECT_TRUE(calls.empty());

    put_f32(0x80124EC4, 1.0f);  // not below the limit: nothing
    put_f32(group_h_large + 0xDA0, 9.0f);
    call(game::bigrec_air_step, {group_h_large, group_h_object});
    EXPECT_EQ(f32_at(group_h_large + 0xDA0), 9.0f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(BigrecGroupHFirstTest, AirStepInMode0SkipsTheSoundWhileLinked) {
    put_u32(group_h_object + 0x18, group_h_sub);
    fake_at(at_kind1_link, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    log_at(at_flag_15ac, "flag_15ac", 1);
    log_at(at_play_sound, "sound");
    put_u32(group_h_mode, 0);
    // With +0x15B0 set, the flag call runs but sound 14 is skipped; clearing it brings the sound
    // back.
    put_u32(group_h_large + 0x15B0, 1);
    call(game::bigrec_air_step, {group_h_large, group_h_object});
    EXPECT_EQ(calls, (std::vector<std::string>{"flag_15ac"}));
    calls.clear();
    put_u32(group_h_large + 0x15B0, 0);
    call(game::bigrec_air_step, {group_h_large, group_h_object});
    EXPECT_EQ(calls, (std::vector<std::string>{"flag_15ac", "sound"}));
}

TEST_F(BigrecGroupHFirstTest, SideSpeedBySign) {
    put_f32(0x800FE228, -7.0f);
    put_f32(0x800FE22C, 7.0f);
    put_f32(0x800FE230, 4.0f);
    for (const float sign : {-0.5f, 0.0f, 0.5f}) {
        put_f32(group_h_large + 0xD44, sign);
        call(game::bigrec_side_speed_set, {group_h_large, group_h_object});
        // A negative +0xD44 takes -7 from 0x800FE228, while 0 and positive values take 7 from
        // 0x800FE22C. Object +0x20 gets 4.0 each time.
        EXPECT_EQ(f32_at(group_h_large + 0xD64), sign < 0.0f ? -7.0f : 7.0f) << sign;
        EXPECT_EQ(f32_at(group_h_object + 0x20), 4.0f);
    }
}

TEST_F(BigrecGroupHFirstTest, StopAndDampThenSound) {
    put_f64(0x800FE238, 0.5);
    put_f64(0x800FE240, 0.25);
    put_f32(0x800FE248, -1.0f);
    put_f32(group_h_large + 0xD60, 4.0f);
    put_f32(group_h_large + 0xD64, -2.0f);
    put_f32(group_h_object + 0x20, -8.0f);  // damped to -2, floored at -1
    put_u32(group_h_large + 0xFB0, 5);
    put_u32(group_h_large + 0x6DC, 0x803D0000);
    put_f32(group_h_object + 8, 1.0f);
    put_f32(group_h_object + 0xC, 2.0f);
    put_f32(group_h_object + 0x10, 3.0f);
    log_at(0x002D9BFC, "sound_id", 321);
    log_at(0x0024BA50, "stop");
    log_at(0x00292E10, "bob_reset");
    log_at(0x002C4D88, "slot_reset");
    std::vector<std::uint32_t> request;
    fake_at(0x0024B628, [&](std::uint8_t* r, MipsContext* c) {
        calls.push_back("sound");
        request = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1),          vexo::arg_u32(c, 2),
                   vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1)};
    });
    call(game::bigrec_stop_and_damp, {group_h_large, group_h_object});
    // The sound id is asked with +0xFB0 (5), and its answer 321 goes to the stop call. +0x6DC and
    // +0x1090 go to the two resets. The final request sends 14982 with the object's x, y and z,
    // then 0 and -1.
    EXPECT_EQ(calls, (std::vector<std::string>{"sound_id", "stop", "bob_reset", "slot_reset", "sound"}));
    EXPECT_EQ(args[0][1], 5u);
    EXPECT_EQ(args[1][0], 321u);
    EXPECT_EQ(args[2][0], 0x803D0000u);
    EXPECT_EQ(args[3][0], group_h_large + 0x1090);
    // Both speeds are halved by the double 0.5: 4 -> 2 and -2 -> -1. +0xFB0 is cleared.
    EXPECT_EQ(f32_at(group_h_large + 0xD60), 2.0f);
    EXPECT_EQ(f32_at(group_h_large + 0xD64), -1.0f);
    EXPECT_EQ(f32_at(group_h_object + 0x20), -1.0f);
    EXPECT_EQ(u32_at(group_h_large + 0xFB0), 0u);
    EXPECT_EQ(request,
              (std::vector<std::uint32_t>{14982, std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(2.0f),
                                          std::bit_cast<std::uint32_t>(3.0f), 0, 0xFFFFFFFF}));
}

TEST_F(BigrecGroupHFirstTest, DampingAndHalts) {
    put_f64(0x800FE250, 0.1);
    put_f32(group_h_large + 0xD60, 3.0f);
    put_f32(group_h_large + 0xD64, -3.0f);
    put_f32(group_h_object + 0x20, 1.0f);
    call(game::bigrec_damp_speeds, {group_h_large, group_h_object});
    // Each value is scaled by the double 0.1 and then narrowed, so the expected values are
    // computed the same way.
    EXPECT_EQ(f32_at(group_h_large + 0xD60), static_cast<float>(3.0 * 0.1));
    EXPECT_EQ(f32_at(group_h_large + 0xD64), static_cast<float>(-3.0 * 0.1));
    EXPECT_EQ(f32_at(group_h_object + 0x20), static_cast<float>(0.1));

    put_f32(0x800FE258, 6.0f);
    put_f32(group_h_object + 0x1C, 1.0f);
    call(game::bigrec_halt, {group_h_large, group_h_object});
    EXPECT_EQ(f32_at(group_h_large + 0xD60), 0.0f);
    EXPECT_EQ(f32_at(group_h_large + 0xD64), 0.0f);
    // Halting zeroes both speeds and the object's +0x1C and loads +0xD80 from 0x800FE258.
    EXPECT_EQ(f32_at(group_h_large + 0xD80), 6.0f);
    EXPECT_EQ(f32_at(group_h_object + 0x1C), 0.0f);

    put_f32(group_h_object + 0x24, 1.0f);
    log_at(0x0044DDD4, "nodes");
    log_at(0x002D65F8, "node_1364");
    call(game::bigrec_halt_release_sounds, {group_h_large, group_h_object});
    EXPECT_EQ(f32_at(group_h_object + 0x24), 0.0f);
    // Both routines get the record as a0, after the object's +0x24 is zeroed.
    EXPECT_EQ(calls, (std::vector<std::string>{"nodes", "node_1364"}));
    EXPECT_EQ(args[0][0], group_h_large);
    EXPECT_EQ(args[1][0], group_h_large);
}

}  // namespace
}  // namespace behaviour_test
