// The game-mode handlers: making the next mode current through the mode table, the mode
// change requests, scene entry selection and the text-list drawer.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace {

using Notes = std::vector<std::string>;

// Base of the mode record that every handler below receives as its first argument; each following
// record constant is a fixed offset from it, so they all move with it.
constexpr std::uint32_t modes_record = 0x8013D8C0;
constexpr std::uint32_t mode = modes_record + 0x2881C;
constexpr std::uint32_t previous_mode = modes_record + 0x28818;
constexpr std::uint32_t next_mode = modes_record + 0x28820;
// A single byte, read with u8_at: the tests expect 2 after a timed or skipped request and 1 after
// the checked entry starts its transition.
constexpr std::uint32_t fade_state = modes_record + 0x28825;
constexpr std::uint32_t fade_level = modes_record + 0x28828;
constexpr std::uint32_t clock = modes_record + 0x28814;
constexpr std::uint32_t credit = modes_record + 0x28870;
constexpr std::uint32_t reset_pending = modes_record + 0x28830;
// A global word outside the record; a handler that acts on a press clears it, and one that ignores
// the press leaves it as it was.
constexpr std::uint32_t pressed = 0x80132814;
// Entries are 12 bytes apart and indexed by mode, so mode 5's entry starts at 12 × 5 = 60 bytes
// in, and its first word holds the enter handler address.
constexpr std::uint32_t game_modes_mode_table = 0x80104EC0;
// An address with no code behind it; fake_at installs a recorder there so the handler call can be
// observed.
constexpr std::uint32_t enter_handler = 0x0FF00000;

class GameModesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Installing fakes after a fatal setup failure would act on a fixture that is not ready,
        // so the method returns early.
        if (HasFatalFailure()) return;
        fake(game::current_rec_release, [this](std::uint8_t*, MipsContext*) { notes_.push_back("release"); });
        // Both fakes record their first argument cast to signed, so the sound stop's all-bits-set
        // argument reads as "-1" and not as an unsigned number.
        for (auto [function, name] : std::initializer_list<std::pair<MipsFunction, const char*>>{
                 {game::snd_req_stop_all_except, "stop sounds"}, {game::input_rumble_req_a, "rumble"}}) {
            fake(function, [this, name = std::string(name)](std::uint8_t*, MipsContext* c) {
                notes_.push_back(name + " " + std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 0))));
            });
        }
    }

    // One ordered log shared by every fake, so the tests check the order of calls as well as which
    // calls happen.
    Notes notes_;
};

TEST_F(GameModesTest, TheSwitchWaitsForFullCreditAndNoPendingReset) {
    struct Case {
        std::uint32_t credit, reset;
        bool switches;
    };
    // Only a credit of exactly 2 with no pending reset switches; credits 1 and 3 both fail, so the
    // check is an equality and not "at least 2".
    for (const Case& c : {Case{2, 0, true}, Case{1, 0, false}, Case{3, 0, false}, Case{2, 1, false}}) {
        // Every field is rewritten each pass because a switching case changes both the mode and
        // the clock.
        put_u32(mode, 3);
        put_u32(next_mode, 5);
        put_f32(clock, 9.0f);
        put_u32(credit, c.credit);
        put_u32(reset_pending, c.reset);
        call(game::mode_switch_pending, {modes_record});
        EXPECT_EQ(u32_at(mode), c.switches ? 5u : 3u) << c.credit << " " << c.reset;
        EXPECT_EQ(f32_at(clock), c.switches ? 0.0f : 9.0f) << c.credit << " " << c.reset;
    }
}

TEST_F(GameModesTest, TheNewModesEnterHandlerRunsAfterSoundAndRumbleStop) {
    // Mode 5's table entry gets the fake handler address; mode 6's entry is left empty for the
    // second half of the test.
    put_u32(game_modes_mode_table + 12 * 5, enter_handler);
    fake_at(enter_handler, [this](std::uint8_t*, MipsContext* c) {
        // The handler's first argument minus the record base; "enter 0" shows it received the
        // record pointer itself.
        notes_.push_back("enter " + std::to_string(vexo::arg_u32(c, 0) - modes_record));
    });
    put_u32(credit, 2);
    put_u32(next_mode, 5);
    call(game::mode_switch_pending, {modes_record});
    EXPECT_EQ(notes_, (Notes{"release", "stop sounds -1", "rumble 0", "enter 0"}));

    notes_.clear();
    put_u32(next_mode, 6);  // no enter handler: only the mode word and the clock change
    call(game::mode_switch_pending, {modes_record});
    EXPECT_EQ(u32_at(mode), 6u);
    EXPECT_EQ(notes_, (Notes{"release", "stop sounds -1", "rumble 0"}));
}

