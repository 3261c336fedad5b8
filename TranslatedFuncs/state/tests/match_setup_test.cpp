// Entering a mode: contestants' names and speed factors, the match record's reset and its
// item sets per mode, teams by side size, and restarts.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "gfx/front_records.hpp"
#include "state/game_state_records.hpp"
#include "state/match_calls.hpp"
#include "state/match_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace match_setup_test {

namespace gs = game::game_state;
namespace mr = game::match_rec;
namespace ps = game::player_slot;
namespace fr = game::front_records;

// Tests entering a mode, resetting the match record, building item sets, splitting teams and
// restarting, all run in emulated memory. SetUp writes the speed-factor constants, the per-mode
// data rows and a roster of names. It also fakes the side collector, the score adder and the
// ranking update so their calls can be seen. Each test writes contestant records and game-state
// words, runs one game function through call, and reads memory back. The collector fake builds the
// side list and side sizes from the active contestants, and the team split reads them later. most,
// base and step give the speed factor: base + (handicap + 20) * step * 0.5, clamped to [base,
// most].
constexpr float most = 2.0f;
// The floor of the clamp. A handicap of -30 gives 0.5 + (-10) * 0.0625 = -0.125, which is raised
// to 0.5.
constexpr float base = 0.5f;
constexpr float step = 0.125f;
// Roster records are 28 bytes apart, numbered from 1. Each holds its id at +0 and a pointer to its
// name text at +12.
constexpr std::uint32_t roster_table = 0x800FF540;
// Name texts sit 32 bytes apart. Id n uses names + 32 * n, so id 1 starts at names + 32.
constexpr std::uint32_t names = 0x80310000;

