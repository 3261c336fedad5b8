// Zoom and the overlay model: the toggle and adjust buttons, kinds without zoom, the value
// trailing the target, the overlay's rise, its drawing only with a model and a state, and
// the zoomed start of the field reset.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_zoom_test {
namespace {

// Emulated-memory address of the player record; every field these tests touch is an offset from
// it, and the overlay block below lies inside it at +0xFD0.
constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t overlay = record + 0xFD0;
// SetUp stores this in the record's +0x6D8 word; no test reads anything back from it.
constexpr std::uint32_t sel = 0x80165C60;
constexpr std::uint32_t view = 0x80340000;
constexpr std::uint32_t descriptors = 0x80330000;  // 0x60 bytes per kind
// The scene_table58_entry fake adds its index to this base, so an overlay's model pointer reads as
// model plus that index.
constexpr std::uint32_t model = 0x80350000;
// SetUp gives kind 13's descriptor the overlay id 900 at +0x14; kind 3's descriptor is left
// untouched.
constexpr std::int32_t scope_kind = 13, plain_kind = 3;

class PlayerZoomTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Each sound request is logged by its first argument, so tests compare exact lists of
        // sound ids.
        fake(game::snd_req_server_a_ex,
             [this](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 0)); });
        // Only the scope's overlay id 900 is found, at index 4; any other id gives -1.
        fake(game::scene_find_id,
             [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, vexo::arg_u32(c, 1) == 900 ? 4 : -1); });
        // Returns model plus the index, so 900 found at 4 yields the model + 4 pointer expected in
        // the overlay's +8 word.
        fake(game::scene_table58_entry, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(model + vexo::arg_u32(c, 1)));
        });
        put_u32(record + 0x6D8, sel);
        // A nonzero +0x6E8 word; WithoutValueTheZoomFallsToZero clears it to drop the zoom to
        // zero.
        put_u32(record + 0x6E8, 100 * 256);
        // Table of 27 descriptor pointers for kinds 0 to 26, each descriptor 0x60 bytes past the
        // one before.
        for (std::uint32_t k = 0; k < 27; ++k) put_u32(0x8010BAC8 + 4 * k, descriptors + 0x60 * k);
        put_u16(descriptors + 0x60 * scope_kind + 0x14, 900);  // the scope has an overlay; kind 3 none
        put_f32(0x800FD81C, 8.0f);                             // the scope's limit in the one-player game
        put_f32(0x800FD820, 1.0f);
        put_f32(0x800FD824, 0.5f);  // zoom in and out steps, least target
        put_f32(0x800FD828, 2.0f);
        put_f32(0x800FD82C, 3.0f);
        put_f32(0x800FD830, 0.01f);
        put_f32(0x800FA40C, 0.5f);   // the zoom's own approach rate snaps
        put_f32(0x80104E78, 0.25f);  // frame time
        put_f64(0x800FD6F8, 0.5);    // rise time
        put_f32(0x800FD700, 0.75f);
        put_f32(0x800FD6F0, 0.125f);
    }

    // Held buttons go to +0xD4C and newly pressed ones to +0xD50; the toggle uses bit 0x100, while
    // the adjust cases set only the held word.
    void press(std::uint32_t held, std::uint32_t pressed) {
        put_u32(record + 0xD4C, held);
        put_u32(record + 0xD50, pressed);
    }
    // One zoom step for the record; the overlay advances during it too, since the first test sees
    // the overlay state change after each call.
    void update() { call(game::bigrec_zoom_update, {record}); }
    // Zoom state word: 0 off, 1 on, and 2 after an adjust has moved the target.
    std::int32_t zoom_state() { return vexo::load_s32(rdram, record + 0xF4C); }
    // Overlay state word: 1 after raising, 2 shown, 3 lowering and 0 stopped, as the tests below
    // observe.
    std::int32_t overlay_state() { return vexo::load_s32(rdram, overlay + 0xB4); }

    std::vector<std::uint32_t> sounds;
    std::vector<std::uint32_t> states;
};

