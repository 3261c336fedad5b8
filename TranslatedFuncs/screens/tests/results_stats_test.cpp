// The statistics of the results rows: one statistic scanned over the active contestants (leads
// strictly, ratios without a denominator, the marked roster entry's labels, the end of the
// table) and the widget that skips empty statistics unless L is held and wraps to the title.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "gfx/tests/print_tables.hpp"
#include "screens/results_screen_records.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace results_stats_test {
namespace {

namespace rs = game::results_screen;
namespace sr = game::results_screen::stat_record;
namespace sw = game::results_screen::stats_widget;
namespace ps = game::player_slot;
namespace ob = game::uiobj;

// These tests call results_stat_scan directly. It fills a stat record at record for one contestant
// and one statistic index, and returns 1 when it filled one or 0 otherwise. They also drive the
// stats widget's handler at its address. SetUp marks contestants 1 to 3 active and takes held
// buttons from held. It fakes award_pick to return 5, so the title label is the word at
// title_labels + 40, and it writes the formats and brightness values. widget builds the widget
// with children 15 to 17, each with a 20-byte text block, and sends it message 1. After that,
// message 200 binds a contestant, 27 advances and 12 steps a phase.
constexpr std::uint32_t stats_handler = 0x0043ABBC;
constexpr std::uint32_t record = 0x80400000;
constexpr std::uint32_t title_labels = 0x800FF448;

class ResultsStatsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        for (std::uint32_t k = 1; k <= 4; ++k) put_u8(ps::record(k) + ps::active, k <= 3 ? 1 : 0);
        fake(game::ui_active_buttons, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, held); });
        fake(game::award_pick, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 5); });
        put_u32(title_labels + 8 * 5, 0xAAAA0005);
        gfx_test_support::put_print_tables([this](std::uint32_t a, const std::string& t) { put_text(a, t); },
                                           [this](std::uint32_t a, std::uint32_t w) { put_u32(a, w); });
        put_text(0x800F78BC, "%d%%");
        put_text(0x800F78C4, "%d");
        put_f32(0x800F78CC, 0.25f);  // title brightness
        put_f32(0x800F78C8, 0.5f);   // normal brightness
        put_f32(0x800F78D8, 0.75f);  // leading brightness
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
    // Returns v0, which is 1 when the record was filled and 0 otherwise.
    std::uint32_t scan(std::uint32_t contestant, std::uint32_t index) {
        call(game::results_stat_scan, {contestant, index, record});
        return v0();
    }
    // The value is written as a signed word at offset into contestant k's slot record.
    void stat(std::uint32_t k, std::uint32_t offset, std::int32_t value) {
        put_u32(ps::record(k) + offset, static_cast<std::uint32_t>(value));
    }

    // A widget with the three children it writes to.
    std::uint32_t widget() {
        const std::uint32_t w = make(0);
        put_u32(w + ob::handler, stats_handler);
        for (std::uint32_t id : {15u, 16u, 17u}) {
            const std::uint32_t c = attach(w, make(id));
            call(game::obj_alloc_text, {c, 20});
        }
        call_at(stats_handler, {w, 1, 0, 0});
        return w;
    }
    std::uint32_t child(std::uint32_t w, std::uint32_t id) { return ret(game::obj_find_by_id, {w, id}); }
    std::uint32_t local(std::uint32_t w) { return u32_at(w + ob::local_data); }
    void send(std::uint32_t w, std::uint32_t msg, std::uint32_t a2 = 0) { call_at(stats_handler, {w, msg, a2, 0}); }
    // From the title to the next statistic: the title's four phases end in message 27.
    void through_title(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) send(w, 12);
        // Once the title's four phases have run, there must be exactly two 27 messages. Delivering
        // one moves on to the next statistic.
        ASSERT_EQ(of_number(27).size(), 2u);
        send(w, 27);
    }

    std::uint32_t held = 0;
};

