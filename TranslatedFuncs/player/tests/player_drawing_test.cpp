// The draw routine of a player character: the plain look with its held model and variant,
// the shielded look, the glow that fades and flickers (and draws nothing at its dark
// moments or while shielded), the carried item of the item modes, and a kind outside the
// descriptor table.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_drawing_test {
namespace {

using player_test::Args;

// Draw context handed to the routine as its third argument: its words at +0xC and +0x10 are the
// model pair of the shielded character draw, and a glow draw clears its word at +4.
constexpr std::uint32_t context = 0x80440000;
// Descriptors, 0x20 bytes per kind, are reached through the 27 pointers at 0x8010BAC8. The
// halfword at +0x10 is the id handed to res_load_1339, so kind 4 loads 77.
constexpr std::uint32_t descriptor = 0x80450000;
// Mode word: 2 enables the overkill skip and the carried-item draw through one table entry, and 4
// reads another entry.
constexpr std::uint32_t mode = 0x801659C0;

class PlayerDrawingTest : public player_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The record points at itself here, and the word at +0xB4 reaches gfx_draw_model_a as its
        // third argument.
        put_u32(record + 0x1E8, record);
        put_u32(record + 0xB4, 0x80460000);
        put_u8(record + 3, 3);
        // A plain draw copies the type byte at +0x12 into record byte +1, as the first test checks
        // with 6.
        put_u8(type + 0x12, 6);
        put_u32(record + 0xBBC, 4);
        for (std::uint32_t k = 0; k < 27; ++k) put_u32(0x8010BAC8 + 4 * k, descriptor + 0x20 * k);
        put_u16(descriptor + 0x20 * 4 + 0x10, 77);
        put_u16(descriptor + 0x20 * 16 + 0x10, 78);
        put_u32(context + 0xC, 0x11);
        put_u32(context + 0x10, 0x12);
        put_u32(0x80104E6C, 1);
        // Glow constants: the window 1.0 and g = (1 - t) * 2 inside it; flicker g = n / 10
        // rising, (1 - (n - 3) / 10) * 2 falling.
        put_f32(0x800FD834, 1.0f);
        put_f32(0x800FD838, 1.0f);
        put_f32(0x800FD83C, 1.0f);
        put_f32(0x800FD840, 1.0f);
        put_f32(0x800FD844, 2.0f);
        put_f32(0x800FD848, 0.1f);
        put_f32(0x800FD84C, 0.1f);
        put_f32(0x800FD850, 1.0f);
        put_f32(0x800FD854, 2.0f);
        // The fake writes the model pair 0x21 and 0x22 through the pointers in a2 and a3, and the
        // held-model draw then passes that pair as its first two arguments.
        answers["res_load_1339"] = 1;
        stub_with(
            "res_load_1339", game::res_load_1339,
            [this] {
                put_u32(vexo::arg_u32(&ctx, 2), 0x21);
                put_u32(vexo::arg_u32(&ctx, 3), 0x22);
            },
            2);
        stub("gfx_draw_model_a", game::gfx_draw_model_a, 4, 3);
        stub("gfx_draw_model_mat", game::gfx_draw_model_mat, 4, 4);
        stub("gfx_draw_obj_simple", game::gfx_draw_obj_simple, 3);
        stub("gfx_draw_obj_model", game::gfx_draw_obj_model, 1);
        // Reads the glow level at 0x80103A60 at the moment of the call, so the test sees the level
        // the routine set before lighting.
        stub_with(
            "s0_1311", game::s0_1311, [this] { lit_light = f32_at(0x80103A60); }, 3);
        // A flicker counter that reaches 1 is reloaded from this answer, so it becomes 20.
        answers["rand_range"] = 20;
        stub("rand_range", game::rand_range, 2);
    }

    void draw() {
        // Both logs are cleared, so each step checks only the calls of its own draw.
        calls.clear();
        args.clear();
        call(game::bigrec_obj_draw, {record, 0x99, context});
    }

    float lit_light = 0.0f;
};

TEST_F(PlayerDrawingTest, PlainLookDrawsTheCharacterAndItsHeldModel) {
    draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"gfx_draw_obj_simple", "res_load_1339", "gfx_draw_model_a"}));
    EXPECT_EQ(u8_at(record + 1), 6u);
    EXPECT_EQ(args["gfx_draw_obj_simple"][0], (Args{record, record + 0x180, context}));
    EXPECT_EQ(args["res_load_1339"][0], (Args{record, 77}));
    // The held model's transform is record + 0x150 + 24, and for kind 4 the last argument is 3,
    // the same as record byte +3.
    EXPECT_EQ(args["gfx_draw_model_a"][0], (Args{0x21, 0x22, 0x80460000, 1, record + 0x150 + 24, 0, 3}));

    // For kinds 15, 16, 19 and 20 that last argument is fixed instead: 1 for 16 and 19, and 2 for
    // the other two.
    for (const std::uint32_t kind : {15u, 16u, 19u, 20u}) {
        SCOPED_TRACE(kind);
        put_u32(record + 0xBBC, kind);
        draw();
        EXPECT_EQ(args["gfx_draw_model_a"][0][6], kind == 16 || kind == 19 ? 1u : 2u) << "ignores byte +3";
    }
}