// From zoom off with the scope kind, a fresh press of 0x100 turns zoom on with one sound, sets
// +0xF58 and +0xF54 to the 8.0 limit and stores 2 at 0x801647F8.
TEST_F(PlayerZoomTest, ToggleTurnsZoomOnAndRaisesTheOverlay) {
    put_u32(record + 0xBBC, scope_kind);
    press(0x100, 0x100);
    update();
    EXPECT_EQ(zoom_state(), 1);
    EXPECT_EQ(sounds, std::vector<std::uint32_t>{3322});
    EXPECT_EQ(vexo::load_f32(rdram, record + 0xF58), 8.0f);
    EXPECT_EQ(vexo::load_f32(rdram, record + 0xF54), 8.0f);
    EXPECT_EQ(vexo::load_u32(rdram, 0x801647F8), 2u);
    // Both overlay id words take the descriptor's 900; the model word comes from the two scene
    // fakes.
    EXPECT_EQ(vexo::load_s32(rdram, overlay + 4), 900);
    EXPECT_EQ(vexo::load_s32(rdram, overlay + 0), 900);
    EXPECT_EQ(vexo::load_u32(rdram, overlay + 8), model + 4);
    // The overlay rose this step already; a second step shows it.
    EXPECT_EQ(overlay_state(), 1);
    // The buttons are released so the second step does not toggle zoom back off; it only brings
    // the overlay to shown and puts 0.75 from 0x800FD700 into +0xB8.
    press(0, 0);
    update();
    EXPECT_EQ(overlay_state(), 2);
    EXPECT_EQ(vexo::load_f32(rdram, overlay + 0xB8), 0.75f);
}

TEST_F(PlayerZoomTest, KindWithoutZoomNeverZoomsAndTurningToItLowersTheOverlayWithOneSound) {
    // Kind 3 carries no overlay id, and the same press leaves zoom off without any sound.
    put_u32(record + 0xBBC, plain_kind);
    press(0x100, 0x100);
    update();
    EXPECT_EQ(zoom_state(), 0);
    EXPECT_TRUE(sounds.empty());

    // The buttons are still down from the earlier press, so this step with the scope kind turns
    // zoom on.
    put_u32(record + 0xBBC, scope_kind);
    update();
    ASSERT_EQ(zoom_state(), 1);
    // The overlay is forced to shown with a nonzero +0xB8 so that the lowering that follows can be
    // seen.
    put_u32(overlay + 0xB4, 2);
    put_f32(overlay + 0xB8, 5.0f);
    // Cleared so only sounds caused by switching away from the scope are counted.
    sounds.clear();
    put_u32(record + 0xBBC, plain_kind);
    press(0, 0);
    // Two steps but one sound: the first, with the kind now 3, turns zoom off and lowers the
    // overlay; the second, with zoom already off, adds nothing.
    update();
    update();
    EXPECT_EQ(zoom_state(), 0);
    EXPECT_EQ(sounds, std::vector<std::uint32_t>{3322});
    EXPECT_EQ(overlay_state(), 3);
}

// Bit 0x10 must be held for any change: 0x18 zooms in by 0.5 and stops at 8.0 (7.75 gives 8.0, not
// 8.25), 0x14 zooms out by 1.0, 0x1C takes 6.0 to 4.5, and 0x0C leaves the target alone.
TEST_F(PlayerZoomTest, AdjustAppliesZoomInThenZoomOutWithinTheLimits) {
    put_u32(record + 0xBBC, scope_kind);
    // Zoom starts on, and each case sets only the held word, so the toggle never fires.
    put_u32(record + 0xF4C, 1);
    struct Case {
        float target_before;
        std::uint32_t held;
        float target_after;
        std::int32_t state_after;
    };
    for (const Case& c : {Case{4.0f, 0x18, 4.5f, 2}, Case{7.75f, 0x18, 8.0f, 2}, Case{4.0f, 0x14, 3.0f, 2},
                          Case{6.0f, 0x1C, 4.5f, 2}, Case{6.0f, 0x0C, 6.0f, 1}}) {
        SCOPED_TRACE(c.held);
        put_f32(record + 0xF54, c.target_before);
        press(c.held, 0);
        update();
        EXPECT_EQ(vexo::load_f32(rdram, record + 0xF54), c.target_after);
        // The state carries over between cases, so the last row also shows that a step without bit
        // 0x10 brings state 2 back to 1.
        EXPECT_EQ(zoom_state(), c.state_after);
        EXPECT_EQ(vexo::load_f32(rdram, record + 0xF50), c.target_after);  // the snapping rate
    }
}

