// The player kit: the start kit by character type, the refill at an area code and the kit
// snapshot, a paid use and its effect, and the kind history with its five words.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_kit_test {
namespace {

constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t sel = 0x80165C60;
// find_record28 answers this address. Bit k of a mask word picks kind k: word 0 in the one-player
// tests and word +4 in the multiplayer one.
constexpr std::uint32_t masks = 0x80310000;
// Byte 0 is the count type (0xFF for none), halfword +4 the use id and byte +6 the cost per use.
constexpr std::uint32_t infos = 0x80320000;        // 16 bytes per kind
// Word 0 is the kind's slot, +0x28 points to its info, and +0x58 and +0x5C are copied to record
// +0x514 and +0x640.
constexpr std::uint32_t descriptors = 0x80330000;  // 0x60 bytes per kind
// Kit snapshot: the checkpoint copies record +0x6F0 to +0x10, +0x6E8 to +8 and +0xCCC to +0x5EC.
constexpr std::uint32_t save_area = 0x801713B0;

std::uint32_t info(std::uint32_t kind) { return infos + 16 * kind; }
// Signed halfword count of each count type, laid out two bytes apart from record + 0xB18.
std::uint32_t count_at(std::uint32_t type) { return record + 0xB18 + 2 * type; }

class PlayerKitTest : public testkit::GameTest {
protected:
    // The fakes answer what the kit code asks: rec_kind_cap answers caps by its second argument (0
    // when absent), fx_spawn keeps the 16 stack words of each spawn, and state_or_bits_659c4 logs
    // its first argument.
    void SetUp() override {
        GameTest::SetUp();
        fake(game::find_record28,
             [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(masks)); });
        fake(game::state_or_bits_659c4,
             [this](std::uint8_t*, MipsContext* c) { state_bits.push_back(vexo::arg_u32(c, 0)); });
        fake(game::rec_kind_cap, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, caps[static_cast<std::int32_t>(vexo::arg_u32(c, 1))]);
        });
        fake(game::obj_orient_quat, [](std::uint8_t* ram, MipsContext* c) {
            for (std::uint32_t i = 0; i < 4; ++i) vexo::store_f32(ram, vexo::arg_u32(c, 0) + 4 * i, 0.5f);
        });
        fake(game::bigrec_get_translation, [](std::uint8_t*, MipsContext*) {});
        fake(game::fx_spawn, [this](std::uint8_t* ram, MipsContext* c) {
            std::vector<std::uint32_t> words;
            for (unsigned n = 0; n < 16; ++n) words.push_back(vexo::stack_arg_u32(ram, c, n));
            spawns.push_back(words);
        });
        fake(game::obj_give_enabled_ids, [](std::uint8_t*, MipsContext*) {});
        // The selection pointer at +0x6D8 leads to sel, whose byte +4 (2) lands in the top byte of
        // the history words.
        put_u32(record + 0x6D8, sel);
        put_u8(sel + 4, 2);  // player number
        for (std::uint32_t k = 0; k < 27; ++k) {
            put_u32(0x8010BAC8 + 4 * k, descriptors + 0x60 * k);
            put_u32(descriptors + 0x60 * k + 0x28, info(k));
            put_u8(info(k), 0xFF);  // no count type unless a test gives one
        }
    }

    // A kind that uses count type `type`, use id `use` and `cost` per use.
    void counted_kind(std::uint32_t kind, std::int8_t type, std::uint16_t use, std::uint8_t cost) {
        put_u8(info(kind), static_cast<std::uint8_t>(type));
        put_u16(info(kind) + 4, use);
        put_u8(info(kind) + 6, cost);
    }

    std::int16_t count(std::uint32_t type) { return vexo::load_s16(rdram, count_at(type)); }

    std::vector<std::uint32_t> state_bits;
    std::map<std::int32_t, std::int32_t> caps;
    std::vector<std::vector<std::uint32_t>> spawns;
};

