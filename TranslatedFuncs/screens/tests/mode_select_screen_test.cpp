// The mode selection screen and its preview pictures: the row of mode items and the item of the
// selected mode focused on opening, selection on focus moves, zoom, the closing directions, and
// the previews' fades and the sound once per settled selection.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/menu_screen_records.hpp"
#include "screens/tests/menu_screen_fixture.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace mode_select_screen_test {
namespace {

namespace gs = game::game_state;
namespace md = game::game_state::mode_data;
namespace ms = game::menu_screen;
namespace ob = game::uiobj;
using menu_screen_fixture::bits;

// Mode m sits at index m - 1, so mode 1 is at the base address.
constexpr std::uint32_t mode_records = 0x80400000;  // 48 bytes per mode, mode m at m - 1
// Each entry starts with three picture words, which SetUp fills as 0x00410000 + 0x100 * m + w.
constexpr std::uint32_t pictures = 0x80401000;      // 28 bytes per mode
constexpr std::uint32_t mode_record(std::uint32_t m) { return mode_records + 48 * (m - 1); }
constexpr std::uint32_t picture_entry(std::uint32_t m) { return pictures + 28 * (m - 1); }

class ModeSelectTest : public menu_screen_fixture::MenuScreenTest {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        fake(game::find_record48, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(mode_record(vexo::arg_u32(c, 0))));
        });
        fake(game::id_table28_slot, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(picture_entry(vexo::arg_u32(c, 0))));
        });
        // Besides recording the mode, writes it into state_selected_mode as a selection would, so
        // later reads see it.
        fake(game::s1_select_record48, [this](std::uint8_t*, MipsContext* c) {
            selections.push_back(vexo::arg_u32(c, 0));
            put_u32(gs::state_selected_mode, vexo::arg_u32(c, 0));
        });
        fake(game::snd_req_stream_start,
             [this](std::uint8_t*, MipsContext* c) { played.push_back(vexo::arg_u32(c, 0)); });
        fake(game::obj_draw, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t obj = vexo::arg_u32(c, 0);
            // Records the picture in text2 and the effective opacity as they are at the moment of
            // drawing.
            draws.push_back({field(obj, ob::text2), f32_at(obj + ob::eff_opacity)});
        });
        // A straight-line tween: the current value reaches the target when the time runs out.
        fake(game::tween1_init, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t rec = vexo::arg_u32(c, 0);
            put_u32(rec, vexo::arg_u32(c, 1));
            put_u32(rec + 4, vexo::arg_u32(c, 1));
            put_u32(rec + 8, vexo::arg_u32(c, 2));
            put_u32(rec + 12, vexo::arg_u32(c, 3));
            durations[rec] = std::bit_cast<float>(vexo::arg_u32(c, 3));
        });
        // Subtracts the frame time from the time left. At or below zero, or with no duration,
        // current snaps to the target and 1 (finished) is returned. Otherwise current = target -
        // (target - start) * left / duration; start 0, target 1, duration 0.75 and a 0.25 step
        // give left 0.5 and current 1/3.
        fake(game::tween1_step, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t rec = vexo::arg_u32(c, 0);
            const float left = f32_at(rec + 12) - std::bit_cast<float>(vexo::arg_u32(c, 1));
            put_f32(rec + 12, left);
            if (left <= 0.0f || durations[rec] <= 0.0f) {
                put_f32(rec + 4, f32_at(rec + 8));
                return vexo::return_s32(c, 1);
            }
            put_f32(rec + 4, f32_at(rec + 8) - (f32_at(rec + 8) - f32_at(rec)) * left / durations[rec]);
            vexo::return_s32(c, 0);
        });
        for (std::uint32_t m = 1; m <= 8; ++m) {
            put_u16(mode_record(m) + md::item_image, static_cast<std::uint16_t>(3000 + m));
            put_u32(mode_record(m) + md::sound, 500 + m);
            // Mode m gets image 3000 + m and sound 500 + m, and picture word w of mode 2 is
            // 0x00410200 + w, the values the draw tests expect.
            for (std::uint32_t w = 0; w < 3; ++w) put_u32(picture_entry(m) + 4 * w, 0x00410000 + 0x100 * m + w);
        }
        // Four bytes for the frame time that tick() writes and passes by address with message 5.
        dt = take(4);
    }
    void tick(MipsFunction f, std::uint32_t obj, float step) {
        put_f32(dt, step);
        handle(f, obj, 5, dt);
    }
    std::uint32_t local(std::uint32_t obj) { return field(obj, ob::local_data); }

    struct Draw {
        std::uint32_t picture;
        float opacity;
    };
    std::uint32_t dt = 0;
    std::vector<std::uint32_t> selections, played;
    std::vector<Draw> draws;
    std::map<std::uint32_t, float> durations;
};

