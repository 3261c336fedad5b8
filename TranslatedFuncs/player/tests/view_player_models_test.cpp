// The player models in a view: which bodies a view shows, the body's commands, model and
// aim-point model, and the sub-model pass with its depth clear.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace view_player_models_test {
namespace {

using Cmd = testkit::DisplayListCommand;

// Checks which player bodies a view draws, what drawing one body emits and asks for, and when the
// sub-model pass fills and draws. Players are reached from the holder's +0x34 pointer and chained
// through +0x15F0; each has a selection record at +0x6D8 and may own a view at +0x6DC, whose +0x24
// word tells an eye view (0) from an orbit view (1). Fakes record drawn bodies, model choices,
// composed lists, quads and frame fills, while the display list capture holds the commands written
// inline. PlayerSubmodelTest reuses PlayerBodyTest's player 0 and its fakes.
constexpr std::uint32_t holder = 0x80164770;
constexpr std::uint32_t view_a = 0x80320000;
constexpr std::uint32_t view_b = 0x80324000;
constexpr std::uint32_t players = 0x80400000;  // 0x2000 apart
constexpr std::uint32_t selections = 0x80380000;
constexpr std::uint32_t descriptor = 0x80350000;
constexpr std::uint32_t character = 0x80360000;

std::uint32_t player(unsigned n) { return players + 0x2000 * n; }

class ViewPlayerModelsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        list.emplace(capture_display_list());
        fake(game::gfx_state_clear, [](std::uint8_t*, MipsContext*) {});
        fake(game::gfx_draw_model_pair, [](std::uint8_t*, MipsContext*) {});
        fake(game::player_draw_body, [this](std::uint8_t*, MipsContext* c) {
            drawn.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        // The answer decides whether an eye view may show its own owner.
        fake(game::current_rec_follows_player, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, own_visible); });
        // Three players: 0 and 1 own views a and b, 2 has none.
        put_u32(holder + 0x34, player(0));
        for (unsigned n = 0; n < 3; ++n) {
            put_u32(player(n) + 0x6D8, selections + 0x100 * n);
            // Player 2 ends the chain with 0.
            put_u32(player(n) + 0x15F0, n < 2 ? player(n + 1) : 0);
        }
        put_u32(player(0) + 0x6DC, view_a);
        put_u32(player(1) + 0x6DC, view_b);
        // View a's 0 makes it an eye view; view b's 1 makes it the kind the sub-model cases call
        // an orbit view.
        put_u32(view_a + 0x24, 0);
        put_u32(view_b + 0x24, 1);
    }

    struct Drawn {
        std::uint32_t record, view;
        bool operator==(const Drawn&) const = default;
    };
    // Runs the bodies pass for one view, checks that every draw passes that same view, and returns
    // the drawn records in chain order.
    std::vector<std::uint32_t> drawn_in(std::uint32_t view) {
        drawn.clear();
        call(game::view_draw_player_bodies, {holder, view});
        std::vector<std::uint32_t> records;
        for (const Drawn& d : drawn) {
            EXPECT_EQ(d.view, view);
            records.push_back(d.record);
        }
        return records;
    }

    std::optional<testkit::DisplayListCapture> list;
    std::vector<Drawn> drawn;
    int own_visible = 0;
};

TEST_F(ViewPlayerModelsTest, AnEyeViewLeavesOutItsOwnersBodyUnlessItMayBeSeen) {
    // View a belongs to player 0 and leaves it out until own_visible is 1; view b, an orbit view,
    // draws all three, its owner player 1 included.
    EXPECT_EQ(drawn_in(view_a), (std::vector<std::uint32_t>{player(1), player(2)}));
    own_visible = 1;
    EXPECT_EQ(drawn_in(view_a), (std::vector<std::uint32_t>{player(0), player(1), player(2)}));
    own_visible = 0;
    EXPECT_EQ(drawn_in(view_b), (std::vector<std::uint32_t>{player(0), player(1), player(2)}));
}

TEST_F(ViewPlayerModelsTest, AHiddenPlayerIsDrawnInNoViewAndHidesTheRecordItWatches) {
    // Byte +2 of a player's selection record hides that player.
    put_u8(selections + 0x100 + 2, 1);  // player 1 hidden
    // +0xED8 names the record that player 1 watches.
    put_u32(player(1) + 0xED8, player(2));
    // View a drops its owner and hidden player 1; view b, player 1's own, also drops player 2,
    // which player 1 watches; a view nobody owns drops only player 1, so the watched record is
    // hidden only in the hidden player's view.
    EXPECT_EQ(drawn_in(view_a), (std::vector<std::uint32_t>{player(2)}));
    EXPECT_EQ(drawn_in(view_b), (std::vector<std::uint32_t>{player(0)}));
    EXPECT_EQ(drawn_in(0x80328000), (std::vector<std::uint32_t>{player(0), player(2)}));
}

class PlayerBodyTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        list.emplace(capture_display_list());
        // This 10 is the factor that scales the 0.25 constant in the shading height.
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 10.0f); });
        // The fake asserts a first argument of 0x8013DC70 and keeps the y of the vector passed
        // second and the record passed third.
        fake(game::scene_helper_c, [this](std::uint8_t* ram, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            shading_y = vexo::load_f32(ram, vexo::arg_u32(c, 1) + 4);
            shading_record = vexo::arg_u32(c, 2);
        });
        fake(game::scene_helper_b, [this](std::uint8_t*, MipsContext* c) {
            // The third and fourth arguments are the model and its variant.
            model = vexo::arg_u32(c, 2);
            variant = vexo::arg_u32(c, 3);
        });
        // Index i yields the record at character + 0x20 × i, whose +0x14 holds 500 + i, so a model
        // number minus 500 shows which index was asked.
        fake(game::find_record28, [](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t body = character + 0x20 * vexo::arg_u32(c, 0);
            vexo::store_u32(ram, body + 0x14, 500 + vexo::arg_u32(c, 0));
            vexo::return_s32(c, static_cast<std::int32_t>(body));
        });
        fake(game::dl_compose, [this](std::uint8_t*, MipsContext* c) { composed.push_back(vexo::arg_u32(c, 0)); });
        fake(game::draw3d_textured_dl, [this](std::uint8_t*, MipsContext* c) { quads.push_back(vexo::arg_u32(c, 0)); });
        put_u32(c + 0x6D8, selections);
        put_u32(c + 0x6DC, view_a);
        put_f32(c + 0x0C, 1.0f);
        put_f32(c + 0x70, 0.5f);
        put_f64(0x800FD9C0, 0.25);
        put_u32(0x80104E6C, 1);
        put_u32(c + 0xFC8, 7);
    }

    const std::uint32_t c = player(0);
    std::optional<testkit::DisplayListCapture> list;
    float shading_y = 0.0f;
    std::uint32_t shading_record = 0, model = 0, variant = 0;
    std::vector<std::uint32_t> composed, quads;
};

TEST_F(PlayerBodyTest, TheBodyIsShadedAtItsHeightAndDrawnAfterItsModeCommands) {
    call(game::player_draw_body, {c, view_a});
    // The parts are +0x0C (1), +0x70 (0.5) and the double at 0x800FD9C0 (0.25) times util_1361's
    // 10.
    EXPECT_FLOAT_EQ(shading_y, 4.0f);  // 1 + 0.5 + 0.25 x 10
    EXPECT_EQ(shading_record, c + 0x150 + 24);
    // Outside multiplayer the model is 102, and the variant comes from +0xFC8.
    EXPECT_EQ(model, 102u);
    EXPECT_EQ(variant, 7u);
    EXPECT_EQ(list->commands(), (std::vector<Cmd>{{0xE7000000, 0}, {0xE3000A01, 0x00100000}, {0xD9FFFFFF, 0x00010000},
                                                  {0xDB040004, 2}, {0xDB04000C, 2}, {0xDB040014, 0xFFFE},
                                                  {0xDB04001C, 0xFFFE}}));
    EXPECT_EQ(composed, std::vector<std::uint32_t>{c});
    // The mode commands are written inline before the model is composed, and kind 0 draws no
    // aim-point quad.
    EXPECT_TRUE(quads.empty());
}

TEST_F(PlayerBodyTest, MultiplayerModelsComeFromTheCharacterRecord) {
    put_u32(0x801659C0, 2);
    put_u8(c + 0x6E0, 3);
    put_u8(selections + 8, 17);
    put_u32(0x801659C8, 0x8000);
    call(game::player_draw_body, {c, view_a});
    // 503 shows that index 3, the byte at +0x6E0, was asked; the call also stores 4 at byte +3 and
    // passes a variant of −1.
    EXPECT_EQ(model, 503u);
    EXPECT_EQ(u8_at(c + 3), 4u);
    EXPECT_EQ(variant, 0xFFFFFFFFu);

    put_u32(0x801659C0, 5);
    put_u8(selections, 1);
    call(game::player_draw_body, {c, view_a});
    // In mode 5, with selection byte 0 set, index 18 is asked instead.
    EXPECT_EQ(model, 518u);
}

TEST_F(PlayerBodyTest, Kind10AddsTheAimPointModelOfTheFrame) {
    put_u32(c + 0xBBC, 10);
    put_u32(c + 0x13A4, 1);
    put_u32(c + 0x148C, 0x80390000);
    // Of these four sub-states exactly one draws the aim-point quad, so one quad appears after
    // four calls.
    for (std::int8_t sub_state : {1, 0, 8, 2}) {
        put_u8(c + 0x51C, static_cast<std::uint8_t>(sub_state));
        call(game::player_draw_body, {c, view_a});
    }
    EXPECT_EQ(quads, std::vector<std::uint32_t>{c + 0x1490 + 64});
    // With the pointer at +0x148C cleared, no quad is drawn even in kind 10.
    put_u32(c + 0x148C, 0);
    call(game::player_draw_body, {c, view_a});
    EXPECT_EQ(quads.size(), 1u);
}