TEST_F(PlayerKitTest, OnlyTheFiveAreaCodesDoAnything) {
    struct Case {
        std::uint32_t code;
        bool acts;
        std::uint32_t bits;
    };
    for (const Case& c : {Case{1000, false, 0}, Case{2500, false, 0}, Case{0xFFFFFFFF, false, 0}, Case{0, true, 0},
                          Case{2000, true, 0x40000}, Case{5000, true, 0x200000}}) {
        SCOPED_TRACE(c.code);
        // Clearing the visit byte each round makes every call a first visit.
        put_u8(record + 0x6E3, 0);
        put_u32(save_area + 0x10, 0);
        put_u32(record + 0x6F0, 0x11223344);
        state_bits.clear();
        call(game::bigrec_checkpoint, {record, c.code});
        EXPECT_EQ(vexo::load_u32(rdram, save_area + 0x10), c.acts ? 0x11223344u : 0u);
        EXPECT_EQ(state_bits, c.acts ? std::vector<std::uint32_t>{c.bits} : std::vector<std::uint32_t>{});
    }
}

TEST_F(PlayerKitTest, FirstVisitRefillsByDifficultyAndASecondOnlyCopiesTheKit) {
    // Caps per count type, answered by rec_kind_cap.
    caps[0] = 100;
    caps[5] = 7;
    struct Case {
        std::int32_t difficulty, value, count0, count5;
    };
    // With caps 100 and 7, difficulty 1 sets value 100 * 256 and counts 50 and 3, and difficulty 2
    // sets 60 * 256 with 30 and 2. Difficulty 3 leaves the value at 5 and the counts at 4 and 1.
    for (const Case& c : {Case{1, 100 * 256, 50, 3}, Case{2, 60 * 256, 30, 2}, Case{3, 5, 4, 1}}) {
        SCOPED_TRACE(c.difficulty);
        put_u32(0x801659CC, static_cast<std::uint32_t>(c.difficulty));
        put_u8(record + 0x6E3, 0);
        put_u32(record + 0x6E8, 5);
        put_u16(count_at(0), 4);
        put_u16(count_at(5), 1);
        call(game::bigrec_checkpoint, {record, 3000});
        EXPECT_EQ(vexo::load_s32(rdram, record + 0x6E8), c.value);
        EXPECT_EQ(count(0), c.count0);
        EXPECT_EQ(count(5), c.count5);
        // Area 3000 marks its visit with bit 3 (1 << 3 = 8) in byte +0x6E3.
        EXPECT_EQ(vexo::load_u8(rdram, record + 0x6E3), 1u << 3);
    }

    // The same area again: nothing is refilled, but the kit is saved and the bit set again.
    put_u32(0x801659CC, 1);
    put_u32(record + 0x6E8, 5);
    put_u16(count_at(0), 4);
    state_bits.clear();
    call(game::bigrec_checkpoint, {record, 3000});
    EXPECT_EQ(vexo::load_s32(rdram, record + 0x6E8), 5);
    EXPECT_EQ(count(0), 4);
    EXPECT_EQ(vexo::load_u32(rdram, save_area + 8), vexo::load_u32(rdram, record + 0x6E8));
    EXPECT_EQ(vexo::load_u32(rdram, save_area + 0x5EC), vexo::load_u32(rdram, record + 0xCCC));
    // The repeat visit still ORs in 0x80000.
    EXPECT_EQ(state_bits, std::vector<std::uint32_t>{0x80000});
}

TEST_F(PlayerKitTest, OnePlayerStartKitOwnsThePickedKinds) {
    put_u32(masks, 0x5);                 // kinds 0 and 2: the pair gives 0, 2 and 5
    put_u32(descriptors + 0x60 * 0, 3);  // kind 0 sits in slot 3
    put_u16(count_at(4), 9);
    put_u8(record + 0xB32 + 7, 1);
    put_u8(record + 0xB50 + 12, 0x33);
    // The count of type 4 (9) and byte +0xB50 + 12 go to 0, and kind 7's owned flag is dropped.
    // Both +0xBBC and +0xBC0 become 0.
    call(game::bigrec_start_kit, {record});
    for (std::uint32_t k = 0; k < 27; ++k)
        EXPECT_EQ(vexo::load_u8(rdram, record + 0xB32 + k), k == 0 || k == 2 || k == 5 ? 1u : 0u) << k;
    EXPECT_EQ(count(0), 10);
    EXPECT_EQ(count(4), 0);
    EXPECT_EQ(vexo::load_s32(rdram, record + 0xBBC), 0);
    EXPECT_EQ(vexo::load_s32(rdram, record + 0xBC0), 0);
    EXPECT_EQ(vexo::load_u8(rdram, record + 0xB50 + 12), 0u);
}

