// Widgets on the game state and the score rows: the match time and limit texts, the ranking rows
// that pulse only for a sole leading side, the score table over its placeholders, the rows
// themselves and the pulse's legs.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "gfx/tests/print_tables.hpp"
#include "state/match_records.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace state_widgets_test {
namespace {

namespace ps = game::player_slot;
namespace mr = game::match_rec;
namespace ob = game::uiobj;

// Drives the match-state widget handlers at the addresses below on objects in emulated memory,
// through message numbers: 1 then 2 to open, 26 to refresh, 5 to update the pulse. Fakes answer
// the calls the handlers make for the mode-table entry, the minutes text, the ranking count and
// the rank order, all fed from fixture fields that a test sets before it calls. SetUp writes the
// format texts, the mode entry's three text pointers and selected mode 1. widget() opens an object
// and checks that opening queued a refresh for it. Results are read back from the object's fields
// and children.
constexpr std::uint32_t time_handler = 0x004305B0;
constexpr std::uint32_t limit_handler = 0x00430690;
constexpr std::uint32_t rows_handler = 0x0043084C;
constexpr std::uint32_t table_handler = 0x00430980;
constexpr std::uint32_t pulse_handler = 0x00430C70;
constexpr std::uint32_t selected_mode = 0x801659D8;
constexpr std::uint32_t mode_limit = 0x801659DC;
constexpr std::uint32_t game_state_entry = 0x801659F0;
constexpr std::uint32_t mode_entry = 0x80460000;
constexpr std::uint32_t minutes_text = 0x80461000;

class StateWidgetsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        // Every lookup gets the same entry, so the words written at mode_entry + 0x0C, 0x10 and
        // 0x14 in SetUp are the label, the limit format and the no-limit text that the handlers
        // find.
        fake(game::id_table28_slot, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, mode_entry); });
        // Each call logs its seconds argument, so a test can count the calls and see the value
        // passed, and each call returns the fixed "1:05" text.
        fake(game::text_time_min_sec, [this](std::uint8_t*, MipsContext* c) {
            seconds.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, minutes_text);
        });
        fake(game::match_update_ranking, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, sides); });
        // Writes one word per entry of order into the caller's buffer at argument 0, 4 bytes
        // apart, and returns how many it wrote.
        fake(game::rec264_rank_order, [this](std::uint8_t* rdram, MipsContext* c) {
            for (std::size_t i = 0; i < order.size(); ++i)
                vexo::store_u32(rdram, vexo::arg_u32(c, 0) + 4 * static_cast<std::uint32_t>(i), order[i]);
            vexo::return_s32(c, static_cast<std::int32_t>(order.size()));
        });
        gfx_test_support::put_print_tables([this](std::uint32_t a, const std::string& t) { put_text(a, t); },
                                           [this](std::uint32_t a, std::uint32_t w) { put_u32(a, w); });
        put_text(minutes_text, "1:05");
        // The tabs mark where a value goes, and the tests compare only the first nine characters
        // of the composed result ("Time 1:05").
        put_text(0x800F42C0, "Time \t\t\t\t\t\t");
        put_text(0x800F35FC, "Over");
        put_text(0x800F2000, "%d");
        put_text(0x800F78AC, "%d.");
        put_text(0x80462000, "Limit \t\t\t\t");
        put_text(0x80463000, "No limit");
        put_u32(mode_entry + 0x0C, 0x80464000);
        put_u32(mode_entry + 0x10, 0x80462000);
        put_u32(mode_entry + 0x14, 0x80463000);
        put_u32(selected_mode, 1);
    }
    // Writes the terminating zero as well: the loop runs to i == size and stores 0 on that last
    // pass.
    void put_text(std::uint32_t addr, const std::string& text) {
        for (std::size_t i = 0; i <= text.size(); ++i)
            put_u8(addr + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    // Reads bytes until a zero, with no length bound, so it relies on put_text's terminator.
    std::string text_at(std::uint32_t addr) {
        std::string s;
        for (char ch; (ch = static_cast<char>(u8_at(addr))) != 0; ++addr) s += ch;
        return s;
    }
    // Sends the two opening messages to a fresh object. The expectation checks that the last
    // message-26 entry recorded by the fixture names this object.
    std::uint32_t widget(std::uint32_t handler) {
        const std::uint32_t obj = make(0);
        call_at(handler, {obj, 1, 0, 0});
        call_at(handler, {obj, 2, 0, 0});
        EXPECT_EQ(of_number(26).back().obj, obj) << "opening asks for a reading";
        return obj;
    }
    std::string text_of(std::uint32_t obj) { return text_at(u32_at(obj + ob::text)); }

    // Returned by the ranking fake as the number of sides ranked.
    std::int32_t sides = 0;
    // order feeds the rank-order fake; seconds collects what the minutes formatter was asked for.
    std::vector<std::uint32_t> order, seconds;
};

TEST_F(StateWidgetsTest, ModeAndEntryWidgetsShowTheirWords) {
    put_u32(selected_mode, 3);
    // Records are 48 bytes apart and this is index 2. Its first word is set to the selected mode
    // 3, and its 16-bit word at +4+0x22 is the value the image case expects to find.
    const std::uint32_t mode_record = 0x800FFB90 + 48 * 2;
    put_u32(mode_record, 3);
    put_u16(mode_record + 4 + 0x22, 1234);
    put_u32(mode_entry, 0x80465000);
    put_u32(game_state_entry, 6);
    // Entry 6 of a table with 24-byte entries, matching the game-state word 6 set just above. Its
    // pointer at +4 is what the third case expects in text2.
    put_u32(0x800F12B8 + 24 * 6 + 4, 0x80466000);
    const struct {
        std::uint32_t handler;
        std::uint32_t offset, value;
    } cases[] = {
        {0x004304B0, ob::image, 1234}, {0x00430524, ob::text2, 0x80465000}, {0x004307D8, ob::text2, 0x80466000}};
    for (const auto& c : cases) {
        const std::uint32_t obj = widget(c.handler);
        call_at(c.handler, {obj, 26, 0, 0});
        // The image field is 16 bits wide, so it is read as u16, while the two text cases compare
        // full words.
        EXPECT_EQ(c.offset == ob::image ? u16_at(obj + c.offset) : u32_at(obj + c.offset), c.value)
            << std::hex << c.handler;
    }
}

TEST_F(StateWidgetsTest, TheMatchTimeTruncatesAndKeepsItsTextAtZero) {
    const std::uint32_t obj = widget(time_handler);
    const struct {
        float time;
        std::string text;
    } cases[] = {{65.9f, "Time 1:05"}, {0.5f, "Time 1:05"}, {-3.0f, "Time 1:05"}};
    for (const auto& c : cases) {
        put_f32(mr::at(mr::time_left), c.time);
        call_at(time_handler, {obj, 26, 0, 0});
        EXPECT_EQ(text_of(obj).substr(0, 9), c.text) << c.time;
    }
    // Only 65.9 reaches the formatter, and it arrives truncated to 65. At 0.5 and -3.0 no call is
    // made, and the object keeps its earlier text.
    EXPECT_EQ(seconds, (std::vector<std::uint32_t>{65}));
}

TEST_F(StateWidgetsTest, TheLimitTextFollowsTheLimitAndTheEnd) {
    const std::uint32_t obj = widget(limit_handler);
    put_u32(mode_limit, 7);
    call_at(limit_handler, {obj, 26, 0, 0});
    EXPECT_EQ(text_of(obj), "Limit 7");
    put_u32(mode_limit, 0);
    call_at(limit_handler, {obj, 26, 0, 0});
    EXPECT_EQ(text_of(obj), "No limit");
    // With the match end marked, the text becomes "Over"; the limit is still 0 at this point.
    put_u32(mr::at(mr::end_handled), 1);
    call_at(limit_handler, {obj, 26, 0, 0});
    EXPECT_EQ(text_of(obj), "Over");
}

TEST_F(StateWidgetsTest, RankingRowsPulseOnlyForASoleLeader) {
    std::vector<std::vector<std::uint32_t>> built;
    // Records arguments 2 and 3 and the first three stack arguments, then gives the parent rows
    // with ids 4, 5 and 7, so a third row with id 6 is absent.
    fake(game::player_rows_build, [&](std::uint8_t* rdram, MipsContext* c) {
        built.push_back({vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(rdram, c, 0),
                         vexo::stack_arg_u32(rdram, c, 1), vexo::stack_arg_u32(rdram, c, 2)});
        const std::uint32_t parent = vexo::arg_u32(c, 0);
        for (std::uint32_t id : {4u, 5u, 7u}) attach(parent, make(id));
    });
    // The two spreads the rows handler can pass last. Each case fixes which one it expects: 0.8
    // only in the first, although the fourth case still pulses.
    put_f32(0x800F6A0C, 0.8f);
    put_f32(0x800F6A10, 0.6f);
    const struct {
        std::vector<std::uint32_t> order;
        std::int32_t sides;
        std::uint8_t leaders;
        std::uint8_t leader_size;
        std::vector<std::uint32_t> pulsing;
        float spread;
    } cases[] = {
        {{1, 2, 3, 4}, 2, 1, 2, {4, 5}, 0.8f},
        {{1, 2, 3}, 3, 2, 1, {}, 0.6f},      // two sides share the lead
        {{1, 2}, 1, 1, 2, {}, 0.6f},         // one side alone leads nobody
        {{1, 2, 3}, 2, 1, 3, {4, 5}, 0.6f},  // the leader's third row is missing
    };
    for (const auto& c : cases) {
        order = c.order;
        sides = c.sides;
        put_u8(mr::at(mr::rank_sizes), c.leaders);
        // The first rank-order word names side 2 as the leader, and the next line sets the row
        // count read for that side.
        put_u32(mr::at(mr::rank_order), 2);
        put_u8(mr::side_entry(mr::side_sizes, 2, 1), c.leader_size);
        const std::uint32_t obj = make(0);
        call_at(rows_handler, {obj, 26, 0, 0});
        std::vector<std::uint32_t> pulsing;
        // A row counts as pulsing when its handler word was set to the pulse handler; the ids are
        // gathered in child order.
        for (std::uint32_t child : children(obj))
            if (u32_at(child + ob::handler) == pulse_handler) pulsing.push_back(u32_at(child + ob::id));
        EXPECT_EQ(pulsing, c.pulsing) << c.order.size() << " " << c.sides;
        ASSERT_FALSE(built.empty());
        // Expected: the order count, then 1, then 8, 4 and the spread's float bits on the stack.
        EXPECT_EQ(built.back(), (std::vector<std::uint32_t>{static_cast<std::uint32_t>(c.order.size()), 1, 8, 4,
                                                            std::bit_cast<std::uint32_t>(c.spread)}));
    }
}

TEST_F(StateWidgetsTest, ScoreRowsHoldLabelsOrValues) {
    // Three floats the score rows read for their column layout. The first column's offset (1.5 -
    // 0.5) * 4 combines the second and third of these with k.
    put_f32(0x800F78B0, 2.0f);
    put_f32(0x800F78B4, 1.5f);
    put_f32(0x800F78B8, 4.0f);
    put_u8(0x801029EC, 10);
    put_u8(0x801029ED, 20);
    put_u8(0x801029EE, 30);
    const float k = 0.5f;
    // Row -1 builds the header: each column holds one cell whose label sits in text2 and whose
    // text pointer stays 0.
    call(game::score_row_build, {-1, 1, 0, std::bit_cast<std::uint32_t>(k), std::bit_cast<std::uint32_t>(k)});
    const std::uint32_t header = v0();
    const auto columns = children(header);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_FLOAT_EQ(f32_at(columns[0] + ob::rel_y), 4.0f) << "(1.5 - 0.5) * 4";
    EXPECT_FLOAT_EQ(f32_at(columns[1] + ob::rel_y), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(columns[2] + ob::rel_h), 1.0f);
    EXPECT_EQ(u32_at(columns[2] + ob::style) & 0x12u, 0x12u);
    const std::uint32_t labels[] = {0x80464000, 0x800F36A0, 0x800F36C0};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto inside = children(columns[i]);
        ASSERT_EQ(inside.size(), 1u);
        EXPECT_EQ(u32_at(inside[0] + ob::text2), labels[i]);
        EXPECT_EQ(u32_at(inside[0] + ob::text), 0u);
    }

    put_u32(ps::record(3) + ps::key1, 12);
    put_u32(ps::record(3) + ps::key2, 5);
    // An all-ones key is printed through "%d." as the signed value -1.
    put_u32(ps::record(3) + ps::key3, 0xFFFFFFFFu);
    // Player 3's row shows values instead of labels. Its cells use the second colour byte (20) and
    // have style bits 0xC set.
    call(game::score_row_build, {3, 0, 1, std::bit_cast<std::uint32_t>(k), std::bit_cast<std::uint32_t>(k)});
    const auto values = children(v0());
    const std::string expected[] = {"12", "5.", "-1."};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto inside = children(values[i]);
        ASSERT_EQ(inside.size(), 1u);
        EXPECT_EQ(text_of(inside[0]), expected[i]);
        EXPECT_EQ(u8_at(inside[0] + ob::colour + 1), 20u);
        EXPECT_EQ(u32_at(inside[0] + ob::style) & 0xCu, 0xCu);
    }
}

