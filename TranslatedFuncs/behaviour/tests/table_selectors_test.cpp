// The table selectors on selection lists laid out in RDRAM, with the object's animation bank
// scripted and the random draw fixed.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace table_selectors_test {

using Pair = std::pair<std::uint32_t, std::uint32_t>;

// Fixture for the table selectors. Each list is a run of 8-byte pairs, a mask word then a value,
// ended by a pair whose mask is all ones. Each selector reads its mask halfword from the object's
// type record. The animation-bank lookup is faked to succeed only for references whose low 16 bits
// are in bank, and the random draw returns the value held in random. put_list writes the pairs and
// select runs a selector on the object and actor, returning its result register, so each test
// varies the bank, the list or the draw and compares the chosen value.
class TableSelectors : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80500000;
    static constexpr std::uint32_t type = 0x80510000;
    static constexpr std::uint32_t actor = 0x80520000;

    void SetUp() override {
        GameTest::SetUp();
        // The selectors find the type record through this object field.
        put_u32(obj + game::object::type_record, type);
        fake(game::obj_anim_pick, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t reference = vexo::arg_u32(c, 1);
            // Returns 0 for a reference found in the bank and -1 otherwise; only the low 16 bits
            // are looked up.
            vexo::return_s32(c, bank.count(reference & 0xFFFF) != 0 ? 0 : -1);
        });
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(random)); });
    }

    void put_list(std::uint32_t at, const std::vector<Pair>& pairs) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            put_u32(at + 8 * i, pairs[i].first);
            put_u32(at + 8 * i + 4, pairs[i].second);
        }
    }

    std::int32_t select(MipsFunction selector) {
        call(selector, {obj, actor});
        return static_cast<std::int32_t>(v0());
    }

    // References the fake lookup accepts; tests add or remove entries.
    std::set<std::uint32_t> bank{0x11, 0x22, 0x33, 0x44};
    std::uint32_t random = 0;
};

// Mask word of the pair that ends a list.
constexpr std::uint32_t end = 0xFFFFFFFF;

TEST_F(TableSelectors, AMaskOfZeroGivesTheFirstValue) {
    // The type's mask at +0x8A is 0 here. While the bank holds 0x11, the answer is 0x11, the low
    // half of the first value.
    put_list(0x80106E80, {{0x1F, 0x00090011}, {0x1F, 0x22}, {end, 0}});
    put_u16(type + 0x8A, 0);
    EXPECT_EQ(select(game::tabsel_entry_106e80), 0x11);
    bank.erase(0x11);  // a default the bank lacks is still the answer, as its whole word
    EXPECT_EQ(select(game::tabsel_entry_106e80), 0x00090011);
}

TEST_F(TableSelectors, AGroupBreakEndsTheWalkOnlyOnceACandidateIsQueued) {
    // Mask at +0xA0, list 0x80107940; the draw takes the last queued candidate.
    put_u16(type + 0xA0, 0x1);
    random = 9999;
    // {0x2,0x11} shares no bit with mask 0x1 and is skipped. 0x22 qualifies and is queued, so the
    // zero pair ends the walk before 0x33.
    put_list(0x80107940, {{0x2, 0x11}, {0x1, 0x22}, {0, 0}, {0x1, 0x33}, {end, 0}});
    EXPECT_EQ(select(game::tabsel_entry_107940), 0x22);
    // Here the queue is still empty at the zero pair, so the walk goes on and queues 0x33 and
    // 0x44; draw 9999 takes the last.
    put_list(0x80107940, {{0x2, 0x11}, {0x1, 0x55}, {0, 0}, {0x1, 0x33}, {0x3, 0x44}, {end, 0}});
    EXPECT_EQ(select(game::tabsel_entry_107940), 0x44);  // 0x55 is not in the bank: nothing before the break
    // With nothing queued before the end pair, that pair's own value is returned.
    put_list(0x80107940, {{end, 0x22}});
    EXPECT_EQ(select(game::tabsel_entry_107940), 0x22);
}

TEST_F(TableSelectors, OnlyTheFirst24QualifyingPairsCanBeDrawn) {
    std::vector<Pair> pairs;
    for (std::uint32_t i = 0; i < 30; ++i) {
        pairs.emplace_back(0x20, 0x100 + i);
        bank.insert(0x100 + i);
    }
    pairs.emplace_back(end, 0);
    put_list(0x80107D90, pairs);  // mask at +0x8C
    // Mask 0x60 shares bit 0x20 with every pair, and all 30 values are in the bank.
    put_u16(type + 0x8C, 0x60);
    // Worked draws: 0 and 10 give the first value, 11 the second, and 239 the 24th (0x117), while
    // 240 comes back to the first. Values from 0x118 on are never chosen.
    for (const auto& [r, chosen] : {std::pair{0u, 0x100}, {10u, 0x100}, {11u, 0x101}, {239u, 0x117}, {240u, 0x100}}) {
        random = r;
        EXPECT_EQ(select(game::tabsel_entry_107d90), chosen) << r;
    }
}

