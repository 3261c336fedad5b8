// Carry types: tag and selector tests, kind counts raised and filled, and the choice of the
// next and previous usable type with its exclusions, bounds and fallbacks.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Tests the carry-type helpers: the type-info tag test, the selector flag test, raising and
// filling per-kind counts, and choosing the next, previous or button-chained pending type. The
// fixture gives each of the 27 type ids a descriptor 0x80 bytes apart through the table at
// 0x8010BAC8 and sets flag 0x1 in every descriptor's +0x1C. It writes -1 and 26 to 0x8015AAE0 and
// 0x8015AAE4; the first acts as the backward search floor. The pending type at +0xE1C starts at
// 10. Count, enable and default-id queries answer from the counts and enabled arrays, and each
// count query appends its id to visited, which the search tests compare to trace the scan order.
constexpr std::uint32_t carry_large = 0x80300000;
// Sub-record reached through the large record's +0x18; its word at +0x10C + 4 × kind is that
// kind's minimum count.
constexpr std::uint32_t carry_large_sub = 0x80310000;
constexpr std::uint32_t carry_descriptors = 0x80320000;
// Type-info records, 0x10 bytes each, attached to a descriptor only when a test calls give_info.
constexpr std::uint32_t carry_infos = 0x80330000;
// Returned by obj_default_enabled_id; the next search falls back to it when it finds nothing.
constexpr std::int32_t carry_default = 4;
// Type ids run from 0 to 26.
constexpr std::uint32_t carry_types = 27;

class CarryTypeTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(carry_large + 0x18, carry_large_sub);
        for (std::uint32_t id = 0; id < carry_types; ++id) {
            put_u32(0x8010BAC8 + 4 * id, descriptor(id));
            put_u32(descriptor(id) + 0x1C, 0x1);
        }
        // The backward floor -1 lets a search go down to type 0.
        put_s32(0x8015AAE0, -1);
        put_s32(0x8015AAE4, 26);
        put_s32(carry_large + 0xE1C, 10);
        counts.fill(1);
        enabled.fill(1);
        // Asserts the query is on the large record, logs the id and answers its count; ids past 26
        // count as 0.
        fake(game::obj_type_short, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), carry_large);
            const std::uint32_t id = vexo::arg_u32(c, 1);
            visited.push_back(static_cast<std::int32_t>(id));
            vexo::return_s32(c, id < carry_types ? counts[id] : 0);
        });
        fake(game::obj_id_enabled, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t id = vexo::arg_u32(c, 1);
            vexo::return_s32(c, id < carry_types ? enabled[id] : 0);
        });
        fake(game::obj_default_enabled_id, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, carry_default); });
    }
    static std::uint32_t descriptor(std::uint32_t id) { return carry_descriptors + 0x80 * id; }
    static std::uint32_t info(std::uint32_t id) { return carry_infos + 0x10 * id; }
    void put_s32(std::uint32_t at, std::int32_t v) { put_u32(at, static_cast<std::uint32_t>(v)); }
    // Attaches a type-info record: byte 0 is the signed kind (-1 for none), the half at +2 the
    // full count and the half at +4 the tag.
    void give_info(std::uint32_t id, std::int8_t kind, std::int16_t full = 0, std::int16_t tag = 0) {
        put_u32(descriptor(id) + 0x28, info(id));
        put_u8(info(id), static_cast<std::uint8_t>(kind));
        put_u16(info(id) + 2, static_cast<std::uint16_t>(full));
        put_u16(info(id) + 4, static_cast<std::uint16_t>(tag));
    }
    // Ownership of a type is a byte at the large record's +0xB32 + id.
    void own(std::initializer_list<std::uint32_t> ids) {
        for (std::uint32_t id : ids) put_u8(carry_large + 0xB32 + id, 1);
    }
    // Per-kind counts are signed halves at +0xB18 + 2 × kind.
    std::int16_t count(std::uint32_t kind) { return static_cast<std::int16_t>(u16_at(carry_large + 0xB18 + 2 * kind)); }
    // Clears visited so each call's scan order can be compared on its own; v0 is read as signed
    // because a search may return -1 or another pending value.
    std::int32_t next(std::uint32_t no_backward, std::uint32_t excluded = 0) {
        visited.clear();
        call(game::bigrec_select_next, {carry_large, no_backward, excluded});
        return static_cast<std::int32_t>(v0());
    }
    std::int32_t prev(std::uint32_t excluded = 0) {
        visited.clear();
        call(game::bigrec_select_prev, {carry_large, excluded});
        return static_cast<std::int32_t>(v0());
    }
    std::array<std::int32_t, carry_types> counts{}, enabled{};
    std::vector<std::int32_t> visited;
};