TEST_F(ResultsStatsTest, LeadsNeedAStrictlyLargerValue) {
    // Statistic 0 reads offset 0x38. Over the active contestants (5, 3 and -2) the total is 6, the
    // minimum is -2 and the maximum is 5. Contestant 4's 100 is ignored, and contestant 1 leads
    // because 5 is greater than 3.
    stat(1, 0x38, 5);
    stat(2, 0x38, 3);
    stat(3, 0x38, -2);
    stat(4, 0x38, 100);  // not active
    ASSERT_EQ(scan(1, 0), 1u);
    EXPECT_EQ(u32_at(record + sr::label), 0x00413308u);
    EXPECT_EQ(u32_at(record + sr::value), 5u);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(record + sr::total)), 6);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(record + sr::minimum)), -2);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(record + sr::maximum)), 5);
    EXPECT_EQ(u8_at(record + sr::leads), 1u);
    EXPECT_EQ(u8_at(record + sr::order), 1u);

    // With two values of 5, neither contestant leads.
    stat(2, 0x38, 5);
    scan(1, 0);
    EXPECT_EQ(u8_at(record + sr::leads), 0u) << "equal maxima";
    scan(2, 0);
    EXPECT_EQ(u8_at(record + sr::leads), 0u);
    EXPECT_EQ(scan(4, 0), 0u) << "an inactive contestant has no statistics";
    EXPECT_EQ(scan(4, 30), 0u);
}

TEST_F(ResultsStatsTest, RatiosWithoutADenominatorGiveZero) {
    // Statistic 18: B[2] / A[2] in percent.
    stat(1, ps::kind_counts + 8, 0);
    stat(1, ps::hits_taken + 8, 7);
    ASSERT_EQ(scan(1, 18), 1u);
    EXPECT_EQ(u32_at(record + sr::value), 0u);
    EXPECT_EQ(u8_at(record + sr::show_value), 0u);
    EXPECT_EQ(u8_at(record + sr::percent), 1u);
    EXPECT_EQ(u8_at(record + sr::show_share), 0u);

    stat(1, ps::kind_counts + 8, 8);
    scan(1, 18);
    // The value is B * 100 / A in integers, so 7 * 100 / 8 = 87.
    EXPECT_EQ(u32_at(record + sr::value), 87u) << "700 / 8 truncates";
    EXPECT_EQ(u8_at(record + sr::show_value), 1u);

    // Statistic 17 with the pair sums, and the marked roster entry's label.
    stat(1, ps::kind_counts, 3);
    stat(1, ps::kind_counts + 4, 1);
    stat(1, ps::hits_taken, 1);
    stat(1, ps::hits_taken + 4, 1);
    // The marked roster entry chooses the label, so marker 17 and marker 3 give different labels.
    put_u8(ps::record(1) + ps::marker, 17);
    scan(1, 17);
    EXPECT_EQ(u32_at(record + sr::value), 50u);
    EXPECT_EQ(u32_at(record + sr::label), 0x00413490u);
    put_u8(ps::record(1) + ps::marker, 3);
    scan(1, 17);
    EXPECT_EQ(u32_at(record + sr::label), 0x00413480u);
}

TEST_F(ResultsStatsTest, ValuesAcrossTheTable) {
    stat(2, 0x40, -512);
    stat(2, 0x104, 9);
    stat(2, ps::kind_kills + 32, 4);
    // The kind counts are 1 to 9, so statistic 27's sum is 45.
    for (std::uint32_t k = 0; k < 9; ++k) stat(2, ps::kind_counts + 4 * k, static_cast<std::int32_t>(k + 1));
    const struct {
        std::uint32_t index;
        std::int32_t value;
        std::uint32_t label;
        std::uint8_t show_value, show_share;
    } cases[] = {
        {25, -2, 0x00413320, 0, 1},  // shifted right by 8, sign kept
        {15, 9, 0x00413684, 1, 1},  {27, 45, 0x00413340, 1, 1}, {28, 3, 0x0041334C, 1, 1},
        {35, 9, 0x004133CC, 1, 1},  {52, 4, 0x004135AC, 1, 1},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(scan(2, c.index), 1u) << c.index;
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(record + sr::value)), c.value) << c.index;
        EXPECT_EQ(u32_at(record + sr::label), c.label) << c.index;
        EXPECT_EQ(u8_at(record + sr::show_value), c.show_value) << c.index;
        EXPECT_EQ(u8_at(record + sr::show_share), c.show_share) << c.index;
    }
    // Index 53 is past the table: the scan returns 0 and clears the label.
    EXPECT_EQ(scan(2, 53), 0u) << "past the last statistic";
    EXPECT_EQ(u32_at(record + sr::label), 0u);
}

