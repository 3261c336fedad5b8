// The team and marker mode elements, the score table, the notice panel and the edge
// markers of a player's view.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hud_fixture.hpp"
#include "testkit/display_list.hpp"

namespace {

namespace ht = hud_test;

// Team t's colour record starts at panel_colours + 16t; the find_record8 fake returns exactly that
// address.
constexpr std::uint32_t panel_colours = 0x80650000;  // colour record of team t at + 16t

class HudPanelTest : public ht::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        fake(game::find_record8, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(panel_colours + 16 * vexo::arg_u32(c, 0)));
        });
        // Each reset_select argument is recorded, and each animated icon draw is only counted.
        fake(game::gfx2d_reset_select,
             [this](std::uint8_t*, MipsContext* c) { styles.push_back(vexo::arg_u32(c, 0)); });
        fake(game::hud_draw_anim_icon, [this](std::uint8_t*, MipsContext*) { ++anim_icons; });
    }

    // Only the first three bytes are written; the rest of the 16-byte record keeps whatever was
    // there before.
    void put_team_colour(std::uint32_t team, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        put_u8(panel_colours + 16 * team, r);
        put_u8(panel_colours + 16 * team + 1, g);
        put_u8(panel_colours + 16 * team + 2, b);
    }

    std::vector<std::uint32_t> styles;
    int anim_icons = 0;
};

class TeamPanelTest : public HudPanelTest {
protected:
    void SetUp() override {
        HudPanelTest::SetUp();
        // Worked out against the view size: 0.25 x 160 = 40 and 0.05 x 120 = 6.
        put_f64(0x800F2A88, 0.25);  // bar width 40
        put_f64(0x800F2A90, 0.05);  // bar height 6
        put_f32(0x800F2A98, 4.0f);
        put_f32(0x800F2A9C, 30.0f);
        put_f32(0x800F2A80, 1.0f);
        // The own team is 5.
        put_u8(ht::selection + 0x1B, 5);
        const std::uint32_t teams[] = {2, 0, 5, 7};
        // Four 264-byte records. Byte 0x05 is set only for a nonzero team, so record 1 (team 0)
        // draws no bar, and the fills hold bars for teams 2, 5 and 7 only.
        for (std::uint32_t i = 0; i < 4; ++i) {
            put_u8(0x80165C60 + 264 * i + 0x05, teams[i] != 0 ? 1 : 0);
            put_u8(0x80165C60 + 264 * i + 0x1B, static_cast<std::uint8_t>(teams[i]));
        }
        put_team_colour(2, 0x20, 0, 0);
        put_team_colour(5, 0, 0x50, 0);
        put_team_colour(7, 0, 0, 0x70);
    }
};

TEST_F(TeamPanelTest, OwnTeamBarIsFullWidthOthersTwoThirdsAndIndented) {
    put_u8(ht::selection + 0x03, 1);
    call(game::hud_draw_team_panel, {ht::player, ht::view, 0, 0});
    // Drawing clears the selection byte at 0x03 and stores the own team at player + 0x1380.
    EXPECT_EQ(u8_at(ht::selection + 0x03), 0);
    EXPECT_EQ(u32_at(ht::player + 0x1380), 5u);
    EXPECT_EQ(anim_icons, 1);
    // In the fills below, the background is one pixel larger than the bars on each side. The bars
    // step 7 down from 98; team 5 spans 138 to 177, while teams 2 and 7 start at 151 and end at
    // 176.
    EXPECT_EQ(rows.size(), 2u) << "the own score and the second number";
    // left = 180 - 2 - 40 = 138, top = 130 - 4 - 4 x (6 + 1) = 98
    EXPECT_EQ(fills, (std::vector<ht::Fill>{
                         {0x00000064, 137, 97, 178, 126},  // room for four rows
                         {0x20000080, 151, 98, 176, 103},
                         {0x00500080, 138, 105, 177, 110},
                         {0x00007080, 151, 112, 176, 117},
                     }));
}

TEST_F(TeamPanelTest, PanelRightOfTheMiddleMovesLeftAndTheSecondNumberCanBeOff) {
    // A screen width of 200 instead of 320 moves the whole panel 30 pixels left, from 138 to 108.
    put_u32(0x801149E0, 200);
    // With this byte set, only one digit row is drawn.
    put_u8(0x80124ED0, 1);
    call(game::hud_draw_team_panel, {ht::player, ht::view, 0, 0});
    EXPECT_EQ(rows.size(), 1u);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].left, 108 - 1);
    EXPECT_EQ(fills[2].left, 108) << "the own team's bar";
}