TEST_F(GameModesTest, ATimedRequestSwitchesOnlyAfterTheTimeOrOnAPress) {
    // A scale the timed request reads: with the 5.0 time passed below, the threshold is 5.0 × 2.0
    // = 10.0, and the clock must be strictly above it.
    put_f32(0x800FB14C, 2.0f);
    struct Case {
        float clock;
        std::uint32_t pressed, on_press;
        std::uint32_t result, next;
    };
    const std::vector<Case> cases = {
        {10.0f, 0, 0, 0, 0},     // equal to time x scale: no switch
        {10.5f, 0, 0, 1, 7},     // past it
        {1.0f, 0x20, 9, 1, 9},   // any press with a press mode
        {1.0f, 0x20, 0, 0, 0},   // a press without one
    };
    for (const Case& c : cases) {
        put_u8(fade_state, 0);
        put_u32(next_mode, 0);
        put_f32(clock, c.clock);
        put_u32(pressed, c.pressed);
        // The time goes in as the raw bits of a float in an integer argument slot; 7 is the mode
        // set when the time runs out, and on_press is the mode a press selects, with 0 meaning
        // presses are ignored.
        call(game::mode_request_after_time, {modes_record, std::bit_cast<std::int32_t>(5.0f), 7, c.on_press});
        const std::string label = std::to_string(c.clock) + " " + std::to_string(c.pressed);
        EXPECT_EQ(v0(), c.result) << label;
        EXPECT_EQ(u32_at(next_mode), c.next) << label;
        EXPECT_EQ(u8_at(fade_state), c.result == 1 ? 2 : 0) << label;
        // A press is consumed only when a press mode is given; in the last case 0x20 stays because
        // nothing acted on it.
        EXPECT_EQ(u32_at(pressed), c.on_press != 0 ? 0u : c.pressed) << label;
    }
}

TEST_F(GameModesTest, ACheckedEntrySkipsOnStartWaitsForTheRecordOrEntersTheTransition) {
    std::int32_t ready = 1;
    // The record check result is controlled through `ready`, so each phase below can choose
    // whether the record is ready.
    fake(game::current_rec_check_dc, [&ready](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, ready); });
    put_u32(mode, 4);

    // Start (0x1000) with skip mode 8 skips at once: it returns 2, queues mode 8, sets the fade
    // byte to 2 and consumes the press.
    put_u32(pressed, 0x1000);
    call(game::mode_enter_checked, {modes_record, 6, 8});
    EXPECT_EQ(v0(), 2u);
    EXPECT_EQ(u32_at(next_mode), 8u);
    EXPECT_EQ(u8_at(fade_state), 2);
    EXPECT_EQ(u32_at(pressed), 0u);

    ready = 0;
    put_u32(pressed, 0x1000);
    call(game::mode_enter_checked, {modes_record, 6, 0});  // Start without a skip mode goes the normal way
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(mode), 4u);
    EXPECT_EQ(u32_at(pressed), 0x1000u);

    // Start is still pressed here, but with no skip mode it is ignored; once the record is ready
    // the call returns 0, saves mode 4 as previous, switches to mode 3, queues mode 6 and starts
    // the fade at 0.
    ready = 1;
    // A nonzero fade level makes its reset to 0.0 observable.
    put_f32(fade_level, 0.7f);
    call(game::mode_enter_checked, {modes_record, 6, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(mode), 3u);
    EXPECT_EQ(u32_at(previous_mode), 4u);
    EXPECT_EQ(u32_at(next_mode), 6u);
    EXPECT_EQ(u8_at(fade_state), 1);
    EXPECT_EQ(f32_at(fade_level), 0.0f);
}