TEST_F(ResultsStatsTest, EmptyStatisticsAreSkippedUnlessLIsHeld) {
    // The total is 4 + 2 = 6, and contestant 1's share is 4 * 100 / 6 = 66, printed as 66%.
    stat(1, 0x34, 4);  // statistic 1; statistic 0 is 0 for everybody
    stat(2, 0x34, 2);
    const std::uint32_t w = widget();
    // Message 200 with contestant 1 takes the title id from award_pick.
    send(w, 200, 1);
    EXPECT_EQ(u32_at(local(w) + sw::title_id), 5u);
    send(w, 27);
    EXPECT_EQ(u32_at(child(w, 15) + ob::text2), 0xAAAA0005u) << "the title comes first";
    EXPECT_FLOAT_EQ(f32_at(w + ob::brightness), 0.25f);
    through_title(w);
    EXPECT_EQ(u32_at(child(w, 15) + ob::text2), 0x00413300u) << "statistic 0 is skipped";
    EXPECT_FLOAT_EQ(f32_at(w + ob::brightness), 0.75f) << "contestant 1 leads it";
    send(w, 12);  // the value and share lines are written
    EXPECT_EQ(text_at(u32_at(child(w, 16) + ob::text)), "4");
    EXPECT_EQ(text_at(u32_at(child(w, 17) + ob::text)), "66%");

    // With held at 0x0020 (L), the zero statistic 0 is shown. No one leads it, so it uses the
    // normal brightness.
    held = 0x0020;
    const std::uint32_t w2 = widget();
    send(w2, 200, 2);
    send(w2, 27);
    messages.clear();
    for (int i = 0; i < 4; ++i) send(w2, 12);
    send(w2, 27);
    EXPECT_EQ(u32_at(child(w2, 15) + ob::text2), 0x00413308u) << "with L held statistic 0 shows";
    EXPECT_FLOAT_EQ(f32_at(w2 + ob::brightness), 0.5f);
}

TEST_F(ResultsStatsTest, RunningPastTheLastStatisticWrapsToTheTitle) {
    // Only statistic 52 is non-zero. After it is shown, next_stat is 53, and the next advance
    // finds nothing, resets to 0 and shows the title again.
    stat(1, ps::kind_kills + 32, 1);  // statistic 52 only
    const std::uint32_t w = widget();
    send(w, 200, 1);
    send(w, 27);
    through_title(w);
    EXPECT_EQ(u32_at(child(w, 15) + ob::text2), 0x004135ACu);
    EXPECT_EQ(u32_at(local(w) + sw::next_stat), 53u);
    for (int i = 0; i < 4; ++i) send(w, 12);
    send(w, 27);
    EXPECT_EQ(u32_at(local(w) + sw::next_stat), 0u);
    EXPECT_EQ(u32_at(local(w) + sw::showing), sw::showing_title);
    EXPECT_EQ(u32_at(child(w, 15) + ob::text2), 0xAAAA0005u);
}

TEST_F(ResultsStatsTest, ScalesGrowAndShrinkWithinTheirLimits) {
    // The limits are 0.8 and 1.2. In phase 1 with a step of 0.5, the value scale ends at 0.8 and
    // the label scale at 1.0. Message 6 copies these into the children's opacity, and phase 3
    // shrinks both scales to 0.
    put_f32(0x800F78DC, 0.8f);
    put_f32(0x800F78E0, 1.2f);
    const std::uint32_t w = widget();
    const std::uint32_t dt = 0x80400100;
    put_u32(local(w) + sw::phase, 1);
    put_f32(dt, 0.5f);
    send(w, 5, dt);
    EXPECT_FLOAT_EQ(f32_at(local(w) + sw::value_scale), 0.8f);
    EXPECT_FLOAT_EQ(f32_at(local(w) + sw::label_scale), 1.0f);
    send(w, 6);
    EXPECT_FLOAT_EQ(f32_at(child(w, 15) + ob::opacity), 1.0f);
    EXPECT_FLOAT_EQ(f32_at(child(w, 17) + ob::opacity), 0.8f);
    put_u32(local(w) + sw::phase, 3);
    send(w, 5, dt);
    EXPECT_FLOAT_EQ(f32_at(local(w) + sw::value_scale), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(local(w) + sw::label_scale), 0.0f);
}

}  // namespace
}  // namespace results_stats_test