class MatchSetupTest : public testkit::GameTest {
protected:
    // Seeds game data before any test runs: the three speed constants, a word at 0x800F313C, eight
    // per-mode rows, seventeen roster names and three fakes.
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x800F17D0, most);
        put_f32(0x800F17D4, base);
        put_f32(0x800F17D8, step);
        put_u32(0x800F313C, 0x3F800000);
        // Mode id n uses front-table slot n - 1. Each slot gets its id and the extra-time flag
        // set, so every mode allows extra time unless a test clears it.
        for (std::uint32_t id = 1; id <= 8; ++id) {
            const std::uint32_t slot = fr::table48.first_slot + fr::table48.slot_size * (id - 1);
            put_u32(slot, id);
            put_u8(slot + fr::body + gs::mode_data::extra_time, 1);
        }
        // Roster records 1..17 with the names "Name1" .. "Name17".
        for (std::uint32_t id = 1; id <= 17; ++id) {
            const std::uint32_t entry = roster_table + 28 * (id - 1);
            const std::uint32_t text = names + 32 * id;
            put_u32(entry, id);
            put_u32(entry + 4 + 8, text);
            const std::string name = "Name" + std::to_string(id);
            // Runs to i == size so that the NUL terminator is written as well.
            for (std::uint32_t i = 0; i <= name.size(); ++i)
                put_u8(text + i, i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
        }
        // The side list as the collector builds it from the active contestants.
        fake(game::state_collect_groups, [](std::uint8_t* ram, MipsContext* c) { collect_sides(ram, c); });
        // Records each (contestant, amount) call and adds the amount to that contestant's key1.
        // Tests can then check both the call order and its effect on the record.
        fake(game::state_add_score, [this](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t k = vexo::arg_u32(c, 0);
            scores.emplace_back(k, vexo::arg_u32(c, 1));
            const std::uint32_t at = ps::record(k) + ps::key1;
            vexo::store_u32(ram, at, vexo::load_u32(ram, at) + vexo::arg_u32(c, 1));
        });
        fake(game::match_update_ranking, [this](std::uint8_t*, MipsContext*) { ++rankings; });
    }
    // Zeroes the size bytes of sides 1..18, then walks slots 1..4 and skips inactive ones. The
    // first member of a side appends the side id to side_list, and every member adds one to that
    // side's size. Example: active sides 2, 1, 1 give the list {2, 1}, side 1 size 2, side 2 size
    // 1, and a count of 2, which is also returned.
    static void collect_sides(std::uint8_t* ram, MipsContext* c) {
        std::uint32_t count = 0;
        for (std::uint32_t i = 0; i < 18; ++i) vexo::store_u8(ram, mr::side_entry(mr::side_sizes, i + 1, 1), 0);
        for (std::uint32_t k = 1; k <= 4; ++k) {
            if (vexo::load_u8(ram, ps::record(k) + ps::active) == 0) continue;
            const std::uint8_t side = vexo::load_u8(ram, ps::record(k) + ps::second_group);
            const std::uint32_t size_at = mr::side_entry(mr::side_sizes, side, 1);
            if (vexo::load_u8(ram, size_at) == 0) vexo::store_u32(ram, mr::at(mr::side_list) + 4 * count++, side);
            vexo::store_u8(ram, size_at, vexo::load_u8(ram, size_at) + 1);
        }
        vexo::store_u32(ram, mr::at(mr::side_count), count);
        vexo::return_s32(c, static_cast<std::int32_t>(count));
    }
    // Makes slot k an active contestant. It sets either the computer or the controlled byte, then
    // the roster id, the side and the handicap, which is stored as a raw signed byte.
    void contestant(std::uint32_t k, std::uint8_t roster, std::uint8_t side, bool computer = false,
                    std::int8_t handicap = 0) {
        const std::uint32_t r = ps::record(k);
        put_u8(r + ps::active, 1);
        put_u8(r + (computer ? ps::computer : ps::controlled), 1);
        put_u8(r + ps::marker, roster);
        put_u8(r + ps::second_group, side);
        put_u8(r + ps::percent_adjust, static_cast<std::uint8_t>(handicap));
    }
    // Writes the values to items 1, 2, 3 and so on, in order; items past the list are left as they
    // are.
    void items(std::initializer_list<std::int32_t> settings) {
        std::uint32_t n = 1;
        for (std::int32_t v : settings)
            put_u32(gs::state_item_settings + gs::item_settings::item(n++), static_cast<std::uint32_t>(v));
    }
    // The mode and its minutes must be in game state before state_enter_mode runs, because the
    // entry path reads them from there.
    void enter(std::int32_t mode, std::int32_t minutes = 3) {
        put_u32(gs::state_selected_mode, static_cast<std::uint32_t>(mode));
        put_u32(gs::state_mode_minutes, static_cast<std::uint32_t>(minutes));
        call(game::state_enter_mode);
    }
    // Reads at most 16 bytes and stops at the first NUL, so an untouched zeroed name reads as "".
    std::string name_of(std::uint32_t k) const {
        std::string s;
        for (std::uint32_t i = 0; i < 16 && u8_at(ps::record(k) + ps::name + i) != 0; ++i)
            s += static_cast<char>(u8_at(ps::record(k) + ps::name + i));
        return s;
    }
    // m8 and m32 read a field of the live match record through mr::at.
    std::uint8_t m8(std::uint32_t field) const { return u8_at(mr::at(field)); }
    std::int32_t m32(std::uint32_t field) const { return static_cast<std::int32_t>(u32_at(mr::at(field))); }

    // The score fake appends (contestant, amount) here in call order, and rankings counts the
    // ranking-update calls.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> scores;
    int rankings = 0;
};

TEST_F(MatchSetupTest, EnteringAModeNamesAndTimesTheContestants) {
    contestant(1, 4, 1);
    contestant(2, 17, 2, true, -10);
    contestant(4, 9, 3, true, 0);
    // Slot 3 has a roster id but is not active. The expectation below shows it gets no name.
    put_u8(ps::record(3) + ps::marker, 5);  // inactive: left alone
    // Words that entering a mode must reset: record word 0, group 9 (reset to 1) and stats + 8.
    put_u32(ps::record(1), 0x1234);
    put_u8(ps::record(1) + ps::group, 9);
    put_u32(ps::record(1) + ps::stats + 8, 77);
    put_u32(gs::state_extra_minutes, 2);
    put_u32(mr::restart_word, 5);
    // Mode 1 with the default 3 minutes gives time_left = 3 * 60 = 180.
    enter(1);

    EXPECT_EQ(static_cast<std::int32_t>(u32_at(gs::state_mode)), 1);
    EXPECT_EQ(name_of(1), "Name4");
    EXPECT_EQ(name_of(2), "Name17");
    EXPECT_EQ(name_of(3), "");
    EXPECT_EQ(u32_at(ps::record(1)), 0u);
    EXPECT_EQ(u8_at(ps::record(1) + ps::group), 1);
    EXPECT_EQ(u8_at(ps::record(2) + ps::control_entry), 1);
    EXPECT_EQ(u8_at(ps::record(4) + ps::control_entry), 3);
    // A controlled contestant gets the top factor, whatever its handicap.
    EXPECT_EQ(f32_at(ps::record(1) + ps::base_skill), most);
    // -10: 0.5 + 10 * 0.125 * 0.5 = 1.125; 0: 0.5 + 20 * 0.125 * 0.5 = 1.75.
    EXPECT_EQ(f32_at(ps::record(2) + ps::base_skill), 1.125f);
    EXPECT_EQ(f32_at(ps::record(4) + ps::base_skill), 1.75f);
    // Entering also clears the restart word, sets the running flags and calls the ranking update
    // once. Mode 1 adds no starting points, so scores stays empty.
    EXPECT_EQ(u32_at(ps::record(1) + ps::stats + 8), 0u);
    EXPECT_EQ(u32_at(mr::restart_word), 0u);
    EXPECT_EQ(m8(mr::match_running), 1);
    EXPECT_EQ(m8(mr::match_flag_2d), 1);
    EXPECT_EQ(f32_at(mr::at(mr::time_left)), 180.0f);
    // Mode 1's slot allows extra time and there are 3 minutes, so the 2 extra minutes are kept.
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(gs::state_extra_minutes)), 2);
    EXPECT_EQ(rankings, 1);
    EXPECT_TRUE(scores.empty());
}