TEST_F(GameModesTest, ASelectedSceneEntryReachesTheWorldAsItsComplement) {
    std::int32_t entry = 0;
    fake(game::current_rec_select_entry, [&entry](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, entry); });
    for (MipsFunction f : {game::viewset_init, game::plist_build, game::scene_setup, game::world_reload_buffers,
                           game::world_load_buffer_a, game::world_load_buffer_b}) {
        // These calls have no effect in the test, so only the state calls are recorded.
        fake(f, [](std::uint8_t*, MipsContext*) {});
    }
    std::vector<std::int32_t> states;
    fake(game::world_set_state_1ce3c, [&states](std::uint8_t*, MipsContext* c) {
        states.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
    });
    // Set to 5 beforehand so that its reset to 0 by the first call can be observed.
    put_u32(0x801659C0, 5);
    call(game::mode_enter_scene_entry, {modes_record, 0x1234});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(0x801659C0), 0u);
    EXPECT_EQ(u8_at(0x80165B5D), 1);
    entry = 4;
    call(game::mode_enter_scene_entry, {modes_record, 0x1234});
    entry = -1;
    call(game::mode_enter_scene_entry, {modes_record, 0x1234});
    EXPECT_EQ(v0(), 0u);
    // The world receives the bitwise complement of the entry: ~0 = -1 and ~4 = -5; the entry -1
    // makes no state call and the handler returns 0.
    EXPECT_EQ(states, (std::vector<std::int32_t>{-1, -5}));
}

TEST_F(GameModesTest, TheTextListDrawsEachLineStepByStepUntilTheZeroWord) {
    put_u32(0x801149E0, 320);
    put_u32(0x801149E4, 240);
    put_f32(0x801149E8, 1.0f);
    put_f32(0x801149EC, 2.0f);
    put_f64(0x800FB130, 0.5);
    put_f64(0x800FB138, 0.25);
    put_f64(0x800FB140, 0.5);
    put_f32(0x800FB148, 1.0f);
    Notes calls;
    fake(game::frame_clear_dl, [&calls](std::uint8_t*, MipsContext* c) {
        calls.push_back("clear " + std::to_string(vexo::arg_u32(c, 1)) + "x" + std::to_string(vexo::arg_u32(c, 2)));
    });
    fake(game::gfx2d_load_texture, [&calls](std::uint8_t*, MipsContext* c) {
        calls.push_back("texture " + std::to_string(vexo::arg_u32(c, 0)));
    });
    fake(game::gfx2d_set_pair_b8, [&calls](std::uint8_t*, MipsContext* c) {
        // The scale pair arrives in float registers 12 and 14, and std::to_string prints six
        // decimals, hence "0.750000".
        calls.push_back("scale " + std::to_string(vexo::fpr_f32(c, 12)) + " " + std::to_string(vexo::fpr_f32(c, 14)));
    });
    fake(game::gfx2d_draw_string, [&calls](std::uint8_t*, MipsContext* c) {
        calls.push_back("text " + std::to_string(vexo::arg_u32(c, 0)) + " at " + std::to_string(vexo::arg_u32(c, 1)) +
                        "," + std::to_string(vexo::arg_u32(c, 2)));
    });
    const std::uint32_t list = 0x80200000;
    // A list of string pointers ended by a zero word; the drawer walks it 4 bytes at a time.
    put_u32(list, 0x80201000);
    put_u32(list + 4, 0x80202000);
    put_u32(list + 8, 0);
    // y = 111 of 222 lines on a 240-line screen = 120; x scale 1 x 3 x 0.25 (tall screen),
    // y scale 2 x 1.5 x 0.5 = 1.5; line step 10 -> 15 pixels.
    call(game::mode_draw_text_list, {modes_record, 1, list, 40, 111, 10, std::bit_cast<std::int32_t>(3.0f),
                                     std::bit_cast<std::int32_t>(1.5f)});
    // The clear uses the screen size stored above, and each line is drawn 15 pixels below the one
    // before it: 120, then 135.
    EXPECT_EQ(calls, (Notes{"clear 320x240", "texture 2", "scale 0.750000 1.500000",
                            "text " + std::to_string(0x80201000u) + " at 40,120",
                            "text " + std::to_string(0x80202000u) + " at 40,135"}));
    EXPECT_EQ(f32_at(0x8015B160), 1.0f);

    calls.clear();
    put_u32(list, 0);
    // With a 0 second argument the frame clear is not called, and with an empty list no text is
    // drawn, though the texture and scale are still set.
    call(game::mode_draw_text_list, {modes_record, 0, list, 40, 111, 10, std::bit_cast<std::int32_t>(3.0f),
                                     std::bit_cast<std::int32_t>(1.5f)});
    EXPECT_EQ(calls, (Notes{"texture 2", "scale 0.750000 1.500000"}));
}

}  // namespace
