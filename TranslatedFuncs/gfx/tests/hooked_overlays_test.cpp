// The notice and slot-list overlays of the one-player game, and the port's display-list
// hooks that bracket them.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "display_list_glue.hpp"
#include "frame_hooks.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "lumora/interpreter/extended_commands.hpp"
#include "ostrel/renderer/renderer.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t hooked_player = 0x80500000;
constexpr std::uint32_t text_marker = 0xE7000000;  // a sync command standing for a drawn text

// One gfx2d_draw_text call: text and style from the first two registers, x and y from the next two
// as floats, then four floats and the colour from the stack; the defaulted == compares every
// field.
struct TextCall {
    std::uint32_t text, style;
    float x, y, sx, sy, alpha, width;
    std::uint32_t colour;
    bool operator==(const TextCall&) const = default;
};

// Prints a call in gtest failure messages, with addresses and colour in hex.
std::ostream& operator<<(std::ostream& out, const TextCall& t) {
    return out << std::hex << "text " << t.text << " style " << t.style << std::dec << " at (" << t.x << ", " << t.y
               << ") scale " << t.sx << "/" << t.sy << " alpha " << t.alpha << " width " << t.width << std::hex
               << " colour " << t.colour;
}

float as_float(std::uint32_t w) { return std::bit_cast<float>(w); }

class HookedOverlayTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        capture_display_list();
        put_f32(0x801149E8, 2.0f);
        // This 1.5 scales vertical positions: the notice lines sit at 40 × 1.5 = 60 and 60 + 12 ×
        // 1.5 = 78, and the slot list's text line at 30 + 40 × 1.5.
        put_f32(0x801149EC, 1.5f);
        // Screen width; both overlays pass it on as the text width.
        put_u32(0x801149E0, 320);
        // Besides recording the call, the fake writes the marker and the text address into the
        // display list and advances its pointer, so the hook test can see where each text falls
        // among the hook commands.
        fake(game::gfx2d_draw_text, [this](std::uint8_t* ram, MipsContext* c) {
            const auto s = [&](unsigned n) { return vexo::stack_arg_u32(ram, c, n); };
            texts.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), as_float(vexo::arg_u32(c, 2)),
                             as_float(vexo::arg_u32(c, 3)), as_float(s(0)), as_float(s(1)), as_float(s(2)),
                             as_float(s(3)), s(4)});
            const std::uint32_t at = vexo::load_u32(ram, game::variables::display_list_pointer);
            vexo::store_u32(ram, at, text_marker);
            vexo::store_u32(ram, at + 4, vexo::arg_u32(c, 0));
            vexo::store_u32(ram, game::variables::display_list_pointer, at + 8);
        });
    }

    std::vector<TextCall> texts;
};

// The notice overlay: texts by notice value and text variant, fade and colour cycle.
class NoticeOverlayTest : public HookedOverlayTest {
protected:
    void SetUp() override {
        HookedOverlayTest::SetUp();
        put_u32(0x800FFE00, 1);  // text variant
        // Found and missing texts come from separate tables: the first line from the records at
        // 0x80101F98 and 0x80101F9C, the second from the 0x801023A8 table for 0x30 or the
        // 0x80102540 table for the notice value, eight bytes per entry.
        put_u32(0x80101F98 + 4, found_first);
        put_u32(0x80101F9C + 4, missing_first);
        put_u32(0x801023A8 + 8 * 0x30, 0x80610000);
        put_u32(0x80610000 + 4, found_second);
        put_u32(0x80102540 + 8 * 13, 0x80620000);
        put_u32(0x80620000 + 4, missing_second);
        put_f32(0x800F2CFC, 100.0f);
        put_f32(0x800F2D00, 120.0f);
        put_f64(0x800F2D08, 0.05);
        put_f32(0x800F2D10, 10.0f);
        put_f32(0x800F2D14, 0.1f);
        put_f32(0x800F2D18, 1.0f);
        put_f32(0x800F2D1C, 0.9f);
        put_f32(0x800F2D20, 40.0f);
        put_f32(0x800F2D24, 12.0f);
        put_f32(0x800F2D28, 2.0f);   // restart
        put_f32(0x800F2D2C, 3.0f);   // climbing speed
        put_f32(0x800F2D30, 90.0f);  // the cycle runs below
        put_f32(0x800F2D34, -1.0f);
        put_f32(0x800F2D38, 6.5f);
        put_f32(0x800F2D3C, 4.0f);
        put_f32(0x800F2D40, 0.8f);
        put_f32(0x80104E78, 1.0f);
        // Queue count 1, notice value 13 and the running timer 50.
        put_u32(hooked_player + 0xEBC, 1);
        put_u32(hooked_player + 0xE9C, 13);
        put_f32(hooked_player + 0xEC0, 50.0f);
    }

