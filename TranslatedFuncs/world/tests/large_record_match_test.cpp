// The first player's match control and the small routines that run stored routines or
// forward calls.

#include <string>
#include <vector>

#include "../large_records.hpp"
#include "../sequence_records.hpp"
#include "call_log.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace lr = game::bigrec;
using call_log::Args;

// Tests the first large record's respawn-or-leave control and several small routines: a word-pair
// copy, a routine run from a loaded resource block, flag actions, and forwarding of the current
// sequence record's active word. The fixture stores large record 0 as the first record at holder +
// 0x34. It fakes the collaborators so that calls land either in the steps list or in argument
// logs. It seeds three globals with 7 so a test can see which ones the control rewrote. progress
// is what the faked getter returns, and it stays -1 unless a test sets saved progress.
class MatchControlTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        first = large_record(0);
        put_u32(lr::holder + 0x34, first);
        // Each named step fake appends its name and returns 1, so the steps vector shows the order
        // of those calls.
        const auto step = [this](const char* name) {
            return [this, name](std::uint8_t*, MipsContext* c) {
                steps.push_back(name);
                vexo::return_s32(c, 1);
            };
        };
        fake(game::progress_rec_get, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, progress); });
        // The recorder logs four register arguments and one stack argument, which is why each
        // reset entry below has five elements.
        fake(game::bigrec_state_reset, call_log::recorder(resets, 4, 1));
        fake(game::bigrec_state_init, step("init"));
        fake(game::match_set_flag_2d, step("flag"));
        fake(game::progress_store_counters, step("progress"));
        fake(game::ui_defer_call, call_log::recorder(deferred, 1));
        fake(game::ui_run_deferred, step("run"));
        // These 7s are sentinels: the first test expects the first two to become 1 and 0, and the
        // saved-progress test expects the third to become 0.
        put_u32(0x80104E14, 7);
        put_u32(0x8010A9F0, 7);
        put_u32(0x80114974, 7);
    }
    std::uint32_t first = 0;
    std::int32_t progress = -1;
    std::vector<std::string> steps;
    std::vector<Args> resets, deferred;
};

// A fresh record has zero lives, so with no saved progress the control returns 1 and resets,
// initialises and defers nothing.
TEST_F(MatchControlTest, NothingAskedOnlySetsTheMatchWords) {
    call(game::bigrec_first_respawn_or_leave);
    EXPECT_EQ(v0(), 1u);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(resets.empty());
    EXPECT_EQ(u32_at(0x80104E14), 1u);
    EXPECT_EQ(u32_at(0x8010A9F0), 0u);
}

// With one life and no saved progress the record is reset with its area code. The third reset
// argument follows the player count, giving 0 for one player and 2 for two.
TEST_F(MatchControlTest, RestartWithoutSavedProgress) {
    put_u16(first + lr::lives, 1);
    put_u32(first + lr::area_code, 0x44);
    for (auto [players, passed] : {std::pair{1u, 0u}, std::pair{2u, 2u}}) {
        put_u32(lr::count, players);
        call(game::bigrec_first_respawn_or_leave);
        EXPECT_EQ(resets.back(), (Args{first, 0x44, passed, 1, 0}));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"init", "init"}));
    EXPECT_TRUE(deferred.empty());
}

// With saved progress the control leaves instead of resetting. The word at 0x80100400 becomes the
// opposite of the respawn byte (0 gives 1, 1 gives 0), and flag, progress and run happen in that
// order on each pass.
TEST_F(MatchControlTest, LeaveWithSavedProgress) {
    put_u16(first + lr::lives, 1);
    progress = 3;
    for (auto [respawn, flag] : {std::pair{0, 1u}, std::pair{1, 0u}}) {
        put_u8(first + lr::respawn_byte, static_cast<std::uint8_t>(respawn));
        steps.clear();
        call(game::bigrec_first_respawn_or_leave);
        EXPECT_EQ(u32_at(0x80100400), flag);
        EXPECT_EQ(steps, (std::vector<std::string>{"flag", "progress", "run"}));
    }
    EXPECT_EQ(deferred, (std::vector<Args>{{0x0021EE44}, {0x0021EE44}}));
    EXPECT_EQ(u32_at(0x80114974), 0u);
    EXPECT_TRUE(resets.empty());

    steps.clear();
    call(game::state_defer_21ee44);
    EXPECT_EQ(steps, (std::vector<std::string>{"flag", "progress", "run"}));
}

class StoredRoutineTest : public ObjectTest {};