TEST_F(MatchSetupTest, SpeedFactorIsClampedToItsRange) {
    // (-30 + 20) * 0.0625 + 0.5 = -0.125 is raised to base. (40 + 20) * 0.0625 + 0.5 = 4.25 is
    // lowered to most.
    contestant(1, 1, 1, true, -30);  // below the base
    contestant(2, 2, 2, true, 40);   // above the most
    enter(1);
    EXPECT_EQ(f32_at(ps::record(1) + ps::base_skill), base);
    EXPECT_EQ(f32_at(ps::record(2) + ps::base_skill), most);
}

TEST_F(MatchSetupTest, ANameIsCutAtFifteenCharacters) {
    // Twenty letters stored as roster 3's name text (names + 32 * 3).
    const std::string long_name = "ABCDEFGHIJKLMNOPQRST";
    for (std::uint32_t i = 0; i <= long_name.size(); ++i)
        put_u8(names + 32 * 3 + i, i < long_name.size() ? static_cast<std::uint8_t>(long_name[i]) : 0);
    // Byte 15 is zeroed first, so name_of stops after the 15 copied characters even if the copy
    // writes no terminator there.
    put_u8(ps::record(1) + ps::name + 15, 0);
    contestant(1, 3, 1);
    enter(1);
    EXPECT_EQ(name_of(1), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(u8_at(ps::record(1) + ps::second_group), 1);  // the side id after the name is kept
}

// Mode 3 keeps extra minutes only when its slot's flag is set and its minutes are above zero.
TEST_F(MatchSetupTest, ExtraTimeIsDroppedWithoutTheModesLeaveOrMinutes) {
    contestant(1, 1, 1);
    // Each case gives (extra-time flag, minutes, expected extra minutes). Only the case with flag
    // 1 and 3 minutes keeps the 4.
    for (auto [allowed, minutes, expected] : {std::tuple{1, 3, 4}, std::tuple{0, 3, 0}, std::tuple{1, 0, 0}}) {
        // Slot index 2 holds mode 3's row. The flag and the extra minutes are rewritten on every
        // pass, so earlier cases don't carry over.
        put_u8(fr::table48.first_slot + fr::table48.slot_size * 2 + fr::body + gs::mode_data::extra_time,
               static_cast<std::uint8_t>(allowed));
        put_u32(gs::state_extra_minutes, 4);
        enter(3, minutes);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(gs::state_extra_minutes)), expected);
    }
}