TEST_F(ModeSelectTest, OpeningBuildsTheRowAndFocusesTheSelectedMode) {
    put_u32(gs::state_selected_mode, 3);
    const std::uint32_t screen = make(0);
    const std::uint32_t row = make(7);
    attach(screen, row);
    handle(game::scr_mode_select_handler, screen, 2);
    const auto items = children(row);
    ASSERT_EQ(items.size(), 8u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        // Items are created in order with ids 8 to 15, so item id minus 7 is its mode: mode 3 is
        // id 10, the third item.
        EXPECT_EQ(field(items[i], ob::id), 8 + i);
        EXPECT_EQ(field(items[i], ob::handler), 0x00435BE8u);
        EXPECT_EQ(u16_at(items[i] + ob::image), 3001 + i);
        EXPECT_NE(field(items[i], ob::style) & ob::style_focusable, 0u);
    }
    call(game::obj_focus_leaf, {screen});
    EXPECT_EQ(v0(), items[2]) << "mode 3 is item 10";
    EXPECT_EQ(f32_at(screen + ob::timer), 0.0f);
}

TEST_F(ModeSelectTest, AnItemSelectsItsModeOnFocusAndGrowsWhileFocused) {
    put_f32(0x800F72A4, 1.0f);
    put_f32(0x800F72A8, 1.5f);
    put_f32(0x800F72AC, 2.0f);
    put_f32(0x800F72B0, 0.5f);
    put_f32(0x800F72B4, 0.75f);
    const std::uint32_t row = make(7);
    const std::uint32_t item = make(12), other = make(13);
    attach(row, item);
    attach(row, other);
    handle(game::scr_mode_item_handler, item, 1);
    handle(game::scr_mode_item_handler, other, 1);
    // Message 1 starts each item at the first value, 1.0.
    EXPECT_EQ(f32_at(item + ob::opacity), 1.0f);
    put_u32(row + ob::focus, item);
    // While focused, each message 5 steps the item to the next value up to 2.0 and then holds it,
    // while the unfocused item settles at 0.75.
    const float grown[] = {1.5f, 2.0f, 2.0f};
    for (float z : grown) {
        handle(game::scr_mode_item_handler, item, 5);
        handle(game::scr_mode_item_handler, other, 5);
        EXPECT_EQ(f32_at(item + ob::opacity), z);
    }
    EXPECT_EQ(f32_at(other + ob::opacity), 0.75f);
    handle(game::scr_mode_item_handler, item, 10);
    // Message 10 selects the item's own mode: id 12 is mode 5.
    EXPECT_EQ(selections, (std::vector<std::uint32_t>{5}));
}

TEST_F(ModeSelectTest, DirectionsSoundOnlyWhenTheFocusMoves) {
    const std::uint32_t screen = make(0);
    std::uint32_t leaf = 0x80450000;
    fake(game::obj_focus_leaf,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(leaf)); });
    std::vector<std::uint32_t> passed;
    fake(game::obj_call_handler, [&](std::uint8_t*, MipsContext* c) {
        passed.push_back(vexo::arg_u32(c, 1));
        // Only message 23 moves the focused leaf, so only that message should play the cursor
        // sound, although both are passed on.
        if (vexo::arg_u32(c, 1) == 23) leaf += 0x10C;
        vexo::return_s32(c, 0);
    });
    EXPECT_EQ(handle(game::scr_mode_select_handler, screen, 22), 1u);
    EXPECT_EQ(cursor_sounds, 0);
    EXPECT_EQ(handle(game::scr_mode_select_handler, screen, 23), 1u);
    EXPECT_EQ(cursor_sounds, 1);
    EXPECT_EQ(passed, (std::vector<std::uint32_t>{22, 23}));
}

