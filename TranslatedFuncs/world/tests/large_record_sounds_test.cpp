// The sound slots, one-shot sounds, link and attached object of a large record.

#include <bit>
#include <tuple>
#include <vector>

#include "../large_records.hpp"
#include "../sequence_records.hpp"
#include "call_log.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace lr = game::bigrec;
using call_log::Args;

// Tests a large record's three looping sound slots, its one-shot sound ids, its link to another
// record, and its attached object. The sound fixture points current_record at a fixed sequence
// record and places the record at (1, 2, 3). The fake list add logs its four register arguments
// and first stack argument, then returns a fresh node each time. Slots A, B and C are three
// consecutive words starting at sound_nodes. The link fixture makes obj_create_typed return
// created and places the two records at (1, 2, 3) and (10, 11, 12).
constexpr std::uint32_t sequence_record = 0x80600000;
constexpr std::uint32_t slot_a = lr::sound_nodes, slot_b = lr::sound_nodes + 4, slot_c = lr::sound_nodes + 8;
constexpr std::uint32_t sound_list = 0x80138A80;

class LargeRecordSoundTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        put_u32(game::sequence::current_record, sequence_record);
        fake(game::snd_list_add, [this](std::uint8_t* r, MipsContext* c) {
            adds.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                            vexo::stack_arg_u32(r, c, 0)});
            // The nodes count up from 0x80450010 in steps of 0x10, so the third add returns
            // 0x80450030.
            const std::uint32_t node = 0x80450000 + 0x10 * static_cast<std::uint32_t>(adds.size());
            // The sound id goes into node + 0xC, where a slot's current sound can be read back.
            vexo::store_u32(r, node + 0xC, vexo::arg_u32(c, 1));
            vexo::return_s32(c, static_cast<std::int32_t>(node));
        });
        fake(game::snd_list_remove, call_log::recorder(removes, 2));
        fake(game::snd_req_stop_id, call_log::recorder(stops, 1));
        fake(game::snd_req_server_a, call_log::recorder(plays, 4, 2));
        record = large_record(0);
        put_f32(record + 8, 1.0f);
        put_f32(record + 12, 2.0f);
        put_f32(record + 16, 3.0f);
    }
    std::uint32_t record = 0;
    std::vector<Args> adds, removes, stops, plays;
};

// Slot A compares the requested id with its node. The same id keeps the node and adds nothing,
// while a new id removes the old node before adding. Position and listener are record + 8.
TEST_F(LargeRecordSoundTest, SlotAKeepsItsSoundAndReplacesAnother) {
    call(game::bigrec_snd_loop_a, {record, 700});
    const std::uint32_t first = u32_at(record + slot_a);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(adds[0], (Args{sound_list, 700, record + 8, record + 8, record}));
    call(game::bigrec_snd_loop_a, {record, 700});
    EXPECT_EQ(u32_at(record + slot_a), first);
    EXPECT_EQ(adds.size(), 1u);

    call(game::bigrec_snd_loop_a, {record, 701});
    EXPECT_EQ(removes.back(), (Args{sound_list, first}));
    EXPECT_NE(u32_at(record + slot_a), first);
    EXPECT_EQ(adds.size(), 2u);

    // Slot B restarts even for the same id, so the second call removes its first node, the third
    // node overall, and adds the fourth.
    call(game::bigrec_snd_loop_b, {record, 5});
    call(game::bigrec_snd_loop_b, {record, 5});  // slot B restarts the same sound
    EXPECT_EQ(adds.size(), 4u);
    EXPECT_EQ(removes.back(), (Args{sound_list, 0x80450030u}));  // the third node, slot B's first
}