// Checks every field that the reset gives a value other than zero.
TEST_F(MatchSetupTest, ResetPutsEveryEntryInItsIdleForm) {
    constexpr std::uint32_t r = 0x80320000;
    // Fills the record, plus one word past it, with a pattern. Any byte the reset leaves alone
    // keeps the pattern.
    for (std::uint32_t i = 0; i < mr::size + 4; i += 4) put_u32(r + i, 0x77777777);
    call(game::match_rec_reset, {r});
    // Item entries 3..9 end with both flag bytes 1, two words of -1 and a final zero word.
    for (std::uint32_t n = 3; n <= 9; ++n) {
        const std::uint32_t e = r + mr::item_entry_at(n);
        EXPECT_EQ(u8_at(e), 1);
        EXPECT_EQ(u8_at(e + 1), 1);
        EXPECT_EQ(u32_at(e + 4), 0xFFFFFFFFu);
        EXPECT_EQ(u32_at(e + 8), 0xFFFFFFFFu);
        EXPECT_EQ(u32_at(e + 12), 0u);
    }
    for (std::uint32_t e : {0x320u, 0x344u, 0x364u}) EXPECT_EQ(u32_at(r + e + 8), 0xFFFFFFFFu);
    EXPECT_EQ(u8_at(r + mr::flag_33), 1);
    for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(u8_at(r + mr::set_a_flags + i), 1);
    for (std::uint32_t s = 0; s < 18; ++s) EXPECT_EQ(u32_at(r + mr::side_words + 4 * s), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(r + mr::word_1fc), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(r + mr::word_40), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(r + mr::key1), 0u);
    // The record's last word is zeroed and the word just past mr::size keeps the pattern, so the
    // reset writes up to mr::size and no further.
    EXPECT_EQ(u32_at(r + mr::size - 4), 0u);
    EXPECT_EQ(u32_at(r + mr::size), 0x77777777u);
}

// One mode's setup case: the item settings written, the set A and set B flags and counts expected,
// the items listed, and each entry's (enabled, second flag) pair.
struct ItemCase {
    std::int32_t mode;
    // Written to the mode options' float_1c. At 0.0 no item joins set B.
    float set_b_scale;
    std::vector<std::int32_t> settings;  // items 1..9
    std::vector<std::uint8_t> set_a, set_b;
    std::uint8_t a_count, b_count;
    // The items expected in item_list, in order. In these cases those are the items from 3 up
    // whose setting is not zero.
    std::vector<std::int32_t> listed;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> entries;  // items 3..9
};

TEST_F(MatchSetupTest, ItemSetsFollowTheMode) {
    const ItemCase cases[] = {
        // Setting 1 joins set A; setting 2 joins set B; item 7 is counted in B but never flagged.
        {1,
         1.0f,
         {2, 1, 1, 2, 0, 0, 2, 0, 0},
         {0, 1, 1, 0, 0, 0, 0, 0, 0},
         {1, 0, 0, 1, 0, 0, 0, 0, 0},
         2,
         3,
         {3, 4, 7},
         {{1, 1}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}}},
        // Without the option above 0.0 nothing joins set B.
        {1,
         0.0f,
         {2, 1, 1, 2, 0, 0, 2, 0, 0},
         {0, 1, 1, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         2,
         0,
         {3, 4, 7},
         {{1, 1}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}}},
        // Mode 8: every "on" item in both sets, every enabled entry with its second flag.
        {8,
         1.0f,
         {2, 0, 1, 2, 0, 0, 2, 0, 0},
         {1, 0, 1, 1, 0, 0, 1, 0, 0},
         {1, 0, 1, 1, 0, 0, 0, 0, 0},
         4,
         4,
         {3, 4, 7},
         {{1, 1}, {1, 1}, {0, 0}, {0, 0}, {1, 1}, {0, 0}, {0, 0}}},
        // Mode 6: entries off, no set A, items listed all the same.
        {6,
         1.0f,
         {0, 0, 1, 0, 2, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 1, 0, 1, 0, 0, 0, 0},
         0,
         2,
         {3, 5},
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    // Each case rewrites all nine settings, the float, and the mode before calling match_setup, so
    // no case depends on the one before.
    for (const ItemCase& c : cases) {
        std::uint32_t n = 1;
        for (std::int32_t v : c.settings)
            put_u32(gs::state_item_settings + gs::item_settings::item(n++), static_cast<std::uint32_t>(v));
        put_f32(gs::state_mode_options + gs::mode_options::float_1c, c.set_b_scale);
        put_u32(gs::state_mode, static_cast<std::uint32_t>(c.mode));
        call(game::match_setup);
        // SCOPED_TRACE tags every failure below with the case's mode and scale.
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " scale " + std::to_string(c.set_b_scale));
        for (std::uint32_t i = 0; i < 9; ++i) {
            EXPECT_EQ(m8(mr::set_a_flags + i), c.set_a[i]) << "set A item " << i + 1;
            EXPECT_EQ(m8(mr::set_b_flags + i), c.set_b[i]) << "set B item " << i + 1;
        }
        EXPECT_EQ(m8(mr::set_a_count), c.a_count);
        EXPECT_EQ(m8(mr::set_b_count), c.b_count);
        // ASSERT_EQ ends the whole test on a wrong count, so no later case runs and no case reads
        // listed past its real size.
        ASSERT_EQ(m32(mr::item_count), static_cast<std::int32_t>(c.listed.size()));
        for (std::uint32_t i = 0; i < c.listed.size(); ++i) EXPECT_EQ(m32(mr::item_list + 4 * i), c.listed[i]);
        for (std::uint32_t item = 3; item <= 9; ++item) {
            EXPECT_EQ(m8(mr::item_entry_at(item)), c.entries[item - 3].first) << "entry " << item;
            EXPECT_EQ(m8(mr::item_entry_at(item) + 1), c.entries[item - 3].second) << "entry " << item;
        }
    }
}