class ScoreMarkerTest : public HudPanelTest {
protected:
    void SetUp() override {
        HudPanelTest::SetUp();
        fake(game::hud_draw_score_lead, [this](std::uint8_t* r, MipsContext* c) {
            // Records the first stack argument of each lead draw.
            leads.push_back(static_cast<std::int32_t>(vexo::stack_arg_u32(r, c, 0)));
        });
        put_u8(ht::selection + 0x1A, 1);
        // Id 1 scores 9 and id 2 scores 4; the expected lead 5 equals 9 - 4.
        put_scores({{1, 9}, {2, 4}});
        put_f32(0x801251E0, 1.0f);
        put_u8(0x80124ECE, 1);
        put_u32(0x80124EE0, 0xFFFFFFFF);
        put_f32(0x800F2AA8, 255.0f);
        put_f32(0x801029C0, 0.5f);
        put_f64(0x800F2AA0, 0.5);
        put_f32(0x800F2AAC, 4.0f);
        put_f32(0x800F2AB0, 1.5f);
    }

    std::vector<std::int32_t> leads;
};

TEST_F(ScoreMarkerTest, MarkerIsDrawnOnlyWhileAllItsConditionsHold) {
    put_u8(ht::selection + 0x03, 1);
    put_u8(ht::selection + 0x00, 1);
    call(game::hud_draw_score_marker, {ht::player, ht::view, 0, 0});
    EXPECT_EQ(u32_at(ht::player + 0x1384), 30u);
    EXPECT_EQ(u32_at(ht::player + 0x1380), 1u);
    EXPECT_EQ(leads, std::vector<std::int32_t>{5});
    // (20 + 80, 10 + 60) less 4 screen factors
    EXPECT_EQ(images, (std::vector<ht::ImageDraw>{{0x1FB, 0, 96, 66, 1.5f, 1.5f}}));
    EXPECT_EQ(begin_alphas, std::vector<std::uint32_t>{127});

    // Changes one value, draws, then restores it, so each check below turns off exactly one
    // condition. It returns true when nothing was drawn.
    const auto off = [this](std::uint32_t at, std::uint32_t value, bool byte) {
        images.clear();
        const std::uint32_t before = byte ? u8_at(at) : u32_at(at);
        if (byte)
            put_u8(at, static_cast<std::uint8_t>(value));
        else
            put_u32(at, value);
        call(game::hud_draw_score_marker, {ht::player, ht::view, 0, 0});
        if (byte)
            put_u8(at, static_cast<std::uint8_t>(before));
        else
            put_u32(at, before);
        return images.empty();
    };
    EXPECT_TRUE(off(0x801251E0, 0, false)) << "timer run out";
    EXPECT_TRUE(off(0x80124ECE, 0, true));
    EXPECT_TRUE(off(ht::selection + 0x01, 1, true));
    EXPECT_TRUE(off(0x80124EE0, 0, false));
}