// With an attached object in view, slot C's id 3650 is placed at attached + 0x128 instead of the
// record's own position.
TEST_F(LargeRecordSoundTest, SoundsFollowTheAttachedObject) {
    constexpr std::uint32_t attached = 0x80470000;
    put_u32(record + lr::view, attached);
    call(game::bigrec_snd_loop_c, {record});
    EXPECT_EQ(adds.at(0), (Args{sound_list, 3650, attached + 0x128, attached + 0x128, record}));
}

// Either the word at 0x8015AAB0 or the byte at 0x80124ECD being nonzero stops all three slots from
// adding or removing. Each is cleared again before the next pass so only one is set at a time.
TEST_F(LargeRecordSoundTest, EitherBlockingGlobalHoldsEverySlot) {
    for (const auto& [addr, is_byte] : {std::tuple{0x8015AAB0u, false}, std::tuple{0x80124ECDu, true}}) {
        put_u32(record + slot_a, 0x80451000);
        put_u32(record + slot_b, 0x80452000);
        put_u32(record + slot_c, 0);
        if (is_byte) put_u8(addr, 1); else put_u32(addr, 1);
        call(game::bigrec_snd_loop_a, {record, 9});
        call(game::bigrec_snd_loop_b, {record, 9});
        call(game::bigrec_snd_loop_c, {record});
        EXPECT_EQ(u32_at(record + slot_a), 0x80451000u);
        EXPECT_EQ(u32_at(record + slot_b), 0x80452000u);
        EXPECT_EQ(u32_at(record + slot_c), 0u);
        EXPECT_TRUE(adds.empty());
        EXPECT_TRUE(removes.empty());
        if (is_byte) put_u8(addr, 0); else put_u32(addr, 0);
    }
}

// A nonzero active word in the sequence record holds slot C back. Once it clears, slot C starts
// once and then stays put while its node is set.
TEST_F(LargeRecordSoundTest, SlotCWaitsForTheSequenceWindowToPass) {
    put_u32(sequence_record + game::sequence::active, 1);
    put_f32(sequence_record + game::sequence::window_end, 5.0f);
    call(game::bigrec_snd_loop_c, {record});  // a sequence is loaded
    EXPECT_TRUE(adds.empty());
    put_u32(sequence_record + game::sequence::active, 0);
    call(game::bigrec_snd_loop_c, {record});
    call(game::bigrec_snd_loop_c, {record});  // already playing
    EXPECT_EQ(adds.size(), 1u);
}

// Each stop sends the slot's id to snd_req_stop_id and zeroes the slot. Slot C stops 3650 even
// though its node's id word was overwritten with 1.
TEST_F(LargeRecordSoundTest, StoppingEmptiesTheSlot) {
    call(game::bigrec_snd_loop_a, {record, 40});
    call(game::bigrec_snd_loop_b, {record, 41});
    call(game::bigrec_snd_loop_c, {record});
    const std::uint32_t c = u32_at(record + slot_c);
    vexo::store_u32(rdram, c + 0xC, 1);  // slot C stops its fixed id whatever the node says
    call(game::bigrec_snd_stop_a, {record});
    call(game::bigrec_snd_stop_b, {record});
    call(game::rec_release_snd_1364, {record});
    EXPECT_EQ(stops, (std::vector<Args>{{40}, {41}, {3650}}));
    EXPECT_EQ(removes.back(), (Args{sound_list, c}));
    for (std::uint32_t slot : {slot_a, slot_b, slot_c}) EXPECT_EQ(u32_at(record + slot), 0u);

    // Stopping an empty slot still removes node 0 but sends no stop.
    call(game::bigrec_snd_stop_a, {record});  // empty: removes node 0, stops nothing
    EXPECT_EQ(stops.size(), 3u);
    EXPECT_EQ(removes.back(), (Args{sound_list, 0}));
}