// A type whose mask names none of the start kinds owns nothing: in particular the byte in
// front of the owned flags, which belongs to the last count, stays as cleared.
TEST_F(PlayerKitTest, OnePlayerTypeWithoutStartKindsLeavesTheLastCountAlone) {
    put_u32(masks, 0);
    call(game::bigrec_start_kit, {record});
    // Kind 5 is owned even with an empty mask, and +0xBBC stays -1 when no kind is picked.
    EXPECT_EQ(count(12), 0);
    EXPECT_EQ(vexo::load_s32(rdram, record + 0xBBC), -1);
    for (std::uint32_t k = 0; k < 27; ++k) EXPECT_EQ(vexo::load_u8(rdram, record + 0xB32 + k), k == 5 ? 1u : 0u) << k;
}

TEST_F(PlayerKitTest, MultiplayerStartKitGivesSlotKindsWithTheirStartCounts) {
    put_u32(0x801659C0, 2);
    put_u32(masks + 4, 0x10);        // kind 4
    put_u32(0x800F34D0 + 4 * 4, 6);  // kind 4 is in slot 6
    put_u32(0x800F34A4 + 4 * 6, 9);  // which gives kind 9
    put_u32(0x800F34A4 + 4 * 7, 11);
    put_u32(0x80165A00 + 4 * 7, 2);    // slot 7 is given at start
    put_u32(0x800F31AC + 20 * 6, 12);  // start counts
    put_u32(0x800F31AC + 20 * 7, 3);
    put_f64(0x800F12B8, 0.0);
    put_f32(0x80124EB4, 1.0f);
    counted_kind(9, 1, 0, 0);
    counted_kind(11, 2, 0, 0);
    put_u32(descriptors + 0x60 * 11, 2);  // kind 11 sits in slot byte 2
    put_u32(descriptors + 0x60 * 11 + 0x58, 0xAAAA);
    put_u32(descriptors + 0x60 * 11 + 0x5C, 0xBBBB);
    put_u8(record + 0xB50 + 4 * 11, 0xFF);
    // The fake sets rather than adds: it stores a2 as the count of type a1. So count(1) = 12 shows
    // that kind 9 (type 1) got slot 6's start count, and count(2) = 3 that kind 11 got slot 7's.
    fake(game::rec_add_kind_count, [](std::uint8_t* ram, MipsContext* c) {
        vexo::store_u16(ram, count_at(vexo::arg_u32(c, 1)), static_cast<std::uint16_t>(vexo::arg_u32(c, 2)));
    });
    call(game::bigrec_start_kit, {record});
    EXPECT_EQ(vexo::load_u8(rdram, record + 0xB32 + 9), 1u);
    EXPECT_EQ(vexo::load_u8(rdram, record + 0xB32 + 11), 1u);
    EXPECT_EQ(count(1), 12);
    EXPECT_EQ(count(2), 3);
    // Kind 11 becomes current, and +0xBC0 keeps the mask kind 4. Kind 11's slot byte 2 puts 11 at
    // +0xB50 + 4 * 2 = +0xB58.
    EXPECT_EQ(vexo::load_s32(rdram, record + 0xBBC), 11);
    EXPECT_EQ(vexo::load_s32(rdram, record + 0xBC0), 4);
    EXPECT_EQ(vexo::load_u8(rdram, record + 0xB50 + 8), 11u);
    EXPECT_EQ(vexo::load_u32(rdram, record + 0x514), 0xAAAAu);
    EXPECT_EQ(vexo::load_u32(rdram, record + 0x640), 0xBBBBu);
}