class ScoreTableTest : public HudPanelTest {
protected:
    void SetUp() override {
        HudPanelTest::SetUp();
        // 0.1 x 160 + 20 = 36. The name column is 20 further (56), and the score column is 50
        // beyond that (106).
        put_f64(0x800F2AD0, 0.1);  // x0 = 36
        put_f32(0x800F2AD8, 20.0f);
        put_f32(0x800F2ADC, 50.0f);
        // 0.2 x 120 + 10 = 34, and rows then step 12 down (34, 46, 58).
        put_f64(0x800F2AC8, 0.2);  // first row at 34
        put_f32(0x800F2AE0, 0.8f);
        put_f32(0x800F2AE4, 12.0f);
        put_u8(ht::selection + 0x1A, 1);
        put_text(ht::texts, "1st");
        put_u32(0x800F2AB4, ht::texts);
        put_text(ht::texts + 0x10, "Ann");
        // The pointer sits 0x0A below the text, so a name read at offset 0x0A of the pointed
        // record finds "Ann".
        put_u32(named_player + 0x6D8, ht::texts + 0x10 - 0x0A);
        // The kind-2 row combines this text with the string that record 3 points to at +4, and the
        // result is expected as "C:Bot".
        put_text(0x800F3D18, "C:\t\t\t\t");
        put_text(ht::texts + 0x20, "Bot");
        put_u32(panel_colours + 16 * 3 + 4, ht::texts + 0x20);
        fake(game::biglist_find_by_b26, [](std::uint8_t*, MipsContext* c) {
            // Only id 2 has a player record; every other id gets 0.
            vexo::return_s32(c, vexo::arg_u32(c, 0) == 2 ? static_cast<std::int32_t>(named_player) : 0);
        });
        fake(game::text_format_value, [this](std::uint8_t*, MipsContext* c) {
            // Writes the decimal form of the value into scratch memory, so the scores 10 x id show
            // as "20", "10" and "30".
            put_text(ht::texts + 0x40, std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 1))));
            vexo::return_s32(c, static_cast<std::int32_t>(ht::texts + 0x40));
        });
        // Rank positions: id 2 (kind 0, rank 1), id 1 (kind 1, no record, rank 0), id 3 (kind 2, rank 5).
        const std::uint32_t ids[] = {2, 1, 3};
        const std::uint8_t kinds[] = {0, 1, 2};
        const std::uint8_t ranks[] = {1, 0, 5};
        put_u32(0x80124F24, 3);
        for (std::uint32_t i = 0; i < 3; ++i) {
            // The ids are stored in rank order, while each kind, rank and score is indexed by its
            // id.
            put_u32(0x8012506C + 4 * i, ids[i]);
            put_u8(0x80124F37 + ids[i], kinds[i]);
            put_u8(0x8012507B + ids[i], ranks[i]);
            put_u32(0x80124F90 + 4 * ids[i], 10 * ids[i]);
        }
    }

    static constexpr std::uint32_t named_player = 0x80660000;
};

TEST_F(ScoreTableTest, RowsShowLabelNameAndScoreWithTheOwnRowBrighter) {
    call(game::hud_draw_scoreboard, {ht::player, ht::view, 0, 0});
    // The style is reset once, with 6.
    EXPECT_EQ(styles, std::vector<std::uint32_t>{6});
    struct Row {
        std::string text;
        std::int32_t x, y;
        std::uint32_t alpha;
    };
    // Only the rank-1 row gets the "1st" label. The id-1 row, matching selection byte 0x1A = 1, is
    // drawn at alpha 0xF0, and the others at 0xB4.
    const Row expected[] = {
        {"1st", 36, 34, 0xB4}, {"Ann", 56, 34, 0xB4},   {"20", 106, 34, 0xB4},
        {"", 56, 46, 0xF0},  // no player record: an empty name, not the row above's
        {"10", 106, 46, 0xF0}, {"C:Bot", 56, 58, 0xB4}, {"30", 106, 58, 0xB4},
    };
    ASSERT_EQ(strings.size(), std::size(expected));
    for (std::size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(strings[i].text, expected[i].text) << i;
        EXPECT_EQ(strings[i].x, expected[i].x) << i;
        EXPECT_EQ(strings[i].y, expected[i].y) << i;
        EXPECT_EQ(strings[i].alpha, expected[i].alpha) << i;
        EXPECT_EQ(strings[i].shade, 0u) << i;
        EXPECT_FLOAT_EQ(strings[i].scale, 0.8f) << i;
    }
}