class PlayerSubmodelTest : public PlayerBodyTest {
protected:
    void SetUp() override {
        PlayerBodyTest::SetUp();
        for (MipsFunction f : {game::gfx_state_clear, game::gfx_draw_model_pair, game::gfx_cache_reset})
            fake(f, [](std::uint8_t*, MipsContext*) {});
        // The holder's chain now starts at c, the only player.
        put_u32(holder + 0x34, c);
        fake(game::frame_fill_dl, [this](std::uint8_t* ram, MipsContext* ctx) {
            // The fake records left, right, top, bottom and the last argument, from register
            // arguments 1–3 and two stack arguments.
            fills.push_back({vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3),
                             vexo::stack_arg_u32(ram, ctx, 0), vexo::stack_arg_u32(ram, ctx, 1)});
        });
        put_u32(c + 0xBBC, 4);
        // Entry 4 at 0x8010BAC8 matches the kind 4 stored just below.
        put_u32(0x8010BAC8 + 16, descriptor);
        // A nonzero halfword at +0x6EE means the player has a sub-model; 0x801032EC enables the
        // pass.
        put_u16(c + 0x6EE, 1);
        put_u32(0x801032EC, 1);
        // The view's rectangle: 320 wide, 240 high, with its corner at (16, 8).
        put_f32(view_a + 0x29C, 320.0f);
        put_f32(view_a + 0x2A0, 240.0f);
        put_f32(view_a + 0x2A4, 16.0f);
        put_f32(view_a + 0x2A8, 8.0f);
        put_u32(view_a + 0x120, 0);
        // Right and bottom fractions of 1; the left and top fractions at +0x48 and +0x4C stay 0.
        put_f32(descriptor + 0x50, 1.0f);
        put_f32(descriptor + 0x54, 1.0f);
    }
    std::vector<std::vector<std::uint32_t>> fills;
};

TEST_F(PlayerSubmodelTest, TheWholeRectangleClearsTheDepthOfTheWholeView) {
    call(game::view_draw_player_submodels, {holder, view_a});
    ASSERT_EQ(fills.size(), 1u);
    // 16 + 0 × 320 = 16, 16 + 1 × 320 = 336, 8, and 8 + 240 = 248.
    EXPECT_EQ(fills[0], (std::vector<std::uint32_t>{16, 336, 8, 248, 0}));
    EXPECT_EQ(composed, std::vector<std::uint32_t>{c + 0x368});
    // Besides composing the list at c + 0x368, the pass sets bit 0x100000 of +0x4E8.
    EXPECT_EQ(u32_at(c + 0x4E8) & 0x100000, 0x100000u);
    const std::vector<Cmd> commands = list->commands();
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[0], (Cmd{0xE3001201, 0x00002000}));
    EXPECT_EQ(commands[2], (Cmd{0xD9FFFFFF, 0x00010000}));
    EXPECT_EQ(commands[6], (Cmd{0xDB04001C, 0xFFFF}));
}

TEST_F(PlayerSubmodelTest, AFractionalRectangleIsTruncated) {
    put_f32(descriptor + 0x48, 0.5f);
    put_f32(descriptor + 0x4C, 0.3f);
    put_f32(descriptor + 0x50, 0.999f);
    call(game::player_draw_submodel, {c, view_a});
    ASSERT_EQ(fills.size(), 1u);
    // Left is 16 + 0.5 × 320 = 176, right is 16 + 0.999 × 320 = 335.68, which becomes 335, top is
    // 8 + 0.3 × 240 = 80, and bottom stays 248.
    EXPECT_EQ(fills[0], (std::vector<std::uint32_t>{176, 335, 80, 248, 0}));
}

TEST_F(PlayerSubmodelTest, NothingIsDrawnOrClearedWhereTheSubModelIsOff) {
    struct Case {
        const char* name;
        std::uint32_t at;
        std::uint32_t value;
        bool byte;
    };
    const Case cases[] = {
        {"the pass is disabled", 0x801032EC, 0, false},
        {"an orbit view", view_a + 0x24, 1, false},
        {"no kind", c + 0xBBC, 0xFFFFFFFF, false},
        {"the world state 3", 0x801660F4, 3, false},
        {"no sub-model", c + 0x6EC, 0, false},  // the halfword +0x6EE
    };
    // Each row changes one word, expects no fill, no composed list and no commands, then restores
    // the word so the next row tests a single condition.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::uint32_t old = u32_at(k.at);
        put_u32(k.at, k.value);
        call(game::view_draw_player_submodels, {holder, view_a});
        EXPECT_TRUE(fills.empty());
        EXPECT_TRUE(composed.empty());
        EXPECT_TRUE(list->commands().empty());
        put_u32(k.at, old);
    }
    // Mode 4 with selection byte 0 set blocks the fill.
    put_u32(0x801659C0, 4);
    put_u8(selections, 1);
    call(game::player_draw_submodel, {c, view_a});
    EXPECT_TRUE(fills.empty());
    // The mode stays 4 with that byte cleared; now the bytes at +0x51C and +0x5B3 set to 1 block
    // the fill.
    put_u8(selections, 0);
    put_u8(c + 0x51C, 1);
    put_u8(c + 0x5B3, 1);
    call(game::player_draw_submodel, {c, view_a});
    EXPECT_TRUE(fills.empty());
}

}  // namespace
}  // namespace view_player_models_test
