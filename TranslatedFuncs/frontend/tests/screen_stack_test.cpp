// The screen stack: pushing past the thirtieth screen, covering by flags and group, the
// removals with their release queue, and the front end's start and stop.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace screen_stack_test {
namespace {

// Start sets this to 1 and skips its work while it is nonzero; stop writes 0.
constexpr std::uint32_t started = 0x80125980;
// The stack's records, 28 bytes each, indexed from the bottom of the stack.
constexpr std::uint32_t records = 0x80125984;
constexpr std::uint32_t record_size = 28;
// Read as signed by the code under test: a negative value is an empty stack, and a value past 30
// counts as full.
constexpr std::uint32_t count = 0x80125CCC;
constexpr std::uint32_t input_port = 0x80125D4C;
// The release queue, filled in removal order; release_count holds how many entries it has.
constexpr std::uint32_t release_queue = 0x80125D50;
constexpr std::uint32_t release_count = 0x80125DC8;
// Start clears everything from started up to, but not including, this word.
constexpr std::uint32_t block_end = 0x80125E3C;

// Record words.
constexpr std::uint32_t object_word = 0x00;
constexpr std::uint32_t group_word = 0x04;
constexpr std::uint32_t blocked_word = 0x08;
constexpr std::uint32_t hidden_word = 0x0C;
constexpr std::uint32_t flags_word = 0x10;
constexpr std::uint32_t mask_word = 0x14;
constexpr std::uint32_t tag_word = 0x18;

constexpr std::uint32_t objects = 0x80400000;
// The visible bit in an object's word at offset 4, which covering clears and the refresh sets.
constexpr std::uint32_t shown_bit = 0x40000000;

// Test objects sit 0x200 bytes apart, so their words never overlap.
std::uint32_t object(std::uint32_t n) { return objects + 0x200 * n; }

class ScreenStackTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Records each (object, message) pair and reports the message as taken.
        fake(game::obj_send_message, [this](std::uint8_t*, MipsContext* c) {
            messages.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
            vexo::return_s32(c, 1);
        });
        // Clears the top two bits of the object's word at offset 4. So a marked object loses both
        // shown_bit and 0x80000000, which the drop-all test relies on.
        fake(game::ui_obj_mark_removed, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t obj = vexo::arg_u32(c, 0);
            marked.push_back(obj);
            put_u32(obj + 4, u32_at(obj + 4) & 0x3FFFFFFF);
        });
    }

    // Reads one field of record `index`.
    std::uint32_t word(std::int32_t index, std::uint32_t field) {
        return u32_at(records + record_size * static_cast<std::uint32_t>(index) + field);
    }
    // The ports mask defaults to 15, the value the clear test treats as an input screen.
    void push(std::uint32_t obj, std::uint32_t flags, std::uint32_t mask = 15) { call(game::ui_push_screen, {obj, flags, mask}); }
    std::uint32_t shown(std::uint32_t obj) { return u32_at(obj + 4) & shown_bit; }
    // Lists the objects of records 0 through count-1, bottom first.
    std::vector<std::uint32_t> stacked() {
        std::vector<std::uint32_t> out;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(u32_at(count)); ++i) out.push_back(word(i, object_word));
        return out;
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> messages;
    std::vector<std::uint32_t> marked;
};

TEST_F(ScreenStackTest, PushStoresTheRecordAndActivatesTheRoot) {
    // Stale values are written first, so zeros afterwards show that push writes the group and tag
    // itself.
    put_u32(records + group_word, 7);  // whatever a vacant record held before
    put_u32(records + tag_word, 9);
    push(object(0), 12, 15);
    EXPECT_EQ(u32_at(count), 1u);
    EXPECT_EQ(word(0, object_word), object(0));
    EXPECT_EQ(word(0, flags_word), 12u);
    EXPECT_EQ(word(0, mask_word), 15u);
    EXPECT_EQ(word(0, group_word), 0u);
    EXPECT_EQ(word(0, tag_word), 0u);
    EXPECT_NE(shown(object(0)), 0u);
    // Push sends message 2 to the root, once.
    EXPECT_EQ(messages, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{object(0), 2}}));

    // The count stays at 1 after pushing a null object.
    call(game::ui_push_screen, {0, 12, 15});
    EXPECT_EQ(u32_at(count), 1u) << "a null object opens nothing";
}

TEST_F(ScreenStackTest, TheThirtyFirstPushDropsTheTopScreenFirst) {
    for (std::uint32_t n = 0; n < 30; ++n) push(object(n), 0);
    // With the stack full, the top screen (object 29) is marked and queued first; object 30 then
    // takes record 29, and the count stays 30.
    push(object(30), 0);
    EXPECT_EQ(u32_at(count), 30u);
    EXPECT_EQ(word(29, object_word), object(30));
    EXPECT_EQ(word(28, object_word), object(28));
    EXPECT_EQ(marked, (std::vector<std::uint32_t>{object(29)}));
    EXPECT_EQ(u32_at(release_count), 1u);
    EXPECT_EQ(u32_at(release_queue), object(29));
}