TEST_F(PlayerZoomTest, WithoutValueTheZoomFallsToZero) {
    put_u32(record + 0xBBC, scope_kind);
    put_u32(record + 0xF4C, 1);
    put_f32(record + 0xF54, 5.0f);
    put_f32(record + 0xF50, 0.005f);
    // With +0x6E8 cleared the target drops to 0, while the zoom state stays at 1.
    put_u32(record + 0x6E8, 0);
    // A slower rate than SetUp's 0.5, yet the small current value 0.005 still reaches exactly 0 in
    // one step.
    put_f32(0x800FA40C, 0.25f);
    update();
    EXPECT_EQ(zoom_state(), 1);
    EXPECT_EQ(vexo::load_f32(rdram, record + 0xF54), 0.0f);
    EXPECT_EQ(vexo::load_f32(rdram, record + 0xF50), 0.0f);
}

TEST_F(PlayerZoomTest, SwingingOverlayMovesAlongItsCurvesInTheOnePlayerGame) {
    // Four doubles each for the rise curve at 0x800FD708 and the fall curve at 0x800FD730.
    const double rise[] = {1.0, 2.0, 3.0, 4.0};
    const double fall[] = {2.0, 1.0, 0.5, 8.0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        put_f64(0x800FD708 + 8 * i, rise[i]);
        put_f64(0x800FD730 + 8 * i, fall[i]);
    }
    put_f32(0x800FD728, 0.25f);
    put_f32(0x800FD750, 0.375f);
    // Overlay id 3203 in both id words; state 1 selects the rise curve.
    put_u32(overlay + 0, 3203);
    put_u32(overlay + 4, 3203);
    put_u32(overlay + 0xB4, 1);
    // A nonzero +0x9C that the rising step clears.
    put_f32(overlay + 0x9C, 9.0f);
    call(game::bigrec_overlay_step, {overlay, record});
    // +0xB8 ends at the frame time 0.25, and +0xA0 takes the 0.25 stored at 0x800FD728.
    EXPECT_EQ(vexo::load_f32(rdram, overlay + 0xB8), 0.25f);
    EXPECT_EQ(vexo::load_f32(rdram, overlay + 0xB0), 9.25f);  // 4 + 3 * (2 - 1 * 0.25)
    EXPECT_EQ(vexo::load_f32(rdram, overlay + 0xA0), 0.25f);
    EXPECT_EQ(vexo::load_f32(rdram, overlay + 0x9C), 0.0f);

    // Lowering from +0xB8 at 0.5: the state stays 3, the height follows the fall curve and +0xA0
    // takes 0.375 from 0x800FD750.
    put_u32(overlay + 0xB4, 3);
    put_f32(overlay + 0xB8, 0.5f);
    call(game::bigrec_overlay_step, {overlay, record});
    EXPECT_EQ(vexo::load_s32(rdram, overlay + 0xB4), 3);
    EXPECT_EQ(vexo::load_f32(rdram, overlay + 0xB0), 8.25f);  // 8 + 0.5 * (1 - 2 * 0.25)
    EXPECT_EQ(vexo::load_f32(rdram, overlay + 0xA0), 0.375f);

    // In a multiplayer mode the model only stops turning; its height stays.
    put_u32(0x801659C0, 2);
    call(game::bigrec_overlay_step, {overlay, record});
    EXPECT_EQ(vexo::load_s32(rdram, overlay + 0xB4), 0);
    EXPECT_EQ(vexo::load_f32(rdram, overlay + 0xB0), 8.25f);
    EXPECT_EQ(vexo::load_f32(rdram, overlay + 0xA0), 0.0f);
}