// In play (mode 3) the set-up options are copied into the live options. Mode 0 gets the kind-1
// defaults instead.
TEST_F(MatchSetupTest, OptionsComeFromTheSetUpOnlyInPlay) {
    put_u32(gs::state_mode_options + gs::mode_options::int_first, 555);
    // flag_33 follows whether float_10 compares unequal to zero. A NaN does, so the flag is set.
    put_f32(gs::state_mode_options + gs::mode_options::float_10, std::nanf(""));
    put_u32(gs::state_mode_minutes, 2);
    put_u32(gs::state_mode, 3);
    call(game::match_setup);
    EXPECT_EQ(m32(mr::live_options + gs::mode_options::int_first), 555);
    EXPECT_EQ(m8(mr::flag_33), 1);  // a NaN counts as set
    // 2 minutes * 60 = 120.
    EXPECT_EQ(f32_at(mr::at(mr::time_left)), 120.0f);
    EXPECT_EQ(m8(mr::flag_82), 1);
    put_u32(gs::state_mode, 0);
    call(game::match_setup);
    EXPECT_EQ(m32(mr::live_options + gs::mode_options::kind), 1);
    EXPECT_EQ(m32(mr::live_options + gs::mode_options::int_first), 100);
    EXPECT_EQ(m8(mr::flag_33), 1);  // the kind-1 float default is 1.0
    put_u32(gs::state_mode, 3);
    // -0.0 compares equal to zero, so this pass clears flag_33.
    put_f32(gs::state_mode_options + gs::mode_options::float_10, -0.0f);
    call(game::match_setup);
    EXPECT_EQ(m8(mr::flag_33), 0);
}

// Mode 6 with items 3 and 5 on gives each active contestant starting points of 3 through the score
// fake. Both start copies are then taken from the resulting score.
TEST_F(MatchSetupTest, LivesModeStartsEveryoneWithPointsAndKeepsTheStartCopies) {
    contestant(1, 1, 1);
    contestant(3, 3, 2, true);
    items({0, 0, 1, 0, 1, 0, 0, 0, 0});
    // The expectations show slot 2's 9 cleared to 0 rather than carried into its copies.
    put_u32(ps::record(2) + ps::key1, 9);  // inactive: cleared, then copied as 0
    enter(6);
    EXPECT_EQ(scores, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 3}, {3, 3}}));
    for (std::uint32_t k = 1; k <= 4; ++k) {
        const std::uint32_t expected = (k == 1 || k == 3) ? 3 : 0;
        EXPECT_EQ(u32_at(ps::record(k) + ps::start_score_a), expected) << k;
        EXPECT_EQ(u32_at(ps::record(k) + ps::start_score_b), expected) << k;
    }
}

// Contestant 1 comes first in slot order, so the collected list is {2, 1}. Even so, side 1 with
// two members goes to team 1 and side 2 with one member to team 0.
TEST_F(MatchSetupTest, TeamsAreSplitBySizeWithTiesToTeamOne) {
    contestant(1, 1, 2);
    contestant(2, 2, 1);
    contestant(3, 3, 1);
    // Inactive slot 4 is on side 1, yet its team byte 7 must not change.
    put_u8(ps::record(4) + ps::second_group, 1);  // inactive, keeps its team byte
    put_u8(ps::record(4) + ps::side, 7);
    enter(2);
    EXPECT_EQ(u8_at(ps::record(2) + ps::side), 1);
    EXPECT_EQ(u8_at(ps::record(3) + ps::side), 1);
    EXPECT_EQ(u8_at(ps::record(1) + ps::side), 0);
    EXPECT_EQ(u8_at(ps::record(4) + ps::side), 7);
}

