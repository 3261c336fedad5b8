// The match results screen: rows in rank order with their labels, portraits and pose models
// chosen by the rank of the side, the winner line from the tie table or the winner's phrases
// (none with one side or with the match's byte +0x32 set), and the row widgets.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "gfx/tests/print_tables.hpp"
#include "screens/results_screen_records.hpp"
#include "state/match_records.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace results_screen_test {
namespace {

namespace rs = game::results_screen;
namespace ps = game::player_slot;
namespace mr = game::match_rec;
namespace ob = game::uiobj;

// These tests run the results screen's handlers at their addresses through the object tree
// fixture, with match ranking, rank order, the random pick and two record lookups faked. SetUp
// writes a six-entry row template, the three phrase tables with their texts, roster names and one
// side name. contestant and ranks then fill the slot records and the match record's ranking, which
// the handler reads when message 2 opens the screen. open collects the rows it built, skipping the
// winner-line object, and reads each pose model found under the row's child 14.
constexpr std::uint32_t results_handler = 0x0043B114;
constexpr std::uint32_t row_handler = 0x0043BF8C;
constexpr std::uint32_t ready_mark_handler = 0x0043C018;
constexpr std::uint32_t score_text_handler = 0x0043C1E0;
constexpr std::uint32_t roster_table = 0x800FF540;
constexpr std::uint32_t side_ids = 0x80100430;

// A Pose holds the words a pose model keeps at local +8, +12 and +16. open always leaves row_id at
// 0.
struct Pose {
    std::uint32_t row_id, model, speed, word;
    bool operator==(const Pose&) const = default;
};

class ResultsScreenTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // Set in the constructor, so it is already in effect when SetUp runs.
    ResultsScreenTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        // The row template: a row that holds the labelled children after it.
        const std::uint32_t row_ids[] = {0, 9, 10, 12, 13, 14};
        for (std::uint32_t i = 0; i < 6; ++i) {
            const std::uint32_t entry = 0x0043B5E0 + game::uitemplate::size * i;
            put_u32(entry + game::uitemplate::id, row_ids[i]);
            if (i == 0) put_u32(entry + game::uitemplate::style, ob::style_opens_level);
        }
        // The ranking returns the side count that ranks() stored.
        fake(game::match_update_ranking, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, sides); });
        // The rank order writes the order vector into the array passed in argument 0 and returns
        // its length.
        fake(game::rec264_rank_order, [this](std::uint8_t* rdram, MipsContext* c) {
            for (std::size_t i = 0; i < order.size(); ++i)
                vexo::store_u32(rdram, vexo::arg_u32(c, 0) + 4 * static_cast<std::uint32_t>(i), order[i]);
            vexo::return_s32(c, static_cast<std::int32_t>(order.size()));
        });
        // The random pick is always 3, which is why the expected texts are "one 3", "tie 3" and
        // "side 3" and why results_phrase reads 3.
        fake(game::rand_range, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 3); });
        // Roster entry k is at roster_table + 28k, and its name pointer is at +8.
        fake(game::find_record28, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(roster_table + 28 * vexo::arg_u32(c, 0)));
        });
        // Side k is at side_ids + 20k, and its name pointer is at +4; only side 2 has a name here.
        fake(game::find_record8, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(side_ids + 20 * vexo::arg_u32(c, 0)));
        });
        gfx_test_support::put_print_tables([this](std::uint32_t a, const std::string& t) { put_text(a, t); },
                                           [this](std::uint32_t a, std::uint32_t w) { put_u32(a, w); });
        for (std::uint32_t k = 0; k < 7; ++k) {
            // In each one-winner and side phrase, the tab run is where the name goes: "one 3
            // \t...!" becomes "one 3 Name3!".
            put_text(0x80410000 + 0x40 * k, "one " + std::to_string(k) + " \t\t\t\t\t\t\t\t!");
            put_u32(0x00413900 + 4 * k, 0x80410000 + 0x40 * k);
            put_text(0x80420000 + 0x40 * k, "side " + std::to_string(k) + " \t\t\t\t\t\t\t\t!");
            put_u32(0x00413A34 + 4 * k, 0x80420000 + 0x40 * k);
            put_text(0x80430000 + 0x40 * k, "tie " + std::to_string(k));
            put_u32(0x00413AE4 + 4 * k, 0x80430000 + 0x40 * k);
        }
        for (std::uint32_t r = 1; r <= 4; ++r) {
            put_text(0x80440000 + 0x20 * r, "Name" + std::to_string(r));
            put_u32(roster_table + 28 * r + 8, 0x80440000 + 0x20 * r);
        }
        put_text(0x80450000, "Reds");
        put_u32(side_ids + 20 * 2 + 4, 0x80450000);
        // The port labels are 0xB000 + port. A person's control entry is k - 1, so contestant 3
        // shows 0xB002.
        for (std::uint32_t port = 0; port < 4; ++port) put_u32(0x800F7870 + 4 * port, 0xB000 + port);
        // Each word in this range holds its own low half, so a pose word such as 0x7918 shows
        // which slot it was taken from.
        for (std::uint32_t a = 0x800F78FC; a <= 0x800F791C; a += 4) put_u32(a, a & 0xFFFF);
    }
    void put_text(std::uint32_t addr, const std::string& text) {
        for (std::size_t i = 0; i <= text.size(); ++i)
            put_u8(addr + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    std::string text_at(std::uint32_t addr) {
        std::string s;
        for (char ch; (ch = static_cast<char>(u8_at(addr))) != 0; ++addr) s += ch;
        return s;
    }
    // Contestant k on side s with roster id k.
    void contestant(std::uint32_t k, std::uint32_t side, bool person) {
        put_u8(ps::record(k) + ps::active, 1);
        put_u8(ps::record(k) + ps::marker, static_cast<std::uint8_t>(k));
        put_u8(ps::record(k) + ps::second_group, static_cast<std::uint8_t>(side));
        put_u8(ps::record(k) + ps::controlled, person ? 1 : 0);
        // A computer contestant gets 0xFF for its control entry. Every call adds one to its side's
        // size, so repeating a contestant on a side counts it twice.
        put_u8(ps::record(k) + ps::control_entry, person ? static_cast<std::uint8_t>(k - 1) : 0xFF);
        put_u8(mr::side_entry(mr::side_sizes, side, 1),
               static_cast<std::uint8_t>(u8_at(mr::side_entry(mr::side_sizes, side, 1)) + 1));
    }
    // The ranking as the match record holds it: side ids best first with their ranks.
    void ranks(std::vector<std::pair<std::uint32_t, std::uint8_t>> side_ranks) {
        std::uint8_t worst = 0;
        for (std::size_t i = 0; i < side_ranks.size(); ++i) {
            const auto [side, rank] = side_ranks[i];
            put_u32(mr::at(mr::rank_order) + 4 * static_cast<std::uint32_t>(i), side);
            put_u8(mr::side_entry(mr::side_rank, side, 1), rank);
            put_u8(mr::at(mr::rank_sizes) + rank - 1u,
                   static_cast<std::uint8_t>(u8_at(mr::at(mr::rank_sizes) + rank - 1u) + 1));
            worst = std::max(worst, rank);
        }
        put_u8(mr::at(mr::worst_rank), worst);
        sides = static_cast<std::int32_t>(side_ranks.size());
    }
    std::uint32_t screen_with_line() {
        const std::uint32_t screen = make(0);
        // The id-8 child of the screen is the winner line, and open skips it when it collects
        // rows.
        line = attach(screen, make(8));
        return screen;
    }
    std::uint32_t child(std::uint32_t obj, std::uint32_t id) { return ret(game::obj_find_by_id, {obj, id}); }
    void open(std::uint32_t screen) {
        put_u32(screen + ob::handler, results_handler);
        call_at(results_handler, {screen, 2, 0, 0});
        rows_made.clear();
        poses.clear();
        for (std::uint32_t c : children(screen)) {
            if (c == line) continue;
            rows_made.push_back(c);
            // The pose model under the row's holder keeps its creation words.
            for (std::uint32_t model : children(child(c, 14))) {
                const std::uint32_t local = u32_at(model + ob::local_data);
                EXPECT_EQ(u32_at(model + ob::handler), 0x00439A20u);
                poses.push_back({0, u32_at(local + 8), u32_at(local + 12), u32_at(local + 16)});
            }
        }
    }
    std::string winner_line() { return text_at(u32_at(line + ob::text)); }

    std::int32_t sides = 0;
    std::uint32_t line = 0;
    std::vector<std::uint32_t> order, rows_made;
    std::vector<Pose> poses;
};

TEST_F(ResultsScreenTest, RowsFollowTheRankOrderWithTheirPoses) {
    contestant(1, 1, true);
    contestant(2, 2, false);
    contestant(3, 3, true);
    contestant(4, 4, false);
    ranks({{3, 1}, {1, 2}, {4, 3}, {2, 4}});
    order = {3, 1, 4, 2};
    const std::uint32_t screen = screen_with_line();
    open(screen);
    ASSERT_EQ(rows_made.size(), 4u);
    // Each row's id is its rank-order entry plus one.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(u32_at(rows_made[i] + ob::id), order[i] + 1);
    const std::vector<Pose> expected = {
        {0, 3702, 0x7904, 0}, {0, 3703, 0x7914, 0x7918}, {0, 3704, 0x791C, 0x78FC}, {0, 3706, 0x7910, 0x78FC}};
    EXPECT_EQ(poses, expected);

    const std::uint32_t first = rows_made[0];
    EXPECT_EQ(u32_at(child(first, 10) + ob::text2), 0xB002u) << "contestant 3 is at port 2";
    EXPECT_EQ(u32_at(child(first, 10) + ob::text_style), 5u);
    // A computer row's label is a fixed text, not a port label.
    EXPECT_EQ(u32_at(child(rows_made[2], 10) + ob::text2), 0x800F35B4u) << "the computer's label";
    EXPECT_EQ(u16_at(child(first, 12) + ob::image), 3302u);
    EXPECT_EQ(text_at(u32_at(child(first, 13) + ob::text2)), "Name3");

    EXPECT_EQ(winner_line(), "one 3 Name3!");
    // The chosen phrase index is stored for later use.
    EXPECT_EQ(u32_at(rs::results_phrase), 3u);
}

TEST_F(ResultsScreenTest, TiedWinnersShareTheirPoseAndTheTieLine) {
    contestant(1, 1, true);
    contestant(2, 2, true);
    contestant(3, 3, true);
    // Two sides share rank 1, so both get model 3705 and the line comes from the tie table.
    ranks({{1, 1}, {2, 1}, {3, 2}});
    order = {1, 2, 3};
    const std::uint32_t screen = screen_with_line();
    open(screen);
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_EQ(poses[0].model, 3705u);
    EXPECT_EQ(poses[1].model, 3705u);
    EXPECT_EQ(poses[0].word, 0x790Cu);
    EXPECT_EQ(poses[2].model, 3706u) << "the lone last place";
    EXPECT_EQ(winner_line(), "tie 3");
}

TEST_F(ResultsScreenTest, ASharedLastPlaceFallsThroughToTheRankRows) {
    contestant(1, 1, true);
    contestant(2, 2, true);
    contestant(3, 3, true);
    // Two sides share the last rank, so they keep the rank-2 model 3703 rather than the last-place
    // model.
    ranks({{1, 1}, {2, 2}, {3, 2}});
    order = {1, 2, 3};
    open(screen_with_line());
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_EQ(poses[1].model, 3703u);
    EXPECT_EQ(poses[2].model, 3703u);
}

TEST_F(ResultsScreenTest, AWinningSideOfSeveralIsNamedBySide) {
    // Side 2 holds two contestants, so the line uses the side phrase and side 2's name.
    contestant(1, 2, true);
    contestant(2, 2, true);
    contestant(3, 5, true);
    ranks({{2, 1}, {5, 2}});
    order = {1, 2, 3};
    open(screen_with_line());
    EXPECT_EQ(winner_line(), "side 3 Reds!");
}

TEST_F(ResultsScreenTest, NoWinnerLineWithOneSideOrWithoutCeremony) {
    contestant(1, 1, true);
    contestant(2, 1, true);
    ranks({{1, 1}});
    order = {1, 2};
    // With only one side, the phrase index is left at its earlier value of 9.
    put_u32(rs::results_phrase, 9);
    open(screen_with_line());
    EXPECT_EQ(winner_line(), "");
    EXPECT_EQ(poses.size(), 2u) << "the rows and models are still built";
    EXPECT_EQ(u32_at(rs::results_phrase), 9u);

    contestant(3, 2, true);
    ranks({{1, 1}, {2, 2}});
    order = {1, 2, 3};
    // When the match's flag_32 is set, no pose models are made and no line is written.
    put_u8(mr::at(mr::flag_32), 1);
    open(screen_with_line());
    EXPECT_TRUE(poses.empty());
    EXPECT_EQ(winner_line(), "");
}

TEST_F(ResultsScreenTest, RowWidgets) {
    contestant(1, 1, true);
    contestant(2, 2, false);
    // Contestant 2 is marked as a computer, and that is what makes its row unselectable below.
    put_u8(ps::record(2) + ps::computer, 1);
    fake(game::ui_cursor_brackets_create,
         [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(make(0))); });
    const std::uint32_t person_row = make(2);
    attach(person_row, make(9));
    put_u32(person_row + ob::style, 1);
    // Message 2 on a person's row creates cursor brackets and focuses the row's child 9.
    call_at(row_handler, {person_row, 2, 0, 0});
    EXPECT_NE(u32_at(person_row + ob::cursor), 0u);
    EXPECT_EQ(u32_at(person_row + ob::focus), child(person_row, 9));
    const std::uint32_t computer_row = make(3);
    put_u32(computer_row + ob::style, 0x11);
    call_at(row_handler, {computer_row, 2, 0, 0});
    EXPECT_EQ(u32_at(computer_row + ob::style), 0x10u) << "not selectable";

    put_f32(0x800F7994, 1.0f);
    put_f32(0x800F7998, 0.5f);
    const struct {
        std::uint32_t contestant, ready;
        float scale;
    } marks[] = {{1, 0, 0.5f}, {1, 1, 1.0f}, {2, 0, 1.0f}, {0, 1, 0.5f}};
    for (const auto& m : marks) {
        const std::uint32_t mark = make(0);
        put_u32(rs::ready_flag(1), m.ready);
        call_at(ready_mark_handler, {mark, 200, m.contestant, 0});
        call_at(ready_mark_handler, {mark, 6, 0, 0});
        EXPECT_EQ(u16_at(mark + ob::image), 3350u);
        EXPECT_FLOAT_EQ(f32_at(mark + ob::opacity), m.scale) << m.contestant << " " << m.ready;
    }

    put_u32(0x801659D8, 3);
    put_text(0x800F2000, "%d pts");
    put_u32(ps::record(2) + ps::key1, 42);
    const std::uint32_t score = make(0);
    // Message 1 sets up the text, and message 200 with contestant 2 prints that contestant's key1
    // through the format written above.
    call_at(score_text_handler, {score, 1, 0, 0});
    call_at(score_text_handler, {score, 200, 2, 0});
    EXPECT_EQ(text_at(u32_at(score + ob::text)), "42 pts");
}

}  // namespace
}  // namespace results_screen_test