// Logs each listed drawing call by name, records the second to fourth arguments of "clear" into
// rect, and captures the commands written straight into the display list.
class OverlayDrawTest : public PlayerZoomTest {
protected:
    void SetUp() override {
        PlayerZoomTest::SetUp();
        // Held in an optional so the capture starts in SetUp and lasts for the whole test.
        list.emplace(capture_display_list());
        const std::pair<MipsFunction, const char*> logged[] = {
            {game::gfx_cache_reset, "reset"},       {game::frame_fill_dl, "clear"},
            {game::gfx_draw_model_set1, "model"},   {game::gfx_draw_model_pair, "pair"},
            {game::gfx_state_clear, "state"},       {game::gfx2d_begin, "2d"},
            {game::hud_draw_number_left, "number"}, {game::gfx_set_alpha_override, "alpha"},
            {game::gfx_set_rgb_dither, "dither"}};
        for (auto [f, name] : logged) {
            const std::string n = name;
            fake(f, [this, n](std::uint8_t*, MipsContext* c) {
                calls.push_back(n);
                if (n == "clear") rect = {vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
            });
        }
        put_f32(view + 0x29C, 160.0f);
        put_f32(view + 0x2A0, 120.0f);
        put_f32(view + 0x2A4, 10.0f);
        put_f32(view + 0x2A8, 20.0f);
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        // The word at 0x80164770 + 0x34 points at the record.
        put_u32(0x80164770 + 0x34, record);
        put_u32(0x801659C0, 2);  // the one-player readout is seen elsewhere
    }
    std::optional<testkit::DisplayListCapture> list;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> rect;
};

TEST_F(OverlayDrawTest, DrawsOnlyWithBothModelAndState) {
    // A missing model with state 2, then a model with state 0: each pass does nothing but the
    // cache reset.
    for (auto [with_model, state] : {std::pair{false, 2}, {true, 0}}) {
        calls.clear();
        put_u32(overlay + 8, with_model ? model : 0);
        put_u32(overlay + 0xB4, static_cast<std::uint32_t>(state));
        call(game::bigrec_overlay_draw, {overlay, view});
        EXPECT_EQ(calls, std::vector<std::string>{"reset"});
    }
    // Neither pass wrote a command to the display list.
    EXPECT_TRUE(list->commands().empty());

    put_u32(overlay + 8, model);
    // With a model and state 3 the full sequence runs, with the dither and alpha pair once before
    // the model and once after it.
    put_u32(overlay + 0xB4, 3);
    calls.clear();
    call(game::bigrec_overlay_draw, {overlay, view});
    EXPECT_EQ(calls, (std::vector<std::string>{"reset", "dither", "alpha", "clear", "state", "model", "pair", "2d",
                                               "dither", "alpha"}));
    EXPECT_EQ(rect, (std::vector<std::uint32_t>{10, 170, 20}));
    // The two commands written straight into the display list rather than through a logged call.
    EXPECT_EQ(list->commands(),
              (std::vector<testkit::DisplayListCommand>{{0xE3000C00, 0x00080000}, {0xE3001201, 0x00002000}}));
}

TEST_F(OverlayDrawTest, OnePlayerReadoutDrawsNineNumbers) {
    // Mode word 0 is the one-player game, where the readout adds nine hud_draw_number_left calls.
    put_u32(0x801659C0, 0);
    put_u32(overlay + 8, model);
    put_u32(overlay + 0xB4, 2);
    call(game::bigrec_overlay_draw, {overlay, view});
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("number")), 9);
}

TEST_F(PlayerZoomTest, ZoomedStartShowsTheOverlayOfTheKind) {
    // Stubbed out so the fields prepared below survive the reset.
    fake(game::rec_init_clear, [](std::uint8_t*, MipsContext*) {});
    // Logs the third argument of each state request.
    fake(game::bigrec_set_state, [this](std::uint8_t*, MipsContext* c) { states.push_back(vexo::arg_u32(c, 2)); });
    put_u32(0x8015AD24, 0x4);
    // 2.5 ends up in +0xF50, 6.0 from 0x800FD868 in +0xF58, and 0.5 from 0x800FD86C in the
    // overlay's +0xB8.
    put_f32(0x8015B094, 2.5f);
    put_f32(0x800FD868, 6.0f);
    put_f32(0x800FD86C, 0.5f);
    put_u32(record + 0xBBC, scope_kind);
    // These fields are reset: +0xF14 and +0xEF4 to -1, +0xD60 to 0 and +0xD70 to 1.
    put_u32(record + 0xF14, 7);
    put_f32(record + 0xD60, 3.0f);
    put_u32(record + 0xD70, 0);
    call(game::bigrec_reset_fields, {record});
    // One state request, for state 2; zoom comes on and the overlay starts at shown (2) rather
    // than at 1.
    EXPECT_EQ(states, std::vector<std::uint32_t>{2});
    EXPECT_EQ(zoom_state(), 1);
    EXPECT_EQ(vexo::load_f32(rdram, record + 0xF50), 2.5f);
    EXPECT_EQ(vexo::load_f32(rdram, record + 0xF58), 6.0f);
    EXPECT_EQ(vexo::load_u32(rdram, overlay + 8), model + 4);
    EXPECT_EQ(overlay_state(), 2);
    EXPECT_EQ(vexo::load_f32(rdram, overlay + 0xB8), 0.5f);
    EXPECT_EQ(vexo::load_s32(rdram, record + 0xF14), -1);
    EXPECT_EQ(vexo::load_s32(rdram, record + 0xEF4), -1);
    EXPECT_EQ(vexo::load_f32(rdram, record + 0xD60), 0.0f);
    EXPECT_EQ(vexo::load_u32(rdram, record + 0xD70), 1u);
}

}  // namespace
}  // namespace player_zoom_test