TEST_F(MatchSetupTest, FourSingleSidesAlternateBetweenTheTeams) {
    for (std::uint32_t k = 1; k <= 4; ++k)
        contestant(k, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(5 - k));
    enter(2);
    // Sides in list order 4, 3, 2, 1: totals 0/0 -> team 1, 0/1 -> team 0, 1/1 -> team 1, 1/2 -> team 0.
    const std::uint8_t expected[] = {1, 0, 1, 0};
    for (std::uint32_t k = 1; k <= 4; ++k) EXPECT_EQ(u8_at(ps::record(k) + ps::side), expected[k - 1]) << k;
}

// The side count is set far past the one-entry list. The split must still return and give the lone
// side team 1, as if the count were small.
TEST_F(MatchSetupTest, ASideCountBeyondFourIsCut) {
    contestant(1, 1, 1);
    put_u32(mr::at(mr::side_count), 0x7FFFFFFF);
    put_u32(mr::at(mr::side_list), 1);
    put_u8(mr::side_entry(mr::side_sizes, 1, 1), 1);
    call(game::match_split_teams);
    EXPECT_EQ(u8_at(ps::record(1) + ps::side), 1);
}

// Each call to match_reset_live adds one to restart_count, whether or not a mode is in play.
TEST_F(MatchSetupTest, RestartsResetTheLiveValuesAndCountThemselves) {
    put_u32(gs::state_mode, 3);
    put_u32(gs::state_mode_minutes, 5);
    put_f32(mr::at(mr::time_left), 12.0f);
    put_u8(mr::at(mr::match_over), 1);
    put_u32(mr::at(mr::word_44), 8);
    call(game::match_reset_live);
    call(game::match_reset_live);
    EXPECT_EQ(m32(mr::restart_count), 2);
    // Mode 3's time_reset flag is still 0 here, so the 12 seconds stay. The over flag and word_44
    // are cleared either way.
    EXPECT_EQ(f32_at(mr::at(mr::time_left)), 12.0f);  // mode 3's data keeps the time
    EXPECT_EQ(m8(mr::match_over), 0);
    EXPECT_EQ(m32(mr::word_44), 0);
    EXPECT_EQ(m32(mr::side_words + 4 * 17), -1);
    // Setting mode 3's time_reset flag makes the next reset reload the time: 5 minutes * 60 = 300.
    put_u8(fr::table48.first_slot + fr::table48.slot_size * 2 + fr::body + gs::mode_data::time_reset, 1);
    call(game::match_reset_live);
    EXPECT_EQ(f32_at(mr::at(mr::time_left)), 300.0f);
    // With mode 0 the time is kept even though mode 3's flag is set, but the counter still rises
    // to 4.
    put_u32(gs::state_mode, 0);  // outside play: no mode to ask
    put_f32(mr::at(mr::time_left), 12.0f);
    call(game::match_reset_live);
    EXPECT_EQ(f32_at(mr::at(mr::time_left)), 12.0f);
    EXPECT_EQ(m32(mr::restart_count), 4);
}

// Restart runs only on active slots. It clears record word 0 and stat_28, keeps key1 and sets
// group from the side (4). Inactive slot 3 keeps its stat_28.
TEST_F(MatchSetupTest, MatchRestartKeepsScoresButClearsTheRestartWords) {
    put_u32(gs::state_mode, 1);
    contestant(2, 2, 4);
    put_u32(ps::record(2), 6);
    put_u32(ps::record(2) + ps::key1, 11);
    put_u32(ps::record(2) + ps::stat_28, 3);
    put_u32(ps::record(3) + ps::stat_28, 3);  // inactive
    put_u32(mr::restart_word, 9);
    call(game::match_restart);
    EXPECT_EQ(u32_at(ps::record(2)), 0u);
    EXPECT_EQ(u32_at(ps::record(2) + ps::stat_28), 0u);
    EXPECT_EQ(u32_at(ps::record(2) + ps::key1), 11u);
    EXPECT_EQ(u8_at(ps::record(2) + ps::group), 4);
    EXPECT_EQ(u32_at(ps::record(3) + ps::stat_28), 3u);
    EXPECT_EQ(u32_at(mr::restart_word), 0u);
    EXPECT_EQ(m8(mr::match_flag_2d), 1);
    EXPECT_EQ(m32(mr::restart_count), 1);
}

}  // namespace match_setup_test