TEST_F(PlayerKitTest, PaidUsePaysStepsTheSubModeAndSpawns) {
    // Kind 3 counts in type 4, answers use 77 and costs 3 per use.
    counted_kind(3, 4, 77, 3);
    put_u32(record + 0xBBC, 3);
    put_u32(record + 0xCD0, 5);
    put_u32(record + 0x38, 0x1000);
    put_f32(0x800FD910, 0.25f);
    put_f32(0x800FD924, 1.0f);
    struct Case {
        std::uint32_t use;
        std::int16_t before, after;
        std::int32_t sub_before, sub_after;
        float level_after;
    };
    // With use 77, count 5 pays 3 and moves the value at +0xFC8 from 1 to 4400. A count of 2
    // against cost 3 ends at 0: if +0xFC8 already holds 4400 it stays and the level at +0x118
    // drops by 0.25 to 0.75, and from 20 it becomes 4420. Use 78 pays nothing and leaves +0xFC8
    // alone.
    for (const Case& c : {Case{77, 5, 2, 1, 4400, 1.0f}, Case{77, 2, 0, 4400, 4400, 0.75f},
                          Case{77, 2, 0, 20, 4420, 1.0f}, Case{78, 5, 5, 1, 1, 1.0f}}) {
        SCOPED_TRACE(c.use);
        put_u16(count_at(4), static_cast<std::uint16_t>(c.before));
        put_u32(record + 0xFC8, static_cast<std::uint32_t>(c.sub_before));
        put_f32(record + 0x118, 1.0f);
        spawns.clear();
        call(game::bigrec_fire, {record, c.use});
        EXPECT_EQ(count(4), c.after);
        EXPECT_EQ(vexo::load_s32(rdram, record + 0xFC8), c.sub_after);
        EXPECT_EQ(vexo::load_f32(rdram, record + 0x118), c.level_after);
        ASSERT_EQ(spawns.size(), 1u);  // a wrong use id still spawns
        EXPECT_EQ(spawns[0][2], c.use);
        // Spawn stack word 2 is the use id, and word 15 is the word at record + 0xCD0.
        EXPECT_EQ(spawns[0][15], 5u);
    }

    // With 17 at +0xCD0 nothing spawns.
    put_u32(record + 0xCD0, 17);
    spawns.clear();
    call(game::bigrec_fire, {record, 77});
    EXPECT_TRUE(spawns.empty());
}

TEST_F(PlayerKitTest, ZoomedMultiplayerUseScalesTheSecondSpreadByTheZoomShare) {
    put_u32(0x801659C0, 2);
    put_u32(record + 0xCD0, 5);
    put_u32(record + 0xF4C, 1);
    put_f32(record + 0xF58, 4.0f);
    put_f32(record + 0x1370, 10.0f);
    put_f32(0x800FD914, 1.0f);  // low and high factor of kinds 10 and 13
    put_f32(0x800FD918, 3.0f);
    put_f32(0x800FD91C, 0.5f);  // every other kind
    put_f32(0x800FD920, 0.75f);
    put_f32(0x800FD924, 1.0f);
    float spread = 0.0f;
    // The spread is read while fx_spawn runs, because afterwards the routine resets 0x80104D94 and
    // record + 0x1370 to 1.0.
    fake(game::fx_spawn, [&](std::uint8_t* ram, MipsContext*) { spread = vexo::load_f32(ram, 0x80104D94); });
    struct Case {
        std::int32_t kind;
        float zoom, spread;
    };
    // With base spread 10 at +0x1370 and the zoom at +0xF50, kind 13 at zoom 0 and 2 gives 10 and
    // 20, and kind 10 at 3 gives 30. Kind 13 at 3.5 stays at 30, and kind 4 at 2 gives 5.
    for (const Case& c : {Case{13, 0.0f, 10.0f}, Case{13, 2.0f, 20.0f}, Case{10, 3.0f, 30.0f}, Case{13, 3.5f, 30.0f},
                          Case{4, 2.0f, 5.0f}}) {
        SCOPED_TRACE(c.kind);
        put_u32(record + 0xBBC, static_cast<std::uint32_t>(c.kind));
        put_f32(record + 0xF50, c.zoom);
        put_f32(record + 0x1370, 10.0f);
        call(game::bigrec_fire, {record, 1});
        EXPECT_EQ(spread, c.spread);
        EXPECT_EQ(vexo::load_f32(rdram, 0x80104D94), 1.0f);
        EXPECT_EQ(vexo::load_f32(rdram, record + 0x1370), 1.0f);
    }
}