class NoticePanelTest : public HudPanelTest {
protected:
    void SetUp() override {
        HudPanelTest::SetUp();
        // 20 + 30 = 50 and 10 + 20 = 30.
        put_layout(0x04, 30, 20);  // panel at (50, 30)
        put_f32(0x800F2AE8, 10.0f);
        put_f32(0x800F2AEC, 1.0f);
        put_f32(0x800F2AF0, 2.0f);
        put_f32(0x800F2AF4, 1.0f);
        put_f32(0x800F2B00, 12.0f);
        put_f32(0x800F2B04, 3.0f);
        put_f32(0x800F2B08, 14.0f);
        put_f32(0x800F2B0C, 1.0f);
        put_f64(0x800F2AF8, 0.5);
        put_f64(0x800F2B10, 0.25);
        put_f32(0x800F2B18, 16.0f);
        put_f32(0x800F2B1C, 2.0f);
        put_f32(0x800F2B20, 18.0f);
        const std::pair<std::uint32_t, const char*> texts[] = {
            {0x800F3D30, "TITLE"},   {0x800F3CFC, "vs \t\t\t\t\t"}, {0x800F3C48, "WAIT"},
            {0x800F3C60, "PLAYERS"}, {0x800F3CBC, "STATUS"},        {0x800F3C7C, "START"},
            {0x800F3C90, "GO"},      {0x800F3CA4, "PROMPT"},        {0x800F3CB0, "FINAL"},
        };
        for (const auto& [at, text] : texts) put_text(at, text);
        put_text(ht::texts, "Zed");
        put_u32(other_player + 0x6D8, ht::texts - 0x0A);
        // Every mode lookup returns one record, whose byte 0x14 a test can set.
        fake(game::find_record48,
             [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(mode_record)); });
        // The returns of these two counters are set per test through ready and waiting.
        fake(game::rec264_none_open, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, ready); });
        fake(game::rec264_count_flag6, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, waiting); });
        // Only counted, so tests check whether the table is drawn without recording its strings.
        fake(game::hud_draw_scoreboard, [this](std::uint8_t*, MipsContext*) { ++tables; });
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const ht::TextDraw& t : strings)
            out.push_back(t.text + "@" + std::to_string(t.x) + "," + std::to_string(t.y));
        return out;
    }

    static constexpr std::uint32_t other_player = 0x80670000;
    static constexpr std::uint32_t mode_record = 0x80680000;
    std::int32_t ready = 1;
    std::int32_t waiting = 2;
    int tables = 0;
};

TEST_F(NoticePanelTest, OpenPanelShowsCountStatusPromptAndTheScoreTable) {
    call(game::hud_draw_notice_panel, {ht::player, ht::view, 0, 0});
    // The lines step 10 down from 30, and START and PROMPT are indented from the title's x.
    EXPECT_EQ(lines(), (std::vector<std::string>{"TITLE@50,30", "WAIT@50,40", "START@64,50", "PROMPT@68,60"}));
    EXPECT_EQ(images, (std::vector<ht::ImageDraw>{{0xD20, 1, 38, 47, 0.5f, 0.5f}, {0xD20, 0, 34, 58, 0.25f, 0.25f}}));
    for (const ht::TextDraw& t : strings) EXPECT_EQ(t.shade, 1u);
    EXPECT_EQ(tables, 1);

    strings.clear();
    // A mode byte, an opponent and a single waiting player together give the named form of the
    // panel.
    put_u8(mode_record + 0x14, 1);
    put_u32(ht::player + 0xED8, other_player);
    waiting = 1;
    call(game::hud_draw_notice_panel, {ht::player, ht::view, 0, 0});
    EXPECT_EQ(lines(), (std::vector<std::string>{"TITLE@50,30", "vs Zed@102,30", "GO@64,40", "PROMPT@68,50"}))
        << "a name after the title (its end 50 + 5 x 10 in the recorder, then 2 further); one waiting player "
           "of a named panel gives no count line";
}

TEST_F(NoticePanelTest, StatusLineVariants) {
    // This player byte puts the STATUS line in place of START.
    put_u8(ht::player + 0xEDD, 1);
    call(game::hud_draw_notice_panel, {ht::player, ht::view, 0, 0});
    EXPECT_EQ(lines(), (std::vector<std::string>{"TITLE@50,30", "WAIT@50,40", "STATUS@50,50", "PROMPT@68,60"}));

    strings.clear();
    // With this byte set and nobody ready, the count and status lines go, and PROMPT moves up to
    // 40.
    put_u8(ht::player + 0xEDE, 1);
    ready = 0;
    call(game::hud_draw_notice_panel, {ht::player, ht::view, 0, 0});
    EXPECT_EQ(lines(), (std::vector<std::string>{"TITLE@50,30", "PROMPT@68,40"}));
}

TEST_F(NoticePanelTest, FinalPanelShowsTitleNameAndTheFinalPromptOnly) {
    // This byte selects the final panel, which skips the score table.
    put_u8(ht::player + 0xEDF, 1);
    put_u32(ht::player + 0xED8, other_player);
    call(game::hud_draw_notice_panel, {ht::player, ht::view, 0, 0});
    EXPECT_EQ(lines(), (std::vector<std::string>{"TITLE@50,30", "vs Zed@102,30", "FINAL@68,40"}));
    EXPECT_EQ(tables, 0);
}

