// A camera's tints and flashes between the port's two hooks, and the colour flash's steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_hooks.hpp"
#include "game/functions.hpp"
#include "view_pass_fixture.hpp"

namespace {

// The hooks are plain function pointers with no context, so they log through this global, which
// SetUp points at the fixture's calls and TearDown clears.
std::vector<std::string>* hook_log = nullptr;

void log_scissor_patch(std::uint8_t*) { hook_log->push_back("patch scissors"); }
void log_header(std::uint8_t*) { hook_log->push_back("write header"); }

using Rgba = std::array<std::uint8_t, 4>;

// One frame_overlay_dl call: the four bytes at the address in a1, then corners from a2, a3 and two
// stack words.
struct Overlay {
    Rgba colour;
    std::array<std::uint32_t, 4> corners;
    bool operator==(const Overlay&) const = default;
};

class HudHooksTest : public scene_test::ViewPassFixture {
protected:
    static constexpr std::uint32_t cam = camera(0);
    static constexpr std::uint32_t large = 0x80480000;

    void SetUp() override {
        ViewPassFixture::SetUp();
        hook_log = &calls;
        varkon::set_overlay_hooks(log_header, log_scissor_patch);
        for (std::uint32_t k : {0x800FB330u, 0x800FB334u, 0x800FB338u}) put_f32(k, 2147483648.0f);
        put_f32(0x80104E78, 1.0f);
        // Left 10.7, top 20.2, 100.5 × 50.9 become the corners {10, 20, 111, 71}: left and top
        // truncated, and 10.7 + 100.5 = 111.2 and 20.2 + 50.9 = 71.1 truncated too.
        put_f32(cam + 0x2A4, 10.7f);
        put_f32(cam + 0x2A8, 20.2f);
        put_f32(cam + 0x29C, 100.5f);
        put_f32(cam + 0x2A0, 50.9f);
        fake(game::frame_overlay_dl, [this](std::uint8_t* rdram, MipsContext* c) {
            const std::uint32_t colour = vexo::arg_u32(c, 1);
            overlays.push_back({Rgba{u8_at(colour), u8_at(colour + 1), u8_at(colour + 2), u8_at(colour + 3)},
                                {vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(rdram, c, 0),
                                 vexo::stack_arg_u32(rdram, c, 1)}});
            calls.push_back("overlay");
        });
        record(game::current_rec_draw_s1, "sequence overlay");
        record(game::view_draw_player_overlays, "player overlays", 1);
    }

    void TearDown() override {
        // Hooks and global are cleared before the base tear-down, so a later test cannot log into
        // this fixture's destroyed vector.
        varkon::set_overlay_hooks(nullptr, nullptr);
        hook_log = nullptr;
        ViewPassFixture::TearDown();
    }

    // The camera is the view of a large record in the player record's list.
    void give_large_record() {
        // The player record named at 0x801647A4 holds large at +0x15F0, and large names cam at
        // +0x6DC; without this chain only the two hooks run.
        put_u32(0x801647A4, 0x80490000);
        put_u32(0x80490000 + 0x15F0, large);
        put_u32(large + 0x6DC, cam);
    }

    // State at +0x544 (0 idle, 1 fading in, 2 holding, 3 fading out in the cases below), time at
    // +0x538, then peak alpha and the three phase lengths at +0x54A to +0x54D.
    void put_flash(std::int32_t state, float t, std::uint8_t peak, std::uint8_t fade_in, std::uint8_t hold,
                   std::uint8_t fade_out) {
        put_u32(cam + 0x544, static_cast<std::uint32_t>(state));
        put_f32(cam + 0x538, t);
        put_u8(cam + 0x54A, peak);
        put_u8(cam + 0x54B, fade_in);
        put_u8(cam + 0x54C, hold);
        put_u8(cam + 0x54D, fade_out);
    }

    std::vector<Overlay> overlays;
    static constexpr std::array<std::uint32_t, 4> corners{10, 20, 111, 71};
};

TEST_F(HudHooksTest, ACameraWithoutLargeRecordGetsOnlyThePortHooks) {
    // The damage flash alpha stays 50, showing no flash step runs without a large record.
    put_u8(cam + 0x548, 50);
    put_flash(2, 0.0f, 255, 1, 5, 1);
    call(game::view_hud_hooks, {cam});
    EXPECT_EQ(calls, (std::vector<std::string>{"patch scissors", "write header"}));
    EXPECT_EQ(u8_at(cam + 0x548), 50u) << "no flash steps";
}

TEST_F(HudHooksTest, TintsFlashesAndOverlaysComeBetweenTheHooksInOrder) {
    give_large_record();
    put_u32(large + 0x38, 0x1000);
    for (std::uint32_t i = 0; i < 4; ++i) put_u8(cam + 0x520 + i, 0xFF);
    put_flash(2, 0.0f, 0x80, 0, 5, 0);
    for (std::uint32_t i = 0; i < 3; ++i) put_u8(cam + 0x54E + i, static_cast<std::uint8_t>(0x10 * (i + 1)));
    put_u8(cam + 0x548, 9);
    put_u8(cam + 0x549, 4);
    put_u32(0x801660DC, 1);
    call(game::view_hud_hooks, {cam});
    EXPECT_EQ(calls, (std::vector<std::string>{"patch scissors", "overlay", "overlay", "overlay",
                                               "player overlays(cam0)", "sequence overlay(cam0)", "write header"}));
    // Tint 0xFF kept to 0xE0 by flag 0x1000; the colour flash's bytes 0x10, 0x20, 0x30 with the
    // peak 0x80 as alpha while holding; red damage at 9 − 4 = 5 with frame time 1.0.
    EXPECT_EQ(overlays, (std::vector<Overlay>{{{0xE0, 0xE0, 0xE0, 0xE0}, corners},
                                              {{0x10, 0x20, 0x30, 0x80}, corners},
                                              {{0xFF, 0x00, 0x00, 5}, corners}}));

    calls.clear();
    set_sequence_active(true);
    put_f32(sequence + 0x34, 1.0f);  // in its window: no player overlays
    call(game::view_hud_hooks, {cam});
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "player overlays(cam0)"), 0);
}