TEST_F(ModeSelectTest, LeavingBackwardsStepsBackAndForwardRunsTheDeferredCalls) {
    std::vector<std::uint32_t> restarts;
    fake(game::state_playlist_restart, [&](std::uint8_t*, MipsContext* c) { restarts.push_back(vexo::arg_u32(c, 0)); });
    const struct {
        std::uint32_t leave;  // 0 for a forward close
        char direction;
    } cases[] = {{19, 'B'}, {12, 'B'}, {0, 'F'}};
    for (const auto& c : cases) {
        const std::uint32_t screen = make(0);
        continued.clear();
        closes.clear();
        if (c.leave != 0) handle(game::scr_mode_select_handler, screen, c.leave);
        if (c.leave == 12) EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
        EXPECT_EQ(handle(game::scr_mode_select_handler, screen, 3), 1u);
        EXPECT_EQ(closing_forward.back(), c.direction == 'F' ? 1u : 0u);
        handle(game::scr_mode_select_handler, screen, 30);
        EXPECT_EQ(continued, (std::vector<char>{c.direction})) << c.leave;
    }
    EXPECT_TRUE(restarts.empty());
    // In mode 2 with entry pick mode 0, closing also restarts the playlist with 0; the earlier
    // cases must not restart it.
    put_u32(gs::state_mode, 2);
    put_u32(gs::state_entry_pick_mode, 0);
    handle(game::scr_mode_select_handler, make(0), 3);
    EXPECT_EQ(restarts, (std::vector<std::uint32_t>{0}));
}

TEST_F(ModeSelectTest, TheTextRequestAndTheListsFocus) {
    const std::uint32_t screen = make(0);
    const std::uint32_t answer = take(4);
    handle(game::scr_mode_select_handler, screen, ms::msg_text_request, answer);
    // The expected answer is computed by the real ptr_or_default from the same address, so the
    // test does not depend on its value.
    call(game::ptr_or_default, {0x004113B8});
    EXPECT_EQ(u32_at(answer), v0());

    const std::uint32_t list = make(0);
    std::vector<std::uint32_t> items;
    for (int i = 0; i < 8; ++i) items.push_back(attach(list, make(0)) == 0 ? 0 : children(list).back());
    const struct {
        std::uint32_t selected;
        std::size_t child;
    } cases[] = {{0, 0}, {1, 0}, {3, 2}, {8, 7}};
    for (const auto& c : cases) {
        put_u32(gs::state_selected_mode, c.selected);
        handle(game::scr_mode_list_focus_handler, list, 2);
        EXPECT_EQ(field(list, ob::focus), items[c.child]) << c.selected;
    }
}

TEST_F(ModeSelectTest, TheCrossFadeRestartsOnAChangeAndSoundsOncePerSettledSelection) {
    put_f32(0x800F7288, 0.1f);
    put_f32(0x800F728C, 0.5f);
    const std::uint32_t item = make(0);
    put_u32(gs::state_selected_mode, 1);
    handle(game::scr_mode_preview_a_handler, item, 2);
    handle(game::scr_mode_preview_a_handler, item, 6);
    tick(game::scr_mode_preview_a_handler, item, 0.2f);
    // Mode 1's sound (501) plays once the first delay has passed after opening.
    EXPECT_EQ(played, (std::vector<std::uint32_t>{501})) << "the first delay";

    put_u32(gs::state_selected_mode, 4);
    handle(game::scr_mode_preview_a_handler, item, 6);
    // The local record holds the previous mode at +0 and the new one at +4.
    EXPECT_EQ(u32_at(local(item)), 1u);
    EXPECT_EQ(u32_at(local(item) + 4), 4u);
    tick(game::scr_mode_preview_a_handler, item, 0.3f);
    put_u32(gs::state_selected_mode, 6);
    handle(game::scr_mode_preview_a_handler, item, 6);
    // Changing mid-fade makes the mode being faded to the previous one and resets the fade value
    // at +0x0C to 0.
    EXPECT_EQ(u32_at(local(item)), 4u) << "the shown mode becomes the previous one";
    EXPECT_EQ(f32_at(local(item) + 0x0C), 0.0f) << "the fade starts again";
    for (int i = 0; i < 5; ++i) tick(game::scr_mode_preview_a_handler, item, 0.3f);
    // Mode 4's sound never plays, because the selection changed before it settled; only mode 6's
    // sound (506) follows.
    EXPECT_EQ(played, (std::vector<std::uint32_t>{501, 506}));
    for (int i = 0; i < 5; ++i) {
        handle(game::scr_mode_preview_a_handler, item, 6);
        tick(game::scr_mode_preview_a_handler, item, 0.3f);
    }
    EXPECT_EQ(played.size(), 2u) << "no change, no sound";
}