class EdgeMarkerTest : public HudPanelTest {
protected:
    void SetUp() override {
        HudPanelTest::SetUp();
        // Commands with top byte 0xFA add their second word to the colours. Commands with top byte
        // 0xF6 become a Fill with rgba 0, taking left and top from the second word and right and
        // bottom from the first.
        restore_fakes();            // the real fills, read back from the display list
        put_f32(0x800F2B24, 0.5f);  // centre (100, 70)
        put_f64(0x800F2B28, 0.1);
        put_f32(0x80104E78, 2.0f);  // run-down 0.2 per call
        put_f32(0x800F2B30, 20.0f);
        for (std::uint32_t i = 0; i < 4; ++i) {
            put_f32(0x800F2B34 + 8 * i, 5.0f);
            put_f32(0x800F2B38 + 8 * i, 1.0f);
        }
        // The pulse level and its step. 0xF8 + 4 = 0xFC reaches the turn, so after one call the
        // step is -4 (0xFFFFFFFC), and the next call brings the level back to 0xF8.
        put_u8(0x801003D0, 0xF8);
        put_u32(0x801003D4, 4);
    }

    // Rectangles and colours of the fills in the captured commands.
    void read_fills(const testkit::DisplayListCapture& dl) {
        for (const testkit::DisplayListCommand& c : dl.commands()) {
            if (c.w0 >> 24 == 0xFA) colours.push_back(c.w1);
            if (c.w0 >> 24 != 0xF6) continue;
            rects.push_back(
                {0, static_cast<std::int32_t>(c.w1 >> 14 & 0x3FF), static_cast<std::int32_t>(c.w1 >> 2 & 0xFFF),
                 static_cast<std::int32_t>(c.w0 >> 14 & 0x3FF), static_cast<std::int32_t>(c.w0 >> 2 & 0xFFF)});
        }
    }

    std::vector<ht::Fill> rects;
    std::vector<std::uint32_t> colours;
};

TEST_F(EdgeMarkerTest, BarsFollowTheTimersAndPulseTogether) {
    put_f32(ht::player + 0xE80, 0.4f);   // trunc 0 still draws one bar
    put_f32(ht::player + 0xE84, 10.0f);  // ten asked, six drawn
    put_f32(ht::player + 0xE8C, 2.5f);
    const testkit::DisplayListCapture dl = capture_display_list();
    call(game::hud_draw_edge_markers, {ht::player, ht::view});
    read_fills(dl);
    // Vertical bars span y 70 ± 10: one at x 85 and six from 115, each 15 from the centre 100. The
    // 2.5 timer gives two horizontal bars across x 90 to 110, at y 85 and 87.
    std::vector<ht::Fill> expected{{0, 85, 60, 86, 80}};
    for (std::int32_t x = 115; x <= 125; x += 2) expected.push_back({0, x, 60, x + 1, 80});
    expected.push_back({0, 90, 85, 110, 86});
    expected.push_back({0, 90, 87, 110, 88});
    EXPECT_EQ(rects, expected);
    EXPECT_EQ(colours, std::vector<std::uint32_t>(expected.size(), 0xFC0000FF)) << "the pulse level turned at 0xFC";
    EXPECT_EQ(u32_at(0x801003D4), 0xFFFFFFFCu);
    // Each call lowers every timer by 0.2. The timer at 0xE88 started at 0 and stays there.
    EXPECT_FLOAT_EQ(f32_at(ht::player + 0xE80), 0.4f - 0.2f);
    EXPECT_FLOAT_EQ(f32_at(ht::player + 0xE84), 10.0f - 0.2f);
    EXPECT_FLOAT_EQ(f32_at(ht::player + 0xE88), 0.0f);

    // 0.1 - 0.2 would fall below zero, so the timer is expected to stop at 0.
    put_f32(ht::player + 0xE80, 0.1f);
    call(game::hud_draw_edge_markers, {ht::player, ht::view});
    EXPECT_FLOAT_EQ(f32_at(ht::player + 0xE80), 0.0f) << "stops at 0";
    EXPECT_EQ(u8_at(0x801003D0), 0xF8) << "and the pulse falls again";
}

}  // namespace