TEST_F(ScreenStackTest, CoveringFollowsEachRecordsFlagsAndGroup) {
    struct Case {
        const char* what;
        std::uint32_t lower_flags;
        std::uint32_t upper_flags;
        std::uint32_t lower_group;
        std::uint32_t upper_group;
        bool hidden;
        bool blocked;
    };
    // Upper flags 8 hide the screen below, 4 block it and 12 do both. Lower flags 2 resist hiding
    // and 15 resist both. Different nonzero groups leave each other alone, while an upper group of
    // 0 covers any group.
    const Case cases[] = {
        {"hide below", 0, 8, 0, 0, true, false},
        {"keep shown", 2, 8, 0, 0, false, false},
        {"hide and block", 0, 12, 0, 0, true, true},
        {"flags 15 keep both", 15, 12, 0, 0, false, false},
        {"block only", 0, 4, 0, 0, false, true},
        {"other group", 0, 12, 3, 5, false, false},
        {"same group", 0, 12, 5, 5, true, true},
        {"group 0 covers every group", 0, 12, 5, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting the count reuses records 0 and 1, so each case starts from two fresh pushes.
        put_u32(count, 0);
        push(object(0), c.lower_flags);
        push(object(1), 0);
        // The groups are written after the pushes, because push zeroes them.
        put_u32(records + group_word, c.lower_group);
        put_u32(records + record_size + group_word, c.upper_group);
        call(game::ui_set_screen_flags, {object(1), c.upper_flags});
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(word(0, hidden_word), c.hidden ? 1u : 0u);
        EXPECT_EQ(shown(object(0)) == 0, c.hidden);
        EXPECT_EQ(word(0, blocked_word), c.blocked ? 1u : 0u);
        EXPECT_NE(shown(object(1)), 0u);
    }
}

TEST_F(ScreenStackTest, AHiddenScreenStillCoversTheScreensBelowIt) {
    push(object(0), 0);
    push(object(1), 8);
    push(object(2), 8);
    EXPECT_EQ(word(0, hidden_word), 1u);
    EXPECT_EQ(word(1, hidden_word), 1u);
    // Clearing object 2's flags shows record 1 again, but record 0 stays hidden because record 1's
    // own flags 8 still cover it.
    call(game::ui_set_screen_flags, {object(2), 0});
    EXPECT_EQ(word(0, hidden_word), 1u) << "record 1 covers record 0 by its own flags";
    EXPECT_EQ(word(1, hidden_word), 0u);
    EXPECT_NE(shown(object(1)), 0u) << "the refresh shows it again";
    // An object not on the stack, and a null object, both return 0.
    call(game::ui_set_screen_flags, {object(9), 8});
    EXPECT_EQ(v0(), 0u);
    call(game::ui_set_screen_flags, {0, 8});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(ScreenStackTest, DroppingInputScreensKeepsTheDisplayOnlyOnesInOrder) {
    // The ports masks are 0, 1, 0 and 8. Clearing removes the records with nonzero masks, bottom
    // first: object 1 goes to the queue, then object 3, and objects 0 and 2 keep their order.
    push(object(0), 0, 0);
    push(object(1), 0, 1);
    push(object(2), 0, 0);
    push(object(3), 0, 8);
    call(game::ui_clear_input_screens);
    EXPECT_EQ(stacked(), (std::vector<std::uint32_t>{object(0), object(2)}));
    EXPECT_EQ(marked, (std::vector<std::uint32_t>{object(1), object(3)}));
    EXPECT_EQ(u32_at(release_queue + 4), object(3));
    EXPECT_EQ(word(2, object_word), 0u) << "the vacated records are cleared";
}

TEST_F(ScreenStackTest, DropByTagTakesTheLowestMatchAndTagZeroNothing) {
    push(object(0), 0);
    push(object(1), 0);
    push(object(2), 0);
    // Dropping by tag 0 returns 0 and leaves all three screens.
    call(game::ui_drop_screen_by_tag, {0});
    EXPECT_EQ(v0(), 0u) << "records with tag 0 are not matched";
    EXPECT_EQ(u32_at(count), 3u);

    // Tagging returns 1 when it finds the object. Tagging with 0, and tagging an object not on the
    // stack, both return 0.
    call(game::ui_set_screen_tag, {object(1), 5});
    EXPECT_EQ(v0(), 1u);
    call(game::ui_set_screen_tag, {object(2), 5});
    call(game::ui_set_screen_tag, {object(0), 0});
    EXPECT_EQ(v0(), 0u);
    call(game::ui_set_screen_tag, {object(7), 5});
    EXPECT_EQ(v0(), 0u);
    // Objects 1 and 2 both carry tag 5; only the lower one, object 1, is dropped.
    call(game::ui_drop_screen_by_tag, {5});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(stacked(), (std::vector<std::uint32_t>{object(0), object(2)}));
    EXPECT_EQ(word(1, tag_word), 5u) << "the record above moved down with its tag";
}

TEST_F(ScreenStackTest, DropAllRemovesBottomFirstAndAFullReleaseQueueLeavesObjectsUnmarked) {
    // With 29 entries already queued, only one slot is left: object 0, dropped first, takes slot
    // 29, and object 1 is refused.
    put_u32(release_count, 29);
    // Seeding bit 0x80000000 makes it visible whether the mark fake ever ran for object 1.
    put_u32(object(1) + 4, 0x80000000);
    push(object(0), 0);
    push(object(1), 0);
    messages.clear();
    call(game::ui_drop_all_screens);
    EXPECT_EQ(u32_at(count), 0u);
    EXPECT_EQ(marked, (std::vector<std::uint32_t>{object(0)})) << "bottom first; the 31st release is refused";
    EXPECT_EQ(u32_at(release_count), 30u);
    EXPECT_EQ(u32_at(release_queue + 4 * 29), object(0));
    EXPECT_NE(u32_at(object(1) + 4) & 0x80000000, 0u) << "not marked";
    EXPECT_TRUE(messages.empty()) << "a dropped screen's object receives no message";
    // Dropping from an empty stack leaves the count at 0.
    call(game::ui_drop_screen);
    EXPECT_EQ(u32_at(count), 0u);
}

TEST_F(ScreenStackTest, CountsOutsideTheStackInGameMemoryIndexNothingPastIt) {
    // 0xFFFFFFF0 is negative as a signed count, so the drop does nothing and the next push starts
    // again at 1.
    put_u32(count, 0xFFFFFFF0);
    call(game::ui_drop_screen);
    EXPECT_EQ(u32_at(count), 0xFFFFFFF0u) << "a negative count is an empty stack";
    push(object(0), 0);
    EXPECT_EQ(u32_at(count), 1u);
    // A count of 500 acts as a full stack, so the push lands in record 29. The huge release count
    // makes the queue full, so the top screen is not marked.
    put_u32(count, 500);
    put_u32(release_count, 0x7FFFFFFF);
    push(object(1), 0);
    EXPECT_EQ(u32_at(count), 30u) << "an oversized count is a full stack";
    EXPECT_EQ(word(29, object_word), object(1));
    EXPECT_TRUE(marked.empty()) << "an oversized release count is a full queue";
}

TEST_F(ScreenStackTest, StartClearsTheBlockOnceAndStopReleasesThePool) {
    std::vector<std::uint32_t> calls;
    fake(game::font_tables_build, [&](std::uint8_t*, MipsContext*) { calls.push_back(1); });
    fake(game::ui_obj_pool_init, [&](std::uint8_t*, MipsContext*) { calls.push_back(2); });
    fake(game::state_new_setup, [&](std::uint8_t*, MipsContext*) { calls.push_back(3); });
    fake(game::ui_obj_pool_release, [&](std::uint8_t*, MipsContext*) { calls.push_back(4); });
    // Fills the whole block with a pattern so the later zero checks prove start cleared it.
    // block_end holds its own value to show the clearing stops before it.
    for (std::uint32_t a = started; a < block_end; a += 4) put_u32(a, 0xA5A5A5A5);
    put_u32(started, 0);
    put_u32(block_end, 0x12345678);
    // Start marks itself started, sets input_port to -1, clears the stack and queue, and calls the
    // font tables, pool init and state setup in that order.
    call(game::ui_frontend_start);
    EXPECT_EQ(u32_at(started), 1u);
    EXPECT_EQ(u32_at(input_port), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(count), 0u);
    EXPECT_EQ(u32_at(release_queue + 4 * 29), 0u);
    EXPECT_EQ(u32_at(block_end - 4), 0u);
    EXPECT_EQ(u32_at(block_end), 0x12345678u) << "the pool record after the block is untouched";
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{1, 2, 3}));

    push(object(0), 0);
    // While started is 1, a second start leaves the pushed screen alone.
    call(game::ui_frontend_start);
    EXPECT_EQ(u32_at(count), 1u) << "a second start does nothing";
    call(game::ui_frontend_stop);
    EXPECT_EQ(u32_at(started), 0u);
    EXPECT_EQ(u32_at(count), 1u) << "stop keeps the stack";
    // The second stop makes no further pool release, so "4" appears only once.
    call(game::ui_frontend_stop);
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace screen_stack_test