TEST_F(TableSelectors, EachSelectorReadsItsOwnMaskAndList) {
    struct Case {
        MipsFunction selector;
        std::uint32_t mask_offset, list;
    };
    const Case cases[] = {{game::tabsel_entry_106eb0, 0x8A, 0x80106EB0}, {game::tabsel_entry_1071e0, 0x8E, 0x801071E0},
                          {game::tabsel_entry_107b80, 0x90, 0x80107B80}, {game::tabsel_entry_107708, 0x96, 0x80107708},
                          {game::tabsel_entry_107798, 0x98, 0x80107798}, {game::tabsel_entry_107588, 0x9C, 0x80107588},
                          {game::tabsel_entry_107b50, 0x9E, 0x80107B50}, {game::tabsel_entry_1074f8, 0xAE, 0x801074F8}};
    std::vector<std::uint32_t> seen;
    // The generic scanner is faked, so these selectors are checked only for the list address and
    // mask halfword they hand it. Its result, -5, is passed straight back.
    fake(game::obj_scan_masked_list, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), obj);
        EXPECT_EQ(vexo::arg_u32(c, 1), actor);
        seen = {vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
        vexo::return_s32(c, -5);
    });
    // Every mask halfword is distinct (0x7000 plus its offset), so a selector reading the wrong
    // offset shows up.
    for (std::uint32_t m = 0x8A; m <= 0xAE; m += 2) put_u16(type + m, static_cast<std::uint16_t>(0x7000 + m));
    for (const Case& k : cases) {
        EXPECT_EQ(select(k.selector), -5);
        EXPECT_EQ(seen, (std::vector<std::uint32_t>{k.list, 0x7000 + k.mask_offset})) << std::hex << k.list;
    }
}

TEST_F(TableSelectors, TheThreeSelectorsOfOneListAreRegisteredAtTheirOwnAddresses) {
    const std::pair<std::uint32_t, MipsFunction> entries[] = {{0x0029F944, game::tabsel_entry_1076a8},
                                                               {0x0029F9C8, game::tabsel_entry_1076a8_b},
                                                               {0x0029FA4C, game::tabsel_entry_1076a8_c},
                                                               {0x0029F5C4, game::tabsel_queue_three}};
    for (const auto& [address, function] : entries) EXPECT_EQ(vexo::lookup_function(address), function) << std::hex << address;
    put_list(0x801076A8, {{0x4, 0x11}, {0x4, 0x22}, {0x4, 0x33}, {end, 0}});
    put_u16(type + 0x94, 0x4);
    // For each draw, the three entries over list 0x801076A8 agree on the result.
    for (std::uint32_t r : {0u, 15u, 29u}) {
        random = r;
        const std::int32_t first = select(game::tabsel_entry_1076a8);
        EXPECT_EQ(select(game::tabsel_entry_1076a8_b), first);
        EXPECT_EQ(select(game::tabsel_entry_1076a8_c), first);
    }
}

TEST_F(TableSelectors, ThreeWaySelectorsDrawAmongTheirSelectors) {
    std::vector<std::uint32_t> lists;
    fake(game::obj_scan_masked_list, [&](std::uint8_t*, MipsContext* c) {
        lists.push_back(vexo::arg_u32(c, 2));
        // Fake scanner result: 0x10000 plus the low 12 bits of the list address, so each result
        // names the list it came from.
        vexo::return_s32(c, static_cast<std::int32_t>(0x10000 | (vexo::arg_u32(c, 2) & 0xFFF)));
    });
    // Only the variant-0 fields count: high bits alone leave the queue empty.
    put_u16(type + 0x92, 0xFFE0);
    put_u16(type + 0x94, 0x7C00);
    put_u16(type + 0x9A, 0x03E0);
    EXPECT_EQ(select(game::tabsel_queue_three), -1);
    EXPECT_TRUE(lists.empty());

    // With one field set, a single list is scanned, and its result 0x10648 comes back as the low
    // half, 0x648.
    put_u16(type + 0x94, 0x0001);
    random = 5;
    EXPECT_EQ(select(game::tabsel_queue_three), 0x648);
    EXPECT_EQ(lists, std::vector<std::uint32_t>{0x80107648});

    lists.clear();
    random = 25;  // the third of three
    EXPECT_EQ(select(game::tabsel_queue_three_b), 0x850);
    // The _b selector scans three lists in this order, and draw 25 picks the third.
    EXPECT_EQ(lists, (std::vector<std::uint32_t>{0x801075E8, 0x80107678, 0x80107850}));
    lists.clear();
    random = 15;
    // Draw 15 picks the second of the three lists that the _c selector scans.
    EXPECT_EQ(select(game::tabsel_queue_three_c), 0x6A8);
    EXPECT_EQ(lists, (std::vector<std::uint32_t>{0x80107618, 0x801076A8, 0x80107880}));
}

}  // namespace table_selectors_test