TEST_F(CarryTypeTest, TagTestNeedsATypeRecordAndComparesSignedHalves) {
    // A type without an info record never matches, whatever tag is asked for.
    for (const std::uint32_t tag : {0u, 0xFFFFFFFEu}) {
        call(game::obj_type_info_tag_is, {0, 3, tag});
        EXPECT_EQ(v0(), 0u) << "no type record";
    }
    give_info(3, 1, 0, -2);
    call(game::obj_type_info_tag_is, {0, 3, 0xFFFFFFFE});
    EXPECT_EQ(v0(), 1u);
    // Only the low 16 bits of the tag argument are compared, sign-extended, so 0xFFFFFFFE,
    // 0x0001FFFE and 0xFFFE all equal the stored -2.
    call(game::obj_type_info_tag_is, {0, 3, 0x0001FFFE});
    EXPECT_EQ(v0(), 1u) << "only the low half of a2 counts";
    call(game::obj_type_info_tag_is, {0, 3, 0xFFFE});
    EXPECT_EQ(v0(), 1u);
    call(game::obj_type_info_tag_is, {0, 3, 2});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(CarryTypeTest, SelectorTestsTheFlagOfItsState) {
    // Selector 2 answers 1 without reading the descriptor, even a null one.
    put_u32(0x8010BAC8 + 4 * 5, 0);  // selector 2 reads no descriptor
    call(game::carry_type_selectable, {5, 2});
    EXPECT_EQ(v0(), 1u);
    struct Case {
        std::uint32_t flags, selector, result;
    };
    // Selector 0 tests flag 0x1 and selector 1 tests flag 0x2; selectors 3 and -1 answer 0 even
    // when both flags are set.
    for (const Case c : {Case{0x1, 0, 1}, {0x1, 1, 0}, {0x2, 0, 0}, {0x2, 1, 1}, {0x3, 3, 0}, {0x3, 0xFFFFFFFF, 0}}) {
        put_u32(descriptor(6) + 0x1C, c.flags);
        call(game::carry_type_selectable, {6, c.selector});
        EXPECT_EQ(v0(), c.result) << c.flags << " " << c.selector;
    }
}

TEST_F(CarryTypeTest, CountsRiseToTheMinimumsOfOwnedTypes) {
    give_info(2, 5);
    give_info(7, 6);
    give_info(9, -1);
    // Kind 5 has a minimum of 30 and count 12; kind 6 has a minimum of 10 and count 11.
    put_u32(carry_large_sub + 0x10C + 4 * 5, 30);
    put_u32(carry_large_sub + 0x10C + 4 * 6, 10);
    put_u16(carry_large + 0xB18 + 2 * 5, 12);
    put_u16(carry_large + 0xB18 + 2 * 6, 11);
    call(game::bigrec_kind_counts_raise, {carry_large});
    EXPECT_EQ(v0(), 0u) << "owning nothing changes nothing";
    EXPECT_EQ(count(5), 12);

    // Types without a kind or without an info record are skipped even when owned.
    own({2, 7, 9, 11});  // 9 has no kind, 11 no type record
    call(game::bigrec_kind_counts_raise, {carry_large});
    // The result is 1 because kind 5 rose from 12 to 30; the repeated call returns 0 because
    // nothing is left to raise.
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(count(5), 30);
    EXPECT_EQ(count(6), 11) << "a count above its minimum stays";
    call(game::bigrec_kind_counts_raise, {carry_large});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(CarryTypeTest, FillGivesEveryKindTheFullCountOfItsHighestType) {
    // Types 2 and 8 share kind 5 with full counts 40 and 60; kind 3 gets a negative full count,
    // which is stored as is, and type 9 has no kind.
    give_info(2, 5, 40);
    give_info(8, 5, 60);
    give_info(4, 3, -7);
    give_info(9, -1, 99);
    put_u16(carry_large + 0xB18 + 2 * 5, 1);
    // A non-zero second argument leaves every count untouched.
    call(game::bigrec_kind_counts_fill, {carry_large, 1});
    EXPECT_EQ(count(5), 1) << "a non-zero flag fills nothing";
    call(game::bigrec_kind_counts_fill, {carry_large, 0});
    EXPECT_EQ(count(5), 60);
    EXPECT_EQ(count(3), -7);
}

TEST_F(CarryTypeTest, NextTakesTheFirstUsableTypeAboveThePending) {
    // Pending type is 10: type 3 lies below it, 12 has a count of 0, 14 is disabled, 15 has only
    // flag 0x2, and 17 has count -1, which counts as usable.
    own({3, 12, 14, 15, 17, 20, 25});
    counts[12] = 0;   // nothing left of its kind
    enabled[14] = 0;  // not enabled for this record
    put_u32(descriptor(15) + 0x1C, 0x2);
    counts[17] = -1;  // no kind: usable
    EXPECT_EQ(next(0), 17);
    // The exclusion mask has one bit per type id, so 0x2020000 removes 17 and 25.
    EXPECT_EQ(next(0, 0x2020000), 20) << "types 17 and 25 excluded";
    // Bit 0x1000 in the large record's +0x38 switches the test to flag 0x2, which makes 15 the
    // first usable type above 10.
    put_u32(carry_large + 0x38, 0x1000);  // the alternate state asks for flag 0x2
    EXPECT_EQ(next(0), 15);
    put_u32(carry_large + 0x38, 0);

    put_s32(carry_large + 0xE1C, 25);
    // From pending 25, with 25 and 17 excluded, 26 is not owned, so the search turns down and
    // finds 20.
    EXPECT_EQ(next(0, 0x2020000), 20) << "nothing above: the nearest below";
    EXPECT_EQ(next(1, 0x2020000), carry_default) << "no backward search: the default";
    // With no backward search the scan only queries 26 and then returns the default type.
    EXPECT_EQ(visited, (std::vector<std::int32_t>{26}));
}

TEST_F(CarryTypeTest, NextFromTheHighestTypeAndTheBackwardFloor) {
    own({0, 2, 26});
    put_s32(carry_large + 0xE1C, 26);
    EXPECT_EQ(next(1), carry_default);
    EXPECT_TRUE(visited.empty()) << "no forward search from the highest type";
    // From the highest type the search goes straight down, skipping 26 itself, and finds 2.
    EXPECT_EQ(next(0), 2);
    put_s32(0x8015AAE0, 2);
    EXPECT_EQ(next(0), carry_default) << "the floor itself is never tested";
    // With the floor at 2 the scan stops after testing 3 and returns the default.
    EXPECT_EQ(visited.back(), 3);
    put_s32(0x8015AAE0, -1);
    // Excluding 2 and 26 through bits 0x4 and 0x4000000 leaves type 0.
    EXPECT_EQ(next(0, 0x4 | 0x4000000), 0);
}

TEST_F(CarryTypeTest, PrevWrapsAndFallsBackToThePending) {
    own({5, 20, 25});
    put_s32(carry_large + 0xE1C, 10);
    // The previous search from 10 finds 5 going down.
    EXPECT_EQ(prev(), 5);
    EXPECT_EQ(prev(1u << 5), 25) << "wraps below 0 to the highest type";
    EXPECT_EQ(prev((1u << 5) | (1u << 25)), 20);
    put_s32(carry_large + 0xE1C, 0);
    EXPECT_EQ(prev(), 25) << "from type 0 the search starts at the highest";

    // With every type excluded the search returns the pending value. It queries pending-1 down to
    // 0, then 26 down to pending+1; for -1 the first run is empty and the second covers all 27
    // ids.
    for (const std::int32_t pending : {0, 10, -1}) {
        put_s32(carry_large + 0xE1C, pending);
        EXPECT_EQ(prev(0xFFFFFFFF), pending) << "nothing usable: the pending type";
        std::vector<std::int32_t> all;
        for (std::int32_t id = pending - 1; id >= 0; --id) all.push_back(id);
        for (std::int32_t id = 26; id > pending; --id) all.push_back(id);
        // The exclusion mask is tested after the three calls: each id reaches obj_type_short once.
        EXPECT_EQ(visited, all) << pending;
    }
}

TEST_F(CarryTypeTest, PrevEndsForAPendingTypeItNeverMeets) {
    put_s32(carry_large + 0xE1C, -5);
    // A pending value of -5 is never met, so the search stops after one round of 27 ids.
    EXPECT_EQ(prev(0xFFFFFFFF), -5);
    EXPECT_EQ(visited.size(), 27u) << "one round over every id";
    put_s32(carry_large + 0xE1C, 30);
    EXPECT_EQ(prev(0xFFFFFFFF), 30);
    // From 30 it also queries 29 to 27, which count as 0, then runs one full round from 26, giving
    // 30 + 27 queries.
    EXPECT_EQ(visited.size(), 30u + 27u);
}

TEST_F(CarryTypeTest, ButtonSelectsTheNextTypeOfTheChainWhenOwned) {
    std::int32_t chained = 8;
    // The chain lookup must be asked for the current type 6 at +0xBBC.
    fake(game::obj_next_enabled_id, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), 6u);
        vexo::return_s32(c, chained);
    });
    put_s32(carry_large + 0xBBC, 6);
    own({8});
    struct Case {
        std::uint32_t mode, busy, buttons;
        std::int32_t chained, pending;
    };
    // Only the first case changes the pending type: mode 0, not busy, button 0x200 and an owned
    // chained type 8. Button 0x100, mode 1, a busy +0x1090, an unowned 9 and a chain result of -1
    // each leave 10.
    for (const Case c : {Case{0, 0, 0x200, 8, 8}, {0, 0, 0x100, 8, 10}, {1, 0, 0x200, 8, 10}, {0, 1, 0x200, 8, 10},
                         {0, 0, 0x200, 9, 10}, {0, 0, 0x200, -1, 10}}) {
        put_s32(carry_large + 0xE1C, 10);
        put_u32(0x801659C0, c.mode);
        put_u32(carry_large + 0x1090, c.busy);
        put_u32(carry_large + 0xD50, c.buttons);
        chained = c.chained;
        call(game::bigrec_select_by_button, {carry_large});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(carry_large + 0xE1C)), c.pending)
            << c.mode << " " << c.busy << " " << c.buttons << " " << c.chained;
    }
}

}  // namespace
}  // namespace behaviour_test