// The sound table has 20-byte records picked by char_type, so type 2 reads table + 40. Each record
// holds a base id at +0 and an override at +0xC, and the mode is the word at 0x801659C0.
TEST_F(LargeRecordSoundTest, OneShotSoundIds) {
    constexpr std::uint32_t table = 0x800FF724;
    put_u8(record + lr::char_type, 2);
    put_u32(record + lr::sel, 0x80470000);
    struct Case {
        std::uint32_t mode;
        std::int32_t base, override_c, index, expected;
    };
    const Case cases[] = {
        {0, 100, 900, 4, 104},   // one player: no overrides
        {0, 0, 900, 4, -1},      // no base sound
        {1, 100, 900, 5, 900},   // index 5 takes the word +0xC
        {1, 100, 900, 7, 107},   // index 7 has no override
        {1, 100, 0, 6, 106},     // a zero override falls back to base + index
        {1, 0, -3, 6, -3},       // a negative override stays when there is no base
        {1, 0x7FFF, 0, 2, -0x7FFF},       // the id goes out as a 16-bit value
    };
    for (const Case& c : cases) {
        put_u32(0x801659C0, c.mode);
        put_u32(table + 40, static_cast<std::uint32_t>(c.base));
        put_u32(table + 40 + 0xC, static_cast<std::uint32_t>(c.override_c));
        plays.clear();
        call(game::bigrec_play_sound, {record, static_cast<std::uint32_t>(c.index)});
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(static_cast<std::int32_t>(plays[0][0]), c.expected) << c.mode << " " << c.index;
        // Every play goes out at the record's (1, 2, 3) with 0 and -1 as the last two arguments.
        EXPECT_EQ(plays[0], (Args{plays[0][0], std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(2.0f),
                                  std::bit_cast<std::uint32_t>(3.0f), 0, 0xFFFFFFFF}));
    }
    // Mode 5 with the slot's byte 0 set takes record 18.
    put_u32(0x801659C0, 5);
    put_u8(0x80470000, 1);
    // Record 18 sits at table + 360. Its base of 300 plus index 1 gives 301.
    put_u32(table + 20 * 18, 300);
    plays.clear();
    call(game::bigrec_play_sound, {record, 1});
    EXPECT_EQ(plays.at(0)[0], 301u);

    // A saved link record with a nonzero saved value suppresses the one-shot, so the count stays
    // at 1.
    put_u32(record + lr::link_saved_record, 0x80480000);
    put_u32(record + lr::link_saved_value, 1);
    call(game::bigrec_play_sound, {record, 1});
    EXPECT_EQ(plays.size(), 1u);
}

class LargeRecordLinkTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        fake(game::obj_create_typed, [this](std::uint8_t* r, MipsContext* c) {
            call_log::recorder(creates, 4, 10)(r, c);
            vexo::return_s32(c, static_cast<std::int32_t>(created));
        });
        fake(game::obj_free, call_log::recorder(frees, 1));
        fake(game::obj_reset_slot, call_log::recorder(resets, 1));
        fake(game::rec_release_snd_1364, call_log::recorder(releases, 1));
        fake(game::res_set_sync_frames, call_log::recorder(syncs, 1));
        record = large_record(0);
        other = large_record(1);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(record + 8 + 4 * i, 1.0f + static_cast<float>(i));
            put_f32(other + 8 + 4 * i, 10.0f + static_cast<float>(i));
        }
        put_u32(record + lr::heading, 0x3F000000);
        put_f32(0x8010A9F8, 0.25f);
    }
    std::uint32_t record = 0, other = 0;
    std::uint32_t created = 0x80490000;
    std::vector<Args> creates, frees, resets, releases, syncs;
};

// A link value of 0 saves the other record, this record's own position and heading, then leaves
// the record where it was and creates nothing. obj_flag_15ac then reports 1.
TEST_F(LargeRecordLinkTest, LinkWithoutValueOnlyRecords) {
    call(game::bigrec_link_15ac, {record, other, 0});
    EXPECT_EQ(u32_at(record + lr::link_saved_record), other);
    EXPECT_EQ(f32_at(record + lr::link_saved_position + 4), 2.0f);
    EXPECT_EQ(u32_at(record + lr::saved_heading), 0x3F000000u);
    EXPECT_EQ(f32_at(record + 8), 1.0f);
    EXPECT_TRUE(creates.empty());
    EXPECT_TRUE(resets.empty());
    call(game::obj_flag_15ac, {record});
    EXPECT_EQ(v0(), 1u);
}