TEST_F(HudHooksTest, TheTintKeepsTheBitsItsFlagsChoose) {
    give_large_record();
    for (std::uint32_t i = 0; i < 4; ++i) put_u8(cam + 0x520 + i, 0xFF);
    struct Case {
        std::uint32_t flags;
        std::vector<Overlay> expected;
    };
    // From tint bytes 0xFF: 0x1000 alone keeps 0xE0, adding 0x10000 keeps 0x18, adding 0x8000 too
    // keeps 0x07, and 0x8000 without 0x1000 draws no tint.
    const Case cases[] = {
        {0x1000 | 0x8000 | 0x10000, {{{0x07, 0x07, 0x07, 0x07}, corners}}},
        {0x1000 | 0x10000, {{{0x18, 0x18, 0x18, 0x18}, corners}}},
        {0x1000, {{{0xE0, 0xE0, 0xE0, 0xE0}, corners}}},
        {0x8000, {}},
    };
    for (const Case& c : cases) {
        overlays.clear();
        put_u32(large + 0x38, c.flags);
        call(game::view_hud_hooks, {cam});
        EXPECT_EQ(overlays, c.expected) << std::hex << c.flags;
    }
}

TEST_F(HudHooksTest, TheDamageFlashDecaysByItsRateUnlessTheRateIsNotBelowTheAlpha) {
    give_large_record();
    struct Case {
        std::uint8_t alpha, rate;
        float frame_time;
        std::uint8_t after;
    };
    // Alpha 100 at rate 2 and frame time 1.5 loses 3 and ends at 97; rate 0 leaves 5, a rate at or
    // above the alpha gives 0, and a final alpha of 0 draws no red overlay.
    const Case cases[] = {{5, 0, 1.0f, 5}, {5, 10, 1.0f, 0}, {5, 5, 1.0f, 0}, {100, 2, 1.5f, 97}, {0, 0, 1.0f, 0}};
    for (const Case& c : cases) {
        overlays.clear();
        put_u8(cam + 0x548, c.alpha);
        put_u8(cam + 0x549, c.rate);
        put_f32(0x80104E78, c.frame_time);
        call(game::view_hud_hooks, {cam});
        EXPECT_EQ(u8_at(cam + 0x548), c.after) << int{c.alpha} << " at rate " << int{c.rate};
        const std::vector<Overlay> drawn =
            c.after == 0 ? std::vector<Overlay>{} : std::vector<Overlay>{{{0xFF, 0, 0, c.after}, corners}};
        EXPECT_EQ(overlays, drawn) << int{c.alpha} << " at rate " << int{c.rate};
    }
}

TEST_F(HudHooksTest, TheColourFlashFadesInHoldsAndFadesOut) {
    struct Case {
        const char* name;
        std::int32_t state;
        float t;
        std::uint8_t fade_in, hold, fade_out;
        std::int32_t state_after;
        float t_after;
        std::uint8_t alpha;
    };
    // Each step adds the frame time 1.0 to t; a phase whose t has reached its length moves on and
    // restarts t at 1.0, zero lengths pass several phases at once, and idle only advances t.
    const Case cases[] = {
        {"(0, 0, 3) passes states 1, 2 and 3 at once", 1, 0.0f, 0, 0, 3, 3, 1.0f, 200},
        {"fading in", 1, 2.0f, 4, 5, 5, 1, 3.0f, 80},
        {"fade-in over", 1, 4.0f, 4, 5, 5, 2, 1.0f, 200},
        {"holding", 2, 1.0f, 4, 3, 5, 2, 2.0f, 200},
        {"fading out", 3, 1.0f, 4, 3, 3, 3, 2.0f, 150},
        {"fade-out over keeps the alpha", 3, 3.0f, 4, 3, 3, 0, 1.0f, 7},
        {"idle", 0, 2.0f, 4, 3, 3, 0, 3.0f, 7},
    };
    for (const Case& c : cases) {
        put_flash(c.state, c.t, 200, c.fade_in, c.hold, c.fade_out);
        // Alpha preset to 7 so the idle and finished cases show they leave it untouched.
        put_u8(cam + 0x551, 7);
        call(game::hud_fade_value, {cam});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(cam + 0x544)), c.state_after) << c.name;
        EXPECT_EQ(f32_at(cam + 0x538), c.t_after) << c.name;
        EXPECT_EQ(u8_at(cam + 0x551), c.alpha) << c.name;
    }
}

}  // namespace