TEST_F(StateWidgetsTest, TheScoreTableSkipsAMissingPlaceholderWithoutShifting) {
    put_f32(0x800F6A14, 0.5f);
    put_f32(0x800F6A18, 0.1f);
    // Contestant 2 is listed first, 1 second and 3 third. Key1 is 100 times the index, so the
    // shown text names the contestant.
    order = {2, 1, 3};
    for (std::uint32_t k = 1; k <= 3; ++k) put_u32(ps::record(k) + ps::key1, 100 * k);
    const std::uint32_t obj = make(0);
    // Only placeholders 4 and 6 exist. The second listed contestant finds no placeholder and gets
    // no row, and the third still goes to placeholder 6 instead of moving up to the free slot.
    const std::uint32_t first = attach(obj, make(4));
    const std::uint32_t third = attach(obj, make(6));
    put_f32(first + ob::rel_x, 0.25f);
    put_f32(third + ob::rel_x, 0.75f);
    call_at(table_handler, {obj, 26, 0, 0});
    const auto all = children(obj);
    ASSERT_EQ(all.size(), 5u) << "two placeholders, the header and two rows";
    // Children 0 and 1 are the placeholders, so index 2 is the header, placed by the two floats
    // written at the top of this test.
    EXPECT_FLOAT_EQ(f32_at(all[2] + ob::rel_x), 0.1f);
    EXPECT_FLOAT_EQ(f32_at(all[2] + ob::rel_w), 0.2f);
    EXPECT_FLOAT_EQ(f32_at(all[3] + ob::rel_x), 0.25f);
    EXPECT_EQ(text_of(children(children(all[3])[0])[0]), "200");
    EXPECT_FLOAT_EQ(f32_at(all[4] + ob::rel_x), 0.75f);
    EXPECT_EQ(text_of(children(children(all[4])[0])[0]), "300") << "the third listed contestant";
}