TEST_F(ModeSelectTest, TheCrossFadeDrawsTheOldPictureUnderTheNewOne) {
    put_f32(0x800F7290, 1.0f);
    const std::uint32_t item = make(0);
    put_u32(gs::state_selected_mode, 2);
    handle(game::scr_mode_preview_a_handler, item, 6);
    tick(game::scr_mode_preview_a_handler, item, 1.0f);
    put_u32(gs::state_selected_mode, 5);
    handle(game::scr_mode_preview_a_handler, item, 6);
    // A fresh fade one third through: the old picture's opacity scales by 2/3 and the new one's by
    // 1/3.
    tick(game::scr_mode_preview_a_handler, item, 0.25f);  // t = 1/3
    put_f32(item + ob::eff_opacity, 0.9f);
    handle(game::scr_mode_preview_a_handler, item, 7);
    ASSERT_EQ(draws.size(), 1u);
    // The old picture is drawn separately, with mode 2's word 0 (0x00410200) and 0.9 * 2/3, while
    // the item itself takes mode 5's word 0 at 0.9 / 3.
    EXPECT_EQ(draws[0].picture, 0x00410200u);
    EXPECT_FLOAT_EQ(draws[0].opacity, 0.9f * (1.0f - 1.0f / 3.0f));
    EXPECT_EQ(field(item, ob::text2), 0x00410500u);
    EXPECT_FLOAT_EQ(f32_at(item + ob::eff_opacity), 0.9f / 3.0f);
}

TEST_F(ModeSelectTest, TheOtherPreviewsFadeOutBeforeFadingIn) {
    put_f32(0x800F7294, 0.8f);
    put_f32(0x800F7298, 1.0f);
    const std::uint32_t item = make(0);
    put_u32(gs::state_selected_mode, 1);
    handle(game::scr_mode_preview_b_handler, item, 6);
    tick(game::scr_mode_preview_b_handler, item, 0.3f);
    put_u32(gs::state_selected_mode, 2);
    handle(game::scr_mode_preview_b_handler, item, 6);
    // The fade-out tween sits at +8 in the local record, with a 0.25 duration; the 0.3 step below
    // outlasts it.
    EXPECT_EQ(durations[local(item) + 8], 0.25f);
    EXPECT_EQ(u32_at(local(item)), 1u);
    tick(game::scr_mode_preview_b_handler, item, 0.3f);
    EXPECT_EQ(u32_at(local(item)), 0u) << "the fade-out has ended";
    EXPECT_EQ(f32_at(local(item) + 0x10), 0.8f) << "the fade-in runs up to the item's level";
    put_f32(item + ob::eff_opacity, 1.0f);
    handle(game::scr_mode_preview_b_handler, item, 7);
    // After the fade-out, preview b shows word 1 of mode 2 as the item's own picture and draws
    // nothing extra.
    EXPECT_EQ(field(item, ob::text2), 0x00410201u) << "the new picture's own word";
    EXPECT_TRUE(draws.empty());

    put_u32(gs::state_selected_mode, 3);
    handle(game::scr_mode_preview_c_handler, item, 6);
    // Preview c fades out over 0.29, and while fading draws mode 2's word 2 on its own, leaving
    // the item's text2 at 0.
    EXPECT_FLOAT_EQ(durations[local(item) + 8], 0.29f);
    put_f32(item + ob::eff_opacity, 1.0f);
    put_f32(0x800F72A0, 1.0f);
    handle(game::scr_mode_preview_c_handler, item, 7);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].picture, 0x00410202u) << "the old picture fades out alone";
    EXPECT_EQ(field(item, ob::text2), 0u);
}

}  // namespace
}  // namespace mode_select_screen_test
