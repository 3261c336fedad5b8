// The overlay of a player's view: the item block with its timed icons and fading message,
// the element of each game mode, the lead marker, the animated icon and the digit rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hud_fixture.hpp"

namespace {

namespace ht = hud_test;

constexpr std::uint32_t item_type = 2;
constexpr std::uint32_t type_entry = 0x80640000;
constexpr std::uint32_t type_info = 0x80640100;
constexpr std::uint32_t text_table = 0x80640200;
constexpr std::uint32_t item_text = 0x80640300;

class HudDrawTest : public ht::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // The value in 24.8 fixed point: 5 << 8 shows as the digit 5.
        put_u32(ht::player + 0x6E8, 5 << 8);
        put_u32(ht::player + 0xBBC, item_type);
        // Type table indexed by 4 × type: the entry points to an info record at +0x28 and a text
        // table at +0x08, whose +4 word is the message text here.
        put_u32(0x8010BAC8 + 4 * item_type, type_entry);
        put_u32(type_entry + 0x28, type_info);
        put_u32(type_entry + 0x08, text_table);
        put_u8(type_info, 1);
        put_u32(text_table + 4, item_text);
        put_u32(0x800FFE00, 1);
        // Item count, drawn as the second digit row.
        put_u16(ht::player + 0xB18 + 2, 9);
        // Image word used for the kind icon and for the dark half of a blinking timed icon.
        put_u16(0x800FE4D4 + 12, 0x300);
        put_layout(0x00, 10, 100);
        put_layout(0x04, 30, 100);
        put_layout(0x08, 50, 100);
        put_layout(0x0C, 70, 100);
        put_layout(0x10, 5, 60);
        put_layout(0x14, 100, 5);
        put_layout(0x18, 120, 5);
        put_f32(0x800F2B58, 1.0f);
        put_f32(0x800F2B80, 0.5f);
        put_f32(0x800F2B84, 0.75f);
        put_f32(0x800F2B88, 0.04f);
        put_f32(0x800F2B8C, 0.6f);
        put_f32(0x800F2EDC, 200.0f);
        for (const char* name : {"edge", "table", "notice"}) panels[name] = 0;
        fake(game::hud_draw_edge_markers, [this](std::uint8_t*, MipsContext*) { ++panels["edge"]; });
        fake(game::hud_draw_scoreboard, [this](std::uint8_t*, MipsContext*) { ++panels["table"]; });
        fake(game::hud_draw_notice_panel, [this](std::uint8_t*, MipsContext*) { ++panels["notice"]; });
    }

    // The third argument, 0x11, is passed on to the lead routine as its own third argument.
    void draw() { call(game::hud_draw, {ht::player, ht::view, 0x11, 0x22}); }
    // Message countdown, read as signed 16 bits.
    std::int16_t message_timer() const { return static_cast<std::int16_t>(u16_at(ht::player + 0x1390)); }

    std::map<std::string, int> panels;
};