// A nonzero link value moves the record onto the other record's position, creates the attached
// object, resets the slot at +0x1090, and clears look_lock and link_flag. Before clearing,
// link_flag is copied into link_flag_seen. Across both passes the sound release and the two-frame
// sync are logged only once.
TEST_F(LargeRecordLinkTest, LinkWithValueMovesOntoTheLinkedRecord) {
    for (std::uint32_t pending : {0u, 1u}) {
        put_u32(record + lr::attached_created, 0);
        put_u32(record + lr::link_flag, pending);
        put_u32(record + lr::look_lock, 7);
        call(game::bigrec_link_15ac, {record, other, 3});
        EXPECT_EQ(f32_at(record + 8), 10.0f);
        EXPECT_EQ(f32_at(record + lr::pending_pos + 8), 12.0f);
        EXPECT_EQ(u32_at(record + lr::attached_created), 0x80490000u);
        EXPECT_EQ(resets.back(), (Args{record + 0x1090}));
        EXPECT_EQ(u32_at(record + lr::look_lock), 0u);
        EXPECT_EQ(u32_at(record + lr::link_flag), 0u);
        EXPECT_EQ(u32_at(record + lr::link_flag_seen), pending);
    }
    EXPECT_EQ(releases, (std::vector<Args>{{record}}));
    EXPECT_EQ(syncs, (std::vector<Args>{{2}}));
}

// char_type picks the created type: 1 gives 104 and 3 gives 106, while 4 and 0 give 0. The
// creation always gets the record's position, its heading and the scale stored at 0x8010A9F8 on
// all three axes.
TEST_F(LargeRecordLinkTest, AttachedObjectTypeFollowsTheRecordId) {
    const std::uint32_t scale = std::bit_cast<std::uint32_t>(0.25f);
    for (auto [id, type] : {std::pair{1u, 104u}, std::pair{3u, 106u}, std::pair{4u, 0u}, std::pair{0u, 0u}}) {
        put_u32(record + lr::attached_created, 0);
        put_u8(record + lr::char_type, static_cast<std::uint8_t>(id));
        creates.clear();
        call(game::bigrec_create_attached, {record});
        EXPECT_EQ(v0(), 1u);
        ASSERT_EQ(creates.size(), 1u);
        EXPECT_EQ(creates[0], (Args{0x801539B8, type, 0, std::bit_cast<std::uint32_t>(1.0f),
                                    std::bit_cast<std::uint32_t>(2.0f), std::bit_cast<std::uint32_t>(3.0f), 0x3F000000,
                                    0, 0, 0, scale, scale, scale, 0}));
    }
    // Once attached_created is set, a further create makes nothing new. A second free finds it
    // zero and frees nothing.
    call(game::bigrec_create_attached, {record});  // already there: no second object
    EXPECT_EQ(creates.size(), 1u);
    call(game::bigrec_get_attached, {record});
    EXPECT_EQ(v0(), 0x80490000u);

    call(game::bigrec_free_attached, {record});
    call(game::bigrec_free_attached, {record});
    EXPECT_EQ(frees, (std::vector<Args>{{0x80490000}}));
    EXPECT_EQ(u32_at(record + lr::attached_created), 0u);
}

// When no object can be created, the routine returns 0 and the record keeps no attached object.
TEST_F(LargeRecordLinkTest, NoFreeObjectLeavesNoneAttached) {
    created = 0;
    call(game::bigrec_create_attached, {record});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(record + lr::attached_created), 0u);
}

}  // namespace
}  // namespace object_test
