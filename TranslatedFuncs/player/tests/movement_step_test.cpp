// The movement step inside the player update: landings, the state routine while a
// camera sequence runs, the lowering toggle, entered floor triangles and pick-ups.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../world/large_records.hpp"
#include "player_fixture.hpp"

namespace player_test {
namespace {

namespace big = game::bigrec;

// Drives the player update routine through the player fixture with its callees stubbed, and checks
// what one movement step writes into the big record or which stubs it calls. Each test seeds
// memory words, sometimes adds a stub whose side effect moves data mid-update, runs update, and
// then reads back record fields or the logged calls and arguments. Tests that loop clear calls
// before each update, so a count covers one update only. PickupScanTest builds on the step fixture
// with two objects in a sixteen-slot pointer list followed by its count word. This table has
// 24-byte rows, and a state's step routine pointer sits at +4 of its row.
constexpr std::uint32_t step_state_table = 0x8010A65C;
// Code address for the fake step routine; writing it into a state's row sends that state's step
// into the counting lambda.
constexpr std::uint32_t step_routine = 0x002E2000;

class MovementStepTest : public PlayerTest {
protected:
    // Runs the base fixture setup first, then stubs the update's callees, so each test sees only
    // the calls it counts or answers.
    void SetUp() override {
        PlayerTest::SetUp();
        stub_update_callees();
    }
    // player_update takes the record address as its only argument.
    void update() { call(game::player_update, {record}); }
    // Writes the string byte by byte; the loop bound is <= strlen, so the terminating zero is
    // written too.
    void put_text(std::uint32_t addr, const char* text) {
        for (std::size_t i = 0; i <= std::strlen(text); ++i)
            put_u8(addr + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
    }
};

// Every case starts off the ground with a downward speed, and every update sets ground_contact to
// 1. Against the -2 threshold, -1 stays silent and -5 and -10 play the surface sound. Only -15,
// past the type's 10 at +0x190, also calls the hit intake.
TEST_F(MovementStepTest, LandingPlaysItsSoundAndHurtsOnlyBeyondTheSafeFallSpeed) {
    put_f32(0x800FDB88, 1.0f);   // fall scale
    put_f32(0x800FDBA0, -2.0f);  // landing threshold
    put_f32(type + 0x190, 10.0f);
    put_f32(type + 0x194, 20.0f);
    put_u32(type + 0x1C, 100);
    put_f32(0x800FDBB0, 256.0f);
    put_f32(0x800FDBB4, 2.0f);
    answers["obj_kind1_low_bits"] = 1;
    std::vector<std::uint32_t> hit_words;
    // The stub copies the first five words of the hit record at the time of the call, from the
    // address passed as the third argument, so the last hurting case's record can be checked after
    // the loop.
    stub_with(
        "bigrec_hit_intake", game::bigrec_hit_intake,
        [&] {
            const std::uint32_t h = last("bigrec_hit_intake")[2];
            hit_words.clear();
            for (std::uint32_t i = 0; i < 5; ++i) hit_words.push_back(u32_at(h + 4 * i));
        },
        3);
    struct Case {
        float fall;
        bool sound, hurt;
    } cases[] = {{-1.0f, false, false}, {-5.0f, true, false}, {-10.0f, true, false}, {-15.0f, true, true}};
    for (const Case& c : cases) {
        calls.clear();
        put_u32(record + big::ground_contact, 0);
        put_f32(record + big::vertical_speed, c.fall);
        update();
        EXPECT_EQ(count("obj_surface_sound"), c.sound ? 1u : 0u) << c.fall;
        EXPECT_EQ(count("bigrec_hit_intake"), c.hurt ? 1u : 0u) << c.fall;
        EXPECT_EQ(u32_at(record + big::ground_contact), 1u);
    }
    // (15 - 10) / (20 - 10) of the type's 100: 50, taken twice as the hit amount.
    EXPECT_EQ(hit_words, (std::vector<std::uint32_t>{0, 100, 0x41CCCCCC, 0x4080, 0}));
    // The hit goes to the record itself, with the record's obj_state field as the second argument.
    EXPECT_EQ(last("bigrec_hit_intake")[0], record);
    EXPECT_EQ(last("bigrec_hit_intake")[1], record + big::obj_state);
    EXPECT_EQ(last("snd_req_server_a_ex"), (Args{0x3730}));
}

// With float_helper_1257 answering 1, only states 19 to 30 run their table routine; states 2, 18
// and 31 skip it. player_try_state32 is still called once per update.
TEST_F(MovementStepTest, WhileTheCameraSequenceRunsOnlyTheDownStatesStep) {
    answers["float_helper_1257"] = 1;
    int ran = 0;
    fake_at(step_routine, [&](std::uint8_t*, MipsContext*) { ++ran; });
    const std::pair<std::uint32_t, bool> cases[] = {{2, false}, {18, false}, {19, true}, {30, true}, {31, false}};
    for (const auto& [state, runs] : cases) {
        // Points the case's row at the fake routine; for state 19 that is 0x8010A65C + 24 * 19 + 4
        // = 0x8010A828.
        put_u32(step_state_table + 24 * state + 4, step_routine);
        ran = 0;
        calls.clear();
        put_u32(record + big::player_state, state);
        update();
        EXPECT_EQ(ran, runs ? 1 : 0) << state;
        EXPECT_EQ(count("player_try_state32"), 1u) << "the state tests still run in state " << state;
    }
    answers["float_helper_1257"] = 0;
    put_u32(record + big::player_state, 2);
    update();
    EXPECT_EQ(ran, 1) << "outside a camera sequence every state steps";
}

// The state tests and zoom update need both a state of at least 2 and a nonzero value. The
// zero-value case stubs bigrec_die (four arguments) for that case only, so its update does not run
// the real routine.
TEST_F(MovementStepTest, StateTestsNeedAStateOfTwoOrMoreAndAValue) {
    const struct {
        std::uint32_t state;
        std::uint32_t value;
        bool tests;
    } cases[] = {{2, 256, true}, {1, 256, false}, {0, 256, false}, {20, 256, true}, {2, 0, false}};
    for (const auto& c : cases) {
        calls.clear();
        put_u32(record + big::player_state, c.state);
        put_u32(record + big::value, c.value);
        if (c.value == 0) stub("bigrec_die", game::bigrec_die, 4);
        update();
        EXPECT_EQ(count("player_try_states_12_10"), c.tests ? 1u : 0u) << c.state << " " << c.value;
        EXPECT_EQ(count("bigrec_zoom_update"), c.tests ? 1u : 0u);
    }
}

// In state 2, a new press of button 0x400 replaces view_flags 0xF0 with exactly 8 rather than
// OR-ing in a bit. second_factor flips 0 to 1 and, on the next update, back to 0. In state 7 an
// update clears a set toggle to 0.
TEST_F(MovementStepTest, LoweringButtonInStateTwoMakesTheViewWordExactlyEightAndToggles) {
    put_f32(type + 0x18C, 1.0f);  // lowering depth
    put_u32(record + big::view_flags, 0xF0);
    put_u32(record + big::buttons_new, 0x400);
    update();
    EXPECT_EQ(u32_at(record + big::view_flags), 8u);
    EXPECT_EQ(u32_at(record + big::second_factor), 1u);
    update();
    EXPECT_EQ(u32_at(record + big::second_factor), 0u);
    put_u32(record + big::player_state, 7);  // other states drop the toggle
    put_u32(record + big::second_factor, 1);
    update();
    EXPECT_EQ(u32_at(record + big::second_factor), 0u);
}

// The areas map gives each triangle its area. The s0_float_1237 stub moves floor_tri from the old
// triangle to the new one during each update. Both passes mark bit 0x400 in the new triangle's
// halfword at +2, but scene_region_enter fires only on the first pass. The same text is written at
// both text addresses.
TEST_F(MovementStepTest, EnteredFloorTriangleRaisesNoSecondAreaEvent) {
    const std::uint32_t old_triangle = 0x80700000, new_triangle = 0x80700100;
    const std::uint32_t old_area = 0x80710000, new_area = 0x80710100;
    areas[old_triangle] = old_area;
    areas[new_triangle] = new_area;
    put_u32(new_area + 0x48, 0x200);
    put_text(0x800FDB48, "stage");
    put_text(0x8015A92C, "stage");
    put_u16(record + big::lives, 1);
    stub("scene_region_enter", game::scene_region_enter, 2);
    stub_with(
        "s0_float_1237", game::s0_float_1237, [&] { put_u32(record + big::floor_tri, new_triangle); }, 4, 1);
    for (int pass = 0; pass < 2; ++pass) {
        put_u32(record + big::floor_tri, old_triangle);
        update();
        EXPECT_EQ(u16_at(new_triangle + 2) & 0x400, 0x400) << pass;
    }
    // One enter call in total, with the world record and the new triangle's area, although two
    // passes entered the triangle.
    EXPECT_EQ(args["scene_region_enter"], (std::vector<Args>{{0x8013DC70, new_area}}));
    // The object-state step after the move reads the world record from its stack word.
    ASSERT_FALSE(args["obj_update_state"].empty());
    EXPECT_EQ(args["obj_update_state"].back()[0], 0x8013DC70u);
    EXPECT_EQ(args["obj_update_state"].back()[4], 0x8013DC70u);
    EXPECT_EQ(args["objlink_spawn_b"].size(), 4u);  // leaving and entering, both passes
    // Leaving passes code 2 for the old triangle, and entering passes code 1 for the new one.
    EXPECT_EQ(args["objlink_spawn_b"][0], (Args{old_triangle, 2, record}));
    EXPECT_EQ(args["objlink_spawn_b"][1], (Args{new_triangle, 1, record}));
}

// Two objects, first and second, each point at +0x18 to a type record 0x200 bytes above them. Each
// type record holds 5.0 at +0x1C and +0x20, with ids 11 and 22 at +0x24. The pointer list starts
// at 0x8015AD2C. Its count word at 0x8015AD6C is 0x40 bytes further on, so the list has sixteen
// slots. The player's char_type is 3.
class PickupScanTest : public MovementStepTest {
protected:
    static constexpr std::uint32_t first = 0x80720000, second = 0x80720400;
    void SetUp() override {
        MovementStepTest::SetUp();
        put_u8(record + big::char_type, 3);
        put_f32(0x800FDBE0, -10.0f);
        for (const std::uint32_t obj : {first, second}) {
            const std::uint32_t t = obj + 0x200;
            put_u32(obj + 0x18, t);
            put_f32(t + 0x1C, 5.0f);
            put_f32(t + 0x20, 5.0f);
        }
        put_u32(first + 0x200 + 0x24, 11);
        put_u32(second + 0x200 + 0x24, 22);
        put_u32(0x8015AD2C, first);
        put_u32(0x8015AD30, second);
        put_u32(0x8015AD6C, 2);
        stub("player_note_area_objects", game::player_note_area_objects, 2);
        stub("bigrec_state_reset", game::bigrec_state_reset, 4, 1);
    }
};

// Both objects are in reach, but the scan takes only the first listed one: the reset gets the
// record, id 11, char_type 3 and two zeros. The area note is called with the word 6 from
// 0x8015AAA8, and view_flags becomes the 0x40 stored at 0x8015B098.
TEST_F(PickupScanTest, TwoTouchedPickupsTakeOnlyTheFirst) {
    put_u32(0x8015B098, 0x40);
    put_u32(0x8015AAA8, 6);
    update();
    EXPECT_EQ(args["bigrec_state_reset"], (std::vector<Args>{{record, 11, 3, 0, 0}}));
    EXPECT_EQ(last("player_note_area_objects"), (Args{record, 6}));
    EXPECT_EQ(u32_at(record + big::view_flags), 0x40u);
}

// First, the first object sits at x 6, past its reach of 5, and the second carries 0x800000 at
// +0x180, so nothing is taken. Next, char_type 1 refuses the first object until its type record
// has flag 0x800000 at +4; after that, exactly one reset follows.
TEST_F(PickupScanTest, OutOfReachUncollectableAndIneligiblePickupsAreSkipped) {
    put_f32(first + 8, 6.0f);           // beyond the radius
    put_u32(second + 0x180, 0x800000);  // not collectable
    update();
    EXPECT_EQ(count("bigrec_state_reset"), 0u);
    put_f32(first + 8, 0.0f);
    put_u8(record + big::char_type, 1);  // type 1 needs the type's flag 0x800000
    update();
    EXPECT_EQ(count("bigrec_state_reset"), 0u);
    put_u32(first + 0x200 + 4, 0x800000);
    update();
    EXPECT_EQ(count("bigrec_state_reset"), 1u);
}

// With the count at 17, an eighteenth slot would overlap the count word itself. Only slots 0 to 15
// are read, so a pointer placed in slot 15 is found and taken with its id 22.
TEST_F(PickupScanTest, CountBeyondTheListReadsOnlyTheListedPointers) {
    put_u32(0x8015AD2C, 0);
    put_u32(0x8015AD30, 0);
    put_u32(0x8015AD6C, 17);  // the word after the 16 pointers is the count itself
    update();
    EXPECT_EQ(count("bigrec_state_reset"), 0u);
    put_u32(0x8015AD2C + 4 * 15, second);
    update();
    EXPECT_EQ(args["bigrec_state_reset"], (std::vector<Args>{{record, 22, 3, 0, 0}}));
}

}  // namespace
}  // namespace player_test