    // Sets the timer and draws again; the recorded texts are cleared first, so each call's texts
    // stand alone.
    void draw(float timer) {
        texts.clear();
        put_f32(hooked_player + 0xEC0, timer);
        call(game::hud_draw_aspect_a, {hooked_player});
    }

    static constexpr std::uint32_t found_first = 0x80600010;
    static constexpr std::uint32_t missing_first = 0x80600020;
    static constexpr std::uint32_t found_second = 0x80600030;
    static constexpr std::uint32_t missing_second = 0x80600040;
};

TEST_F(NoticeOverlayTest, NoticeThirteenSharesTheTextOf0x30OnlyWhenFound) {
    draw(50.0f);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, missing_first);
    EXPECT_EQ(texts[1].text, missing_second) << "not found: the entry of 13 itself";

    // A byte 13 here makes the notice count as found.
    put_u8(hooked_player + 0xB0C + 5, 13);
    draw(50.0f);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, found_first);
    EXPECT_EQ(texts[1].text, found_second);
    const std::uint32_t colour = texts[0].colour;
    // Both lines use style 6, x 0, scale 0.8, alpha 0.9 and width 320; only the text and y differ.
    EXPECT_EQ(texts[0], (TextCall{found_first, 6, 0.0f, 60.0f, 0.8f, 0.8f, 0.9f, 320.0f, colour}));
    EXPECT_EQ(texts[1], (TextCall{found_second, 6, 0.0f, 78.0f, 0.8f, 0.8f, 0.9f, 320.0f, colour}));
}

TEST_F(NoticeOverlayTest, AlphaFadesInHoldsAndFadesOut) {
    struct Case {
        float timer, alpha;
    };
    // Fade in is timer × 0.1, held at 0.9; past 100 the fade out is (120 − timer) × 0.05, so 110
    // gives 0.5; outside 0 to 120 the alpha is 0.
    const Case cases[] = {
        {5.0f, 0.5f},
        {50.0f, 0.9f},  // the shown factor 1.0 is held to the limit
        {110.0f, static_cast<float>(0.05 * 10.0)},
        {119.5f, static_cast<float>(0.05 * 0.5)},
        {125.0f, 0.0f},  // past the end: no negative factor
        {-3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        draw(c.timer);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_FLOAT_EQ(texts[0].alpha, c.alpha) << c.timer;
        EXPECT_EQ(texts[1].alpha, texts[0].alpha);
    }
}

TEST_F(NoticeOverlayTest, ColourClimbsToSevenTurnsAndRestsBelowFive) {
    std::vector<std::uint32_t> shades;
    const auto step = [&](float timer) {
        draw(timer);
        ASSERT_EQ(texts.size(), 2u);
        // Colours are addresses of three-byte entries starting at 0x800F2CE4, so this gives the
        // entry index.
        shades.push_back((texts[0].colour - 0x800F2CE4) / 3);
    };
    step(1.0f);  // restart: phase 0, climbing
    for (int i = 0; i < 7; ++i) step(50.0f);
    step(95.0f);  // past the cycle: the phase stands
    step(2.0f);
    // The phase is kept between calls: it climbs by 3 to 6, then steps down to 4 and stays there;
    // timer 95, past the cycle, leaves it at 4, and timer 2 restarts it at 0.
    EXPECT_EQ(shades, (std::vector<std::uint32_t>{0, 3, 6, 6, 5, 4, 4, 4, 4, 0}));
}

TEST_F(NoticeOverlayTest, EmptyQueueDrawsNothing) {
    put_u32(hooked_player + 0xEBC, 0);
    draw(50.0f);
    // A negative count draws nothing either.
    put_u32(hooked_player + 0xEBC, static_cast<std::uint32_t>(-2));
    draw(50.0f);
    EXPECT_TRUE(texts.empty());
}

// The slot list: opening, shown with the sound and the text line, fading, cleared.
class SlotListTest : public HookedOverlayTest {
protected:
    void SetUp() override {
        HookedOverlayTest::SetUp();
        // Each call adds this 2.0 to the slot timer at 0xEC4, as the start + 2 check shows; the
        // factors are computed from the advanced timer.
        put_f32(0x80104E78, 2.0f);
        const float constants[] = {10.0f, 20.0f, 100.0f, 10.0f, 8.0f,  0.1f,  0.85f, 80.0f,
                                   0.05f, 1.0f,  30.0f,  10.0f, 0.05f, 12.0f, 40.0f, 0.5f};
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(0x800F2D44 + 4 * i, constants[i]);
        // The selected slot, passed to the list drawer as its fourth argument.
        put_u32(hooked_player + 0xEC8, 3);
        // Each list draw is kept as five words: the four register arguments and the first stack
        // word; the cases read the third as alpha and the fifth as highlight.
        fake(game::hud_draw_image_list, [this](std::uint8_t* ram, MipsContext* c) {
            lists.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                             vexo::stack_arg_u32(ram, c, 0)});
        });
        fake(game::snd_req_server_a_ex,
             [this](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 0)); });
    }

    std::vector<std::vector<std::uint32_t>> lists;
    std::vector<std::uint32_t> sounds;
};