// A null record copies nothing. A real record has word_bcc and word_bd0 copied into two
// consecutive globals.
TEST_F(StoredRoutineTest, BccPairIsCopiedForARecordOnly) {
    const std::uint32_t record = large_record(0);
    put_u32(record + lr::word_bcc, 11);
    put_u32(record + lr::word_bd0, 12);
    call(game::bigrec_copy_bcc_pair, {0});
    EXPECT_EQ(u32_at(0x8017189C), 0u);
    call(game::bigrec_copy_bcc_pair, {record});
    EXPECT_EQ(u32_at(0x8017189C), 11u);
    EXPECT_EQ(u32_at(0x801718A0), 12u);
}

// Nothing happens while bit 0x40000 of the word at +0x114 is clear. Once it is set, res_get is
// asked with the words at +0xC8 and +0xD4. The stored routine runs only after res_get returns an
// item, whose first word points at the block.
TEST_F(StoredRoutineTest, ResourceRoutineRunsOnTheLoadedBlock) {
    const std::uint32_t obj = actor(0, 1);
    constexpr std::uint32_t item = 0x80640000, block = 0x80641000;
    std::vector<Args> loads, runs;
    std::uint32_t loaded = 0;
    fake(game::res_get, [&](std::uint8_t* r, MipsContext* c) {
        call_log::recorder(loads, 4, 4)(r, c);
        vexo::return_s32(c, static_cast<std::int32_t>(loaded));
    });
    fake(game::obj_run_routine_2d4, call_log::recorder(runs, 2));
    put_u32(item, block);
    put_u32(block, 1);
    put_u32(block + 4, 0x20);
    put_u32(block + 8, 0x40);
    put_u32(obj + 0xC8, 0x1234);
    put_u32(obj + 0xD4, 0x800);

    call(game::obj_run_resource_routine, {obj});  // flag clear
    EXPECT_TRUE(loads.empty());
    put_u32(obj + 0x114, 0x40000);
    call(game::obj_run_resource_routine, {obj});  // not loaded yet
    EXPECT_EQ(loads, (std::vector<Args>{{0x1234, 0x1234, 0x800, 4, 0, 0, 0x800FE0E4, 1}}));
    EXPECT_TRUE(runs.empty());
    loaded = item;
    call(game::obj_run_resource_routine, {obj});
    EXPECT_EQ(runs, (std::vector<Args>{{obj, block + 0x20}}));
}

// With enable 0, word_fa8 keeps 5 and nothing is applied. With enable set, flag 0x1000 keeps
// word_fa8, its absence clears it, and the 0x18000 bits also give one hit apply.
TEST_F(StoredRoutineTest, FlagActionsByTheSourceFlags) {
    const std::uint32_t record = large_record(0);
    constexpr std::uint32_t source = 0x80640000;
    std::vector<Args> applies;
    fake(game::bigrec_hit_apply, call_log::recorder(applies, 4, 3));
    put_u32(0x80114960, 0x80650000);
    struct Case {
        std::uint32_t flags, enable;
        std::uint32_t fa8;
        std::size_t applies;
    };
    for (const Case& c : {Case{0x19000, 0, 5, 0}, Case{0x0, 1, 0, 0}, Case{0x1000, 1, 5, 0}, Case{0x18000, 1, 0, 1}}) {
        put_u32(source + 0x38, c.flags);
        put_u32(record + lr::word_fa8, 5);
        applies.clear();
        call(game::bigrec_flag_actions, {record, source, c.enable});
        EXPECT_EQ(u32_at(record + lr::word_fa8), c.fa8) << c.flags;
        EXPECT_EQ(applies.size(), c.applies) << c.flags;
    }
    // applies is cleared per case, so only the last case's single apply is left to check.
    EXPECT_EQ(applies.at(0), (Args{record, source, 100, 2048, 24, 0, 0}));
}

// Both routines hand back the active word of the record that current_record points to, whatever
// arguments they are given.
TEST_F(StoredRoutineTest, SequenceQuestionForwardsItsAnswer) {
    put_u32(game::sequence::current_record, 0x80650000);
    put_u32(0x80650000 + game::sequence::active, 0x77);
    call(game::rec_call_1247_5_24, {1, 2});
    EXPECT_EQ(v0(), 0x77u);
    call(game::current_rec_field38_fwd, {1, 2, 3, 4});
    EXPECT_EQ(v0(), 0x77u);
}

}  // namespace
}  // namespace object_test