TEST_F(HudDrawTest, ItemBlockDrawsIconsNumbersAndTheNewTypesMessage) {
    draw();
    // The value icon is drawn at full scale and the kind icon at 0.5.
    EXPECT_EQ(images, (std::vector<ht::ImageDraw>{{0x211, 0, 30, 110, 1.0f, 1.0f}, {0x300, 0, 70, 110, 0.5f, 0.5f}}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (ht::DigitRow{0xC, {5}, 50.0f, 110.0f, false}));
    EXPECT_EQ(rows[1], (ht::DigitRow{0xC, {9}, 90.0f, 110.0f, false}));
    EXPECT_EQ(combine_alphas, (std::vector<std::uint32_t>{150, 100})) << "value alpha 0.75, count alpha g";
    ASSERT_EQ(messages.size(), 1u) << "a changed type shows its message in the same call";
    EXPECT_EQ(messages[0].text, item_text);
    EXPECT_FLOAT_EQ(messages[0].x, 25.0f);
    EXPECT_FLOAT_EQ(messages[0].y, 70.0f);
    EXPECT_FLOAT_EQ(messages[0].factor, 0.5f);
    // The type change arms the timer at 35, and the same call already counts it down to 34, with
    // message factor 0.5.
    EXPECT_EQ(message_timer(), 34);
    EXPECT_EQ(u32_at(ht::player + 0x1388), item_type);
    EXPECT_EQ(panels["edge"], 1);
    EXPECT_EQ(panels["table"], 0);

    draw();
    EXPECT_EQ(message_timer(), 33) << "an unchanged type keeps the running timer";
    put_u16(ht::player + 0x1390, 10);
    draw();
    // At timer 10 the factor is 10 × 0.04 = 0.4.
    EXPECT_FLOAT_EQ(messages.back().factor, 10 * 0.04f) << "fading";
    put_u16(ht::player + 0x1390, 0);
    messages.clear();
    draw();
    // At 0 nothing is shown, and the timer stays at 0 rather than going below.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(message_timer(), 0);
}

TEST_F(HudDrawTest, TypeWithoutTextTableShowsNoMessageAndKeepsItsTimer) {
    put_u32(type_entry + 0x08, 0);
    draw();
    EXPECT_TRUE(messages.empty());
    // No message is shown, so the armed 35 is not counted down.
    EXPECT_EQ(message_timer(), 35);
}

TEST_F(HudDrawTest, NoItemDrawsNoKindIconCountOrMessage) {
    put_u32(ht::player + 0xBBC, 0xFFFFFFFF);  // the word before the type table stays 0: never followed
    draw();
    EXPECT_EQ(images, (std::vector<ht::ImageDraw>{{0x211, 0, 30, 110, 1.0f, 1.0f}}));
    EXPECT_EQ(rows.size(), 1u) << "the value only";
    EXPECT_TRUE(messages.empty());
    // The type −1 is still stored as the last type.
    EXPECT_EQ(u32_at(ht::player + 0x1388), 0xFFFFFFFFu);
    EXPECT_EQ(message_timer(), 35) << "armed by the change, drawn for no item";
}

TEST_F(HudDrawTest, NoValueSkipsTheItemBlockAndShowsTheScoreTable) {
    put_u32(ht::player + 0x6E8, 0xFFFFFF00);  // -1 in 24.8
    put_u32(ht::game_mode, 1);
    int icons = 0;
    fake(game::hud_draw_anim_icon, [&icons](std::uint8_t*, MipsContext*) { ++icons; });
    draw();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(u32_at(ht::player + 0x1388), 0u) << "the last type is not updated";
    EXPECT_EQ(icons, 1) << "the mode element is still drawn";
    EXPECT_EQ(panels["table"], 1);
    EXPECT_EQ(panels["edge"], 0);
    // Without a value the value icon 0x211 is never drawn.
    for (const ht::ImageDraw& d : images) EXPECT_NE(d.image, 0x211u);

    // A set byte at +0x02 of the selection record adds the notice panel.
    put_u8(ht::selection + 0x02, 1);
    draw();
    EXPECT_EQ(panels["notice"], 1);
    put_u8(ht::player + 0xEDC, 1);
    draw();
    EXPECT_EQ(panels["notice"], 1) << "the panel is switched off in the player record";
    put_u8(0x80124ED0, 1);
    draw();
    EXPECT_EQ(panels["table"], 2) << "no panels at all";
}

TEST_F(HudDrawTest, TimedIconsStackUpwardAndBlinkInTheirLastStretch) {
    // Per icon, a limit 10 at 0x800F2B5C, 8 at +4 and 2 at +8, in strides of 12; the icons' timers
    // sit at player + 0xCF8, + 0xD08 and + 0xD18.
    const float limits[] = {10.0f, 10.0f, 10.0f};
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_f32(0x800F2B5C + 12 * i, limits[i]);
        put_f32(0x800F2B60 + 12 * i, 8.0f);
        put_f32(0x800F2B64 + 12 * i, 2.0f);
    }
    put_f32(ht::player + 0xCF8, 20.0f);
    put_f32(ht::player + 0xD08, 0.0f);
    put_f32(ht::player + 0xD18, 5.5f);  // trunc 5: the dark half of the blink
    draw();
    ASSERT_GE(images.size(), 2u);
    // Timer 20 draws its icon at scale 2.0 at y 102, and timer 0 draws nothing.
    EXPECT_EQ(images[1], (ht::ImageDraw{0x216, 0, 30, 102, 2.0f, 2.0f}));
    EXPECT_EQ(images[2].image, 0x300u) << "the third icon is dark in this call";

    images.clear();
    put_f32(ht::player + 0xD18, 3.0f);
    draw();
    // With 3.0 the third icon shows, on its own row 8 above the first icon's 102.
    EXPECT_EQ(images[2], (ht::ImageDraw{0x217, 0, 30, 94, 2.0f, 2.0f})) << "its own row above the first";
}