TEST_F(SlotListTest, TimerOpensShowsAndFadesTheList) {
    struct Case {
        float start;
        float alpha, highlight;
        bool sound;
    };
    // Every factor uses the timer after its step: 0 + 2 gives 0.2, 7 + 2 = 9 gives 0.9 held at
    // 0.85, and the highlight is (timer − 10) × 0.05, so 12 + 2 gives 0.2, held at 1.0.
    const Case cases[] = {
        {0.0f, 0.2f, 0.0f, false},                                // opening: 2 × 0.1
        {7.0f, 0.85f, 0.0f, false},                               // opened
        {10.0f, 1.0f, 0.1f, true},                                // shown: the highlight grows from 10
        {12.0f, 1.0f, 0.2f, true},                                // the sound until the timer passes 12
        {13.0f, 1.0f, 0.25f, false}, {40.0f, 1.0f, 1.0f, false},  // the highlight takes the others' factor
        {90.0f, 0.4f, 0.4f, false},                               // fading: (100 − 92) × 0.05
    };
    for (const Case& c : cases) {
        lists.clear();
        sounds.clear();
        put_f32(hooked_player + 0xEC4, c.start);
        call(game::hud_draw_aspect_b, {hooked_player});
        EXPECT_FLOAT_EQ(f32_at(hooked_player + 0xEC4), c.start + 2.0f);
        ASSERT_EQ(lists.size(), 1u) << c.start;
        EXPECT_EQ(lists[0][0], 20u);
        EXPECT_EQ(lists[0][1], 30u);
        EXPECT_FLOAT_EQ(as_float(lists[0][2]), c.alpha) << c.start;
        EXPECT_EQ(lists[0][3], 3u);
        EXPECT_FLOAT_EQ(as_float(lists[0][4]), c.highlight) << c.start;
        // The sound 0xFDD is requested only for the starts 10 and 12.
        EXPECT_EQ(sounds, c.sound ? std::vector<std::uint32_t>{0xFDD} : std::vector<std::uint32_t>{}) << c.start;
    }
    EXPECT_TRUE(texts.empty()) << "no text line unless asked";
}

TEST_F(SlotListTest, ListClearsItselfWhenItsTimeIsUp) {
    put_f32(hooked_player + 0xEC4, 98.0f);
    // 98 + 2 reaches 100, so nothing is drawn and both the slot and the timer are cleared.
    call(game::hud_draw_aspect_b, {hooked_player});
    EXPECT_TRUE(lists.empty());
    EXPECT_EQ(u32_at(hooked_player + 0xEC8), 0u);
    EXPECT_EQ(f32_at(hooked_player + 0xEC4), 0.0f);

    put_f32(hooked_player + 0xEC4, 5.0f);
    // With slot 0 the timer is zeroed instead of advanced.
    call(game::hud_draw_aspect_b, {hooked_player});
    EXPECT_TRUE(lists.empty()) << "nothing selected";
    EXPECT_EQ(f32_at(hooked_player + 0xEC4), 0.0f);
}