TEST_F(PlayerDrawingTest, DownedAndKindlessPlayers) {
    put_u32(record + 0xBBC, static_cast<std::uint32_t>(-1));
    draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"gfx_draw_obj_simple"})) << "no kind, no held model";

    put_u32(record + 0xBBC, 4);
    // A zero word at +0x6E8 keeps the kind but still drops the held model.
    put_u32(record + 0x6E8, 0);
    draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"gfx_draw_obj_simple"}));
    put_u32(mode, 2);
    put_u32(record + 0x13A8, 1);
    draw();
    EXPECT_TRUE(calls.empty()) << "an overkilled player is not drawn in a multiplayer mode";
}

TEST_F(PlayerDrawingTest, ShieldedLook) {
    // A level of 2.0 at +0xCF8 with flag +0xD04 set gives the shielded look. Both models then go
    // through gfx_draw_model_mat with 0x8015AB7C first and transform record + 0x168.
    put_f32(record + 0xCF8, 2.0f);
    put_u8(record + 0xD04, 1);
    draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"gfx_draw_model_mat", "res_load_1339", "gfx_draw_model_mat"}));
    EXPECT_EQ(args["gfx_draw_model_mat"][0], (Args{0x8015AB7C, 0x11, 0x12, 0x80460000, 1, record + 0x168, 0, 3}));
    EXPECT_EQ(args["gfx_draw_model_mat"][1], (Args{0x8015AB7C, 0x21, 0x22, 0x80460000, 1, record + 0x168, 0, 3}));
}

TEST_F(PlayerDrawingTest, GlowFadesThenFlickersAndDrawsNothingInItsDarkFrames) {
    // Fade: 0.75 at +0xD08 gives (1 - 0.75) * 2 = 0.5. The draw also clears context word +4 and
    // the word at 0x80103A50.
    put_f32(record + 0xD08, 0.75f);
    put_u8(record + 0xD04, 1);
    put_u32(context + 4, 5);
    draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"s0_1311", "res_load_1339", "gfx_draw_model_a"}));
    EXPECT_EQ(lit_light, 0.5f);
    EXPECT_EQ(u32_at(context + 4), 0u);
    EXPECT_EQ(u32_at(0x80103A50), 0u);

    // Equal values of 3.0 at +0xD08 and +0xD0C switch to the flicker, which is driven by the
    // counter at +0xD10 that each draw steps down by one.
    put_f32(record + 0xD08, 3.0f);
    put_f32(record + 0xD0C, 3.0f);
    struct Frame {
        std::int32_t counter_before;
        bool drawn;
        std::int32_t counter_after;
    };
    // Counters 9 and 8 are dark, 7 and 4 are lit, and 1 is dark and reloads the counter from
    // rand_range.
    for (const Frame& f :
         {Frame{9, false, 8}, Frame{8, false, 7}, Frame{7, true, 6}, Frame{4, true, 3}, Frame{1, false, 20}}) {
        SCOPED_TRACE(f.counter_before);
        put_u32(record + 0xD10, static_cast<std::uint32_t>(f.counter_before));
        draw();
        EXPECT_EQ(count("s0_1311") + count("gfx_draw_model_a"), f.drawn ? 2u : 0u);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(record + 0xD10)), f.counter_after);
    }
    put_u32(record + 0xD10, 3);
    draw();
    EXPECT_FLOAT_EQ(lit_light, 0.2f);

    // With 1.0 at +0xCF8 the player is shielded inside the glow, so even a lit counter draws
    // nothing.
    put_f32(record + 0xCF8, 1.0f);
    put_u32(record + 0xD10, 3);
    draw();
    EXPECT_TRUE(calls.empty()) << "a shielded player in the glow draws nothing at all";
}

TEST_F(PlayerDrawingTest, CarriedItemOverItsHolder) {
    // Player 2 (sel + 4), with sel + 0x22 set in mode 2, uses the entry at 0x80125204: word +4
    // names holder 2, and word +0xC is the model drawn before anything else.
    put_u8(sel, 1);
    put_u8(sel + 4, 2);
    put_u32(mode, 2);
    put_u8(sel + 0x22, 1);
    put_u32(0x80125204 + 4, 2);
    put_u32(0x80125204 + 0xC, 0x80470000);
    draw();
    EXPECT_EQ(args["gfx_draw_obj_model"], (std::vector<Args>{{0x80470000}}));
    EXPECT_EQ(calls.front(), "gfx_draw_obj_model");

    // Mode 4 reads the entry at 0x801251C0, whose holder 3 is not this player.
    put_u32(mode, 4);
    put_u32(0x801251C0 + 4, 3);
    put_u32(0x801251C0 + 0xC, 0x80480000);
    draw();
    EXPECT_EQ(count("gfx_draw_obj_model"), 0u) << "another player holds it";
    EXPECT_EQ(count("res_load_1339"), 0u) << "the holder of mode 4 shows no held model";
}

}  // namespace
}  // namespace player_drawing_test