TEST_F(HudDrawTest, EachModeDrawsItsElement) {
    std::vector<std::string> drawn;
    std::vector<std::int32_t> leads;
    fake(game::hud_draw_anim_icon, [&drawn](std::uint8_t*, MipsContext*) { drawn.push_back("icon"); });
    fake(game::hud_draw_score_lead, [&](std::uint8_t* r, MipsContext* c) {
        drawn.push_back("lead");
        EXPECT_EQ(vexo::arg_u32(c, 2), 0x11u);
        leads.push_back(static_cast<std::int32_t>(vexo::stack_arg_u32(r, c, 0)));
    });
    fake(game::hud_draw_time, [&drawn](std::uint8_t*, MipsContext*) { drawn.push_back("time"); });
    fake(game::hud_draw_score_marker, [&drawn](std::uint8_t*, MipsContext*) { drawn.push_back("marker"); });
    fake(game::hud_draw_team_panel, [&drawn](std::uint8_t*, MipsContext*) { drawn.push_back("team"); });
    // Indexed by mode; modes 0 and 9 draw no element.
    const std::vector<std::vector<std::string>> expected = {
        {},           {"icon", "lead"}, {"icon", "lead"}, {"icon", "lead"}, {"icon", "time"},
        {"marker"},   {"icon", "lead"}, {"team"},         {"icon", "lead"}, {},
    };
    for (std::uint32_t mode = 0; mode < expected.size(); ++mode) {
        drawn.clear();
        put_u32(ht::game_mode, mode);
        draw();
        EXPECT_EQ(drawn, expected[mode]) << "mode " << mode;
    }
}

TEST_F(HudDrawTest, ModesArmTheAnimatedIconFromTheEventFlag) {
    fake(game::hud_draw_anim_icon, [](std::uint8_t*, MipsContext*) {});
    fake(game::hud_draw_score_lead, [](std::uint8_t*, MipsContext*) {});
    struct Case {
        std::uint32_t mode;
        std::uint8_t highlight;
        std::int32_t loops, blink;
    };
    // Each case gives the mode, the highlight byte, then the expected loop count at 0x1380 and
    // blink counter at 0x1384; the event flag at selection + 0x03 is set before every draw and
    // cleared by it.
    const Case cases[] = {{1, 0, 5, 0}, {2, 0, 0, 30}, {2, 1, 1, 30}, {3, 0, 7, 0}, {8, 0, 5, 0}, {6, 0, 0, 30}};
    for (const Case& c : cases) {
        put_u32(ht::game_mode, c.mode);
        put_u8(ht::selection + 0x03, 1);
        put_u8(ht::selection + 0x00, c.highlight);
        put_u32(ht::player + 0x1380, 0);
        put_u32(ht::player + 0x1384, 0);
        draw();
        EXPECT_EQ(u8_at(ht::selection + 0x03), 0) << "mode " << c.mode;
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(ht::player + 0x1380)), c.loops) << "mode " << c.mode;
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(ht::player + 0x1384)), c.blink) << "mode " << c.mode;
    }
    put_u32(ht::selection + 0x24, 4);
    draw();
    // The last case left mode 6, and the selection word 4 gives frame 4 − 1 = 3.
    EXPECT_EQ(u32_at(ht::player + 0x1378), 3u) << "mode 6 takes its frame from the selection record";
}