TEST_F(SlotListTest, TextLineFollowsTheListWhenAsked) {
    put_u8(hooked_player + 0xB4A, 1);
    put_f32(hooked_player + 0xEC4, 88.0f);
    call(game::hud_draw_aspect_b, {hooked_player});
    ASSERT_EQ(texts.size(), 1u);
    // Timer 88 + 2 = 90 gives alpha (100 − 90) × 0.05 = 0.5 and y 30 + 40 × 1.5 = 90, drawn with
    // colour 0.
    EXPECT_EQ(texts[0],
              (TextCall{0x800F366C, 6, 0.0f, 30.0f + 40.0f * 1.5f, 0.5f, 0.5f, (100.0f - 90.0f) * 0.05f, 320.0f, 0}));
}

// The port's hooks run for real around both overlays: the first closes the region the
// previous overlay opened, the last opens one with the widest scissor.
class OverlayHooksTest : public HookedOverlayTest {
protected:
    void SetUp() override {
        HookedOverlayTest::SetUp();
        // The config is saved before widescreen is set so TearDown can restore it, and TearDown
        // removes the hooks before restoring it, so later tests run without either.
        saved_config = ostrel::renderer::get_graphics_config();
        ostrel::renderer::GraphicsConfig widescreen;
        widescreen.ar_option = 1;
        ostrel::renderer::set_graphics_config(widescreen);
        varkon::select_dl_opcodes(game::variables::display_list_pointer, true);
        varkon::set_overlay_hooks(varkon::varkon_dl_write_header, varkon::varkon_dl_patch_scissors);
    }
    void TearDown() override {
        varkon::set_overlay_hooks(nullptr, nullptr);
        ostrel::renderer::set_graphics_config(saved_config);
        HookedOverlayTest::TearDown();
    }

    ostrel::renderer::GraphicsConfig saved_config;
};

TEST_F(OverlayHooksTest, HooksRunFirstAndLastEvenWhenNothingIsDrawn) {
    using Command = testkit::DisplayListCommand;
    testkit::DisplayListCapture list = capture_display_list();
    // The reserved header does not show among the captured commands, which begin with the frame's
    // scissor.
    varkon::varkon_dl_reserve_header(rdram);
    const auto append = [this](std::uint32_t w0, std::uint32_t w1) {
        const std::uint32_t at = u32_at(game::variables::display_list_pointer);
        put_u32(at, w0);
        put_u32(at + 4, w1);
        put_u32(game::variables::display_list_pointer, at + 8);
    };
    append(0xED000000, 1276 << 12 | 956);  // the frame's scissor

    const Command enable{0xE0000000 | Lumora::ExtendedCommands::magic, 0x10000064};
    // Both sequences start with the same enable command, and the opening one repeats the 956 of
    // the frame's scissor.
    const std::vector<Command> open = {enable, {0x64000017, 0}, {0x64000005, 0x01000000}, {0, 956}, {0x64000034, 1}};
    const std::vector<Command> close = {enable, {0x64000034, 0}, {0x64000018, 0}};

    put_u32(hooked_player + 0xEBC, 0);
    call(game::hud_draw_aspect_a, {hooked_player});  // nothing queued
    call(game::hud_draw_aspect_b, {hooked_player});  // nothing selected
    put_u32(hooked_player + 0xEBC, 1);
    put_u32(hooked_player + 0xE9C, 2);
    // This entry points at zeroed memory, so both texts are drawn with address 0.
    put_u32(0x80102540 + 8 * 2, 0x80630000);  // an empty text table
    call(game::hud_draw_aspect_a, {hooked_player});

    std::vector<Command> expected = {{0xED000000, 1276 << 12 | 956}};
    // Read with the class comment, the first call only opens a region; the second closes it and
    // opens another; the third closes that, draws its two texts and opens the last. The hooks run
    // even for calls that draw nothing.
    for (const auto* part : {&open, &close, &open, &close}) expected.insert(expected.end(), part->begin(), part->end());
    expected.push_back({text_marker, 0});
    expected.push_back({text_marker, 0});
    expected.insert(expected.end(), open.begin(), open.end());
    EXPECT_EQ(list.commands(), expected);
}

}  // namespace