TEST_F(PlayerKitTest, HistoryKeepsTheLastFiveWords) {
    put_u32(0x801659C0, 2);
    put_u32(record + 0xBBC, 6);
    // Kind 6 maps to slot 4, and its byte at 0x800F3288 + 20 * 6 + 0x10 is set.
    put_u32(0x800F34D0 + 4 * 6, 4);
    put_u8(0x800F3288 + 20 * 6 + 0x10, 1);
    // Six uses go in, but the history at +0xE3C holds at most five words, so the first is shifted
    // out.
    for (unsigned use = 1; use <= 6; ++use) call(game::bigrec_apply_kind, {record});
    EXPECT_EQ(vexo::load_u32(rdram, record + 0xE64), 5u);
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(vexo::load_u32(rdram, record + 0xE3C + 4 * i), (2u << 24) | (6u << 16) | (i + 2)) << i;
    EXPECT_EQ(vexo::load_u32(rdram, record + 0xE38), (2u << 24) | (6u << 16) | 6u);
    // Word +16 of the counters at sel + 0x68 is slot 4's (4 * 4 = 16), and it counts six uses.
    EXPECT_EQ(vexo::load_u32(rdram, sel + 0x68 + 16), 6u);
}

TEST_F(PlayerKitTest, StampTenThousandPurgesThePreviousLap) {
    put_u32(0x801659C0, 2);
    put_u32(record + 0xBBC, 6);
    put_u8(0x800F3288 + 20 * 6 + 0x10, 1);
    put_u16(record + 0xE34, 9999);
    // Their low halves are 0xFFF0, 5, 0x2710 and 7, and the stamp at +0xE34 steps from 9999 to
    // 10000 (0x2710).
    const std::uint32_t old_words[] = {0x0206FFF0, 0x02060005, 0x02062710, 0x02060007};
    for (std::uint32_t i = 0; i < 4; ++i) put_u32(record + 0xE3C + 4 * i, old_words[i]);
    put_u32(record + 0xE64, 4);
    put_u32(record + 0xE50, 0x0206EA60);
    put_u32(record + 0xE68, 1);
    call(game::bigrec_apply_kind, {record});
    // The words with low halves 0xFFF0 and 0x2710, both at least 10000, are dropped. Those with 5
    // and 7 keep their order and the new word is appended after them, leaving three, and +0xE68 is
    // cleared.
    EXPECT_EQ(vexo::load_u32(rdram, record + 0xE64), 3u);
    EXPECT_EQ(vexo::load_u32(rdram, record + 0xE3C), 0x02060005u);
    EXPECT_EQ(vexo::load_u32(rdram, record + 0xE40), 0x02060007u);
    EXPECT_EQ(vexo::load_u32(rdram, record + 0xE44), 0x02062710u);  // the new word, stamp 10000
    EXPECT_EQ(vexo::load_u32(rdram, record + 0xE68), 0u);
}

TEST_F(PlayerKitTest, UseWithoutAKindRecordsNothing) {
    put_u32(0x801659C0, 2);
    put_u32(record + 0xBBC, 0xFFFFFFFF);
    put_u32(record + 0xE38, 7);
    put_u32(0x800F34CC, 3);        // the word in front of the kind-to-slot table
    put_u8(0x800F3274 + 0x10, 1);  // and the entry in front of the per-kind table
    call(game::bigrec_apply_kind, {record});
    // With kind -1 the latest word at +0xE38 is cleared and nothing enters the history.
    EXPECT_EQ(vexo::load_u32(rdram, record + 0xE38), 0u);
    EXPECT_EQ(vexo::load_u32(rdram, record + 0xE64), 0u);
    EXPECT_EQ(vexo::load_u32(rdram, sel + 0x68 + 12), 0u);
}

}  // namespace
}  // namespace player_kit_test