TEST_F(StateWidgetsTest, ThePulseRunsToTheMiddleAndThenBackAndForth) {
    // Read by the pulse on opening: 0.2 becomes the value at fade+0, and 1.0 the leg length at
    // fade+12.
    put_f32(0x800F6A1C, 0.2f);
    put_f32(0x800F6A20, 1.0f);
    const std::uint32_t obj = make(0);
    call_at(pulse_handler, {obj, 2, 0, 0});
    // Opening allocates the pulse's state and stores its address in local_data. The test reads +0
    // and +4 as the current values, +8 as the target and +12 as the length.
    const std::uint32_t fade = u32_at(obj + ob::local_data);
    EXPECT_FLOAT_EQ(f32_at(fade), 0.2f);
    EXPECT_FLOAT_EQ(f32_at(fade + 8), 0.5f);
    const std::uint32_t dt = 0x80400000;
    std::vector<float> targets;
    // The update's time step is passed by address. At 5.0 it is longer than the 1.0 leg length,
    // and the targets seen after each update still come in order: 0.5, then 1.0, then 0.5.
    put_f32(dt, 5.0f);
    for (int i = 0; i < 3; ++i) {
        call_at(pulse_handler, {obj, 5, dt, 0});
        targets.push_back(f32_at(fade + 8));
        // The object's opacity is copied from the pulse's current value after every update.
        EXPECT_FLOAT_EQ(f32_at(obj + ob::opacity), f32_at(fade + 4));
        EXPECT_FLOAT_EQ(f32_at(fade + 12), 1.0f) << "one second per leg";
    }
    EXPECT_EQ(targets, (std::vector<float>{0.5f, 1.0f, 0.5f}));
}

}  // namespace
}  // namespace state_widgets_test