TEST_F(HudDrawTest, LeadIsTheOwnScoreLessTheBestOther) {
    std::vector<std::int32_t> leads;
    fake(game::hud_draw_anim_icon, [](std::uint8_t*, MipsContext*) {});
    fake(game::hud_draw_score_lead, [&leads](std::uint8_t* r, MipsContext* c) {
        leads.push_back(static_cast<std::int32_t>(vexo::stack_arg_u32(r, c, 0)));
    });
    put_u32(ht::game_mode, 1);
    put_u8(ht::selection + 0x1A, 1);
    // Pairs of id and score. Traces: 7 − 10 = −3; 3 − (−5) = 8; with no other entry the lead is
    // the own 6; with the list empty the own 6 comes from 0x80124F90 + 4.
    const std::vector<std::vector<std::pair<std::uint32_t, std::int32_t>>> lists = {
        {{3, 10}, {1, 7}, {2, 10}, {4, -3}},
        {{1, 3}, {2, -5}},  // the first other counts even below 0
        {{1, 6}},
        {},
    };
    for (const auto& list : lists) {
        put_scores(list);
        if (list.empty()) put_u32(0x80124F90 + 4, 6);
        draw();
    }
    EXPECT_EQ(leads, (std::vector<std::int32_t>{-3, 8, 6, 6}));
}

class ScoreLeadTest : public ht::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        put_layout(0x18, 120, 5);
        put_f32(0x800F2A78, 1.0f);
        put_f32(0x800F2A7C, 3.0f);
        put_f32(0x801149E8, 2.0f);
        put_f32(0x801149EC, 1.5f);
        put_u8(ht::selection + 0x1A, 1);
        // Own score 42, shown as the digits 4 and 2.
        put_u32(0x80124F90 + 4, 42);
    }

    void draw_lead(std::int32_t lead) {
        call(game::hud_draw_score_lead, {ht::player, ht::view, 0, 0, static_cast<std::uint32_t>(lead)});
    }
};

TEST_F(ScoreLeadTest, MarkerImageAndFrameFollowTheLead) {
    struct Case {
        std::uint32_t mode;
        std::int32_t lead;
        std::uint32_t image, frame;  // image 0: no marker
    };
    // Marker 0x203 for a positive lead, 0x204 for a negative one, none for 0. Mode 1 counts units
    // of 1 and mode 4 units of 30, and the frame is units − 1: lead 2 gives frame 1, −95 gives 3
    // units and frame 2, while 4 and −7 both give frame 3.
    const Case cases[] = {
        {1, 2, 0x203, 1}, {1, -7, 0x204, 3}, {1, 0, 0, 0}, {1, 4, 0x203, 3},
        {4, 29, 0, 0},     // under one unit of 30: no marker rather than frame -1
        {4, -29, 0, 0},    {4, -95, 0x204, 2}, {4, 30, 0x203, 0},
    };
    for (const Case& c : cases) {
        images.clear();
        rows.clear();
        put_u32(ht::game_mode, c.mode);
        draw_lead(c.lead);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], (ht::DigitRow{0xC, {4, 2}, 140.0f, 15.0f, true})) << "the own score, right-aligned";
        if (c.image == 0) {
            EXPECT_TRUE(images.empty()) << c.mode << " / " << c.lead;
            continue;
        }
        // The digits begin at 140 - 16; the marker stands 2 x 3 left of them.
        EXPECT_EQ(images, (std::vector<ht::ImageDraw>{{c.image, c.frame, 118, 15, 2.0f, 1.5f}})) << c.mode << " / " << c.lead;
        // The marker is drawn with alpha 200.
        EXPECT_EQ(begin_alphas.back(), 200u);
    }
}

class AnimIconTest : public ht::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        put_layout(0x14, 100, 5);
        put_f32(0x800F2A74, 1.0f);
        // Image base 0x400 and last frame index 2, so the frames run 0, 1, 2.
        put_u32(ht::player + 0x1374, 0x400);
        put_u32(ht::player + 0x137C, 2);
    }

    std::vector<std::uint32_t> frames_over(int calls) {
        images.clear();
        std::vector<std::uint32_t> frames;
        for (int i = 0; i < calls; ++i) {
            call(game::hud_draw_anim_icon, {ht::player, ht::view});
            // The frame is read after each call, once it has moved on; the image drawn uses the
            // frame from before the call.
            frames.push_back(u32_at(ht::player + 0x1378));
        }
        return frames;
    }
};

TEST_F(AnimIconTest, LoopsRunOutOrCycleForEver) {
    put_u32(ht::player + 0x1380, 0xFFFFFFFF);
    // A loop count of −1 cycles for ever.
    EXPECT_EQ(frames_over(7), (std::vector<std::uint32_t>{1, 2, 0, 1, 2, 0, 1}));
    EXPECT_EQ(images.front(), (ht::ImageDraw{0x400, 0, 120, 15, 1.0f, 1.0f}));

    put_u32(ht::player + 0x1378, 0);
    put_u32(ht::player + 0x1380, 2);
    // With two loops the frame wraps to 0 twice and then stays at 0, with the count run down to 0.
    EXPECT_EQ(frames_over(8), (std::vector<std::uint32_t>{1, 2, 0, 1, 2, 0, 0, 0}));
    EXPECT_EQ(u32_at(ht::player + 0x1380), 0u);
}

TEST_F(AnimIconTest, BlinkHidesHalfTheCallsButTheFrameMovesOn) {
    put_u32(ht::player + 0x1380, 0xFFFFFFFF);
    put_u32(ht::player + 0x1384, 9);
    const std::vector<std::uint32_t> frames = frames_over(10);
    // Ten calls from frame 0 over three frames end at 10 mod 3 = 1.
    EXPECT_EQ(frames.back(), 1u);
    EXPECT_EQ(images.size(), 6u) << "counter 8 and 3..0 show, 7..4 hide, then the plain icon";
    // Blinking draws use alpha 255, and the plain icon after the blink uses 150.
    EXPECT_EQ(begin_alphas, (std::vector<std::uint32_t>{255, 255, 255, 255, 255, 150}));

    images.clear();
    put_u32(ht::player + 0x1378, 0xFFFFFFFF);
    call(game::hud_draw_anim_icon, {ht::player, ht::view});
    EXPECT_TRUE(images.empty()) << "a negative frame is no icon";
    EXPECT_EQ(u32_at(ht::player + 0x1378), 0xFFFFFFFFu);
}

class DigitRowTest : public ht::HudTest {};

TEST_F(DigitRowTest, DigitRowsFormatTimesAndNumbersInTheDigitFont) {
    put_f32(0x800F2E6C, 100.0f);
    put_f32(0x800F2EDC, 100.0f);
    put_f32(0x800F2F4C, 100.0f);
    // Arguments: value, x 30, y 40, two scales of 1.0, 0.5, then the leading digit count; in the
    // returned glyphs 10 is the minus sign and 11 the separator.
    const auto run = [this](MipsFunction routine, std::int32_t value, std::int32_t leading) {
        rows.clear();
        call(routine, {value, bits(30.0f), bits(40.0f), bits(1.0f), bits(1.0f), bits(0.5f), leading});
        return rows.at(0).glyphs;
    };
    // 125 splits into 2 and 05.
    EXPECT_EQ(run(game::hud_draw_time, 125, 0), (std::vector<std::uint32_t>{2, 11, 0, 5}));
    // −61 splits into −1 and −1, each with its own minus, as truncating division and remainder
    // give.
    EXPECT_EQ(run(game::hud_draw_time, -61, 0), (std::vector<std::uint32_t>{10, 1, 11, 10, 1}));
    EXPECT_TRUE(rows[0].right_aligned);
    // Leading count 3 pads 7 with zeros to three digits.
    EXPECT_EQ(run(game::hud_draw_number_left, 7, 3), (std::vector<std::uint32_t>{0, 0, 7}));
    EXPECT_EQ(run(game::hud_draw_number_left, -7, 0), (std::vector<std::uint32_t>{10, 7}));
    EXPECT_FALSE(rows[0].right_aligned);
    put_text(0x800F2BD0, "+%d.");
    // '+' and '.' have no glyph and are dropped.
    EXPECT_EQ(run(game::hud_draw_number_right, 12, 0), (std::vector<std::uint32_t>{1, 2})) << "unmapped characters leave no gap";
    EXPECT_EQ(combine_alphas.back(), 50u);
    EXPECT_EQ(run(game::hud_draw_number_right, 1234567890, 0).size(), 10u);
    put_text(0x800F2BD0, "%d 0000000");
    // The format gives a minus, ten digits and seven zeros, 18 glyphs in all, but only twelve are
    // kept.
    EXPECT_EQ(run(game::hud_draw_number_right, -1234567890, 0).size(), 12u) << "the glyph list keeps to its twelve slots";
}

}  // namespace
