// Starting an object: an id the world lacks, the description copied in, flags and root
// motion by kind, the kind's descriptor, the resumed animation, the marker, the serial
// counter's wrap; the start from a placement record; the record head reset and the
// animation request.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// Addresses in emulated memory: the object, its type record, a floor reference, the serial counter
// each start advances, and the large records the kind-11 check compares against.
constexpr std::uint32_t start_obj = 0x80410000;
constexpr std::uint32_t start_type = 0x80420000;
constexpr std::uint32_t start_floor = 0x80421000;
constexpr std::uint32_t start_serial = 0x80102E40;
constexpr std::uint32_t start_large_records = 0x80500000;

// Float arguments travel as their raw 32-bit patterns in the call's integer slots.
std::int64_t start_bits(float f) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(f)); }

class ObjectStartTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(start_type, 1);
        put_f32(0x800FA360, 1.0f);  // the identity's one
        // These two words reach obj_bind_model as its second and third arguments.
        put_u32(0x8013DCC8, 0x80430000);
        put_u32(0x8013DC98, 0x00D00000);
        // Starting value of the serial counter. Each start stores the advanced value, shifted left
        // by 10, in word_364.
        put_u32(start_serial, 0x380000);
        // Sixteen descriptor addresses, one per kind and 0x10 apart. Kind 1 gets 0x8010B010 and
        // kind 15 gets 0x8010B0F0; kind 16 lies past the table and gets 0.
        for (std::uint32_t k = 0; k < 16; ++k) put_u32(0x80102BB0 + 4 * k, 0x8010B000 + 0x10 * k);
        // The 24-byte template that flag 0x8 copies twice into init_blocks. Each word holds 0xA0
        // plus its offset.
        for (std::uint32_t i = 0; i < 24; i += 4) put_u32(0x80103328 + i, 0xA0 + i);
        // Only id 77 exists in the world, at index 12, and the lookup must search the list at
        // 0x8013DC70.
        fake(game::scene_find_id, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            vexo::return_s32(c, vexo::arg_u32(c, 1) == 77 ? 12 : -1);
        });
        // The orientation solve writes 0.5 into all four components, so the copy into
        // ob::orientation can be seen.
        fake(game::obj_orient_solve, [](std::uint8_t* r, MipsContext* c) {
            for (std::uint32_t i = 0; i < 4; ++i) vexo::store_f32(r, vexo::arg_u32(c, 0) + 4 * i, 0.5f);
        });
        // Brain init records its arguments and plants an entry record and a last animation. The
        // start reads these afterwards to pick the animation it binds.
        fake(game::brain_init, [this](std::uint8_t* r, MipsContext* c) {
            brain_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
            const std::uint32_t obj = vexo::arg_u32(c, 0);
            vexo::store_u32(r, obj + 0x1B0, entry_record);
            vexo::store_u8(r, obj + 0x24A, last_anim);
        });
        // Marker start records its arguments and sets the marker byte to 1. A later 2 there comes
        // from the start itself.
        fake(game::world_ref_start, [this](std::uint8_t* r, MipsContext* c) {
            marker_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
            vexo::store_u8(r, vexo::arg_u32(c, 0), 1);
        });
        fake(game::obj_bind_model, [this](std::uint8_t*, MipsContext* c) {
            bind_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
        });
    }

    // Starts the object with type record start_type, slot `slot` and flags `flags`.
    void start(std::int32_t index, std::uint32_t id, std::uint32_t flags = 0, std::int32_t slot = -1) {
        // Argument order: object, index, id, zero, type record, slot, floor, heading, position,
        // flags, then two float triples that land at 0x50 and 0x1C.
        call(game::obj_start,
             {start_obj, index, id, 0, start_type, slot, start_floor, start_bits(1.5f), start_bits(10.0f),
              start_bits(20.0f), start_bits(30.0f), flags, start_bits(1.0f), start_bits(2.0f), start_bits(3.0f),
              start_bits(-1.0f), start_bits(-2.0f), start_bits(-3.0f)});
    }
    // The kind word goes at +0, kind flags at +0x18 and type flags at +4 of the type record.
    void kind(std::uint32_t k, std::uint32_t kind_flags = 0, std::uint32_t type_flags = 0) {
        put_u32(start_type, k);
        put_u32(start_type + 0x18, kind_flags);
        put_u32(start_type + 4, type_flags);
    }
    std::uint32_t flags() const { return u32_at(start_obj + ob::flags); }

    // An empty vector means that fake was never called.
    std::vector<std::uint32_t> brain_args, marker_args, bind_args;
    std::uint32_t entry_record = 0;
    std::uint8_t last_anim = 0;
};

TEST_F(ObjectStartTest, AnIdTheWorldLacksOnlyClearsTheBoundFlag) {
    // A distinct pattern in every word makes any stray write visible.
    for (std::uint32_t i = 0; i < ob::size; i += 4) put_u32(start_obj + i, 0x01234567u * (i + 1));
    put_u32(start_obj + ob::flags, 0xFFFFFFFFu);
    std::vector<std::uint32_t> before;
    for (std::uint32_t i = 0; i < ob::size; i += 4) before.push_back(u32_at(start_obj + i));
    start(-1, 78);
    // The only change allowed is the bound flag cleared.
    before[ob::flags / 4] = 0xFFFFFFFFu & ~ob::flag_anim_table;
    for (std::uint32_t i = 0; i < ob::size; i += 4) EXPECT_EQ(u32_at(start_obj + i), before[i / 4]) << std::hex << i;
    EXPECT_TRUE(bind_args.empty());
}

TEST_F(ObjectStartTest, TheDescriptionIsCopiedInAndTheObjectBound) {
    put_u32(start_obj + ob::flags, ob::flag_anim_table);
    put_u32(start_obj + ob::linked_object, 0x80999999);
    put_u32(start_obj + ob::part_poses, 0x1234);
    start(-1, 77, 0x400 | 0x8 | 0x80);
    EXPECT_EQ(u8_at(start_obj + ob::record_class), 1u);
    EXPECT_EQ(u16_at(start_obj + ob::kind_id), 12u);
    EXPECT_EQ(u16_at(start_obj + ob::type_id), 77u);
    EXPECT_EQ(u32_at(start_obj + ob::type_record), start_type);
    EXPECT_EQ(u32_at(start_obj + ob::floor_ref), start_floor);
    EXPECT_EQ(f32_at(start_obj + ob::heading), 1.5f);
    const float copied[9] = {10, 20, 30, 1, 2, 3, -1, -2, -3};
    // Position, first triple and second triple, by offset in the object.
    const std::uint32_t at[9] = {0x08, 0x0C, 0x10, 0x50, 0x54, 0x58, 0x1C, 0x20, 0x24};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(f32_at(start_obj + at[i]), copied[i]) << i;
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(f32_at(start_obj + ob::orientation + 4 * i), 0.5f);
    EXPECT_EQ(u32_at(start_obj + ob::flags2), 0xC7800074u);
    // 0x400 cleared; 0x2100, collision and root motion set; 0x8 and 0x80 kept.
    EXPECT_EQ(flags(), 0x8u | 0x80u | 0x2100u | 0x10000u | 0x20000u);
    // Identity matrix: indices 0, 5, 10 and 15 are the diagonal.
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(f32_at(start_obj + ob::matrix + 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(u32_at(start_obj + ob::part_poses), 0u);
    // Both tracks cleared and animation 0 requested.
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(start_obj + ob::anim_index)), -1);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(start_obj + ob::previous_track + 4)), -1);
    EXPECT_EQ(u16_at(start_obj + ob::anim_playing), 0u);
    EXPECT_EQ(u8_at(start_obj + ob::entry_started_123), 1u);
    // Kind 1 picks entry 1 of the descriptor table.
    EXPECT_EQ(brain_args, (std::vector<std::uint32_t>{start_obj, start_obj + ob::brain, 0x8010B010}));
    EXPECT_EQ(u32_at(start_obj + ob::linked_object), 0u);
    // The fourth argument is 0 because brain init left no entry record.
    EXPECT_EQ(bind_args, (std::vector<std::uint32_t>{start_obj, 0x80430000, 0x00D00000, 0}));
    EXPECT_TRUE(marker_args.empty());
    // Flag 0x8: the start routine and two copies of the template.
    EXPECT_EQ(u32_at(start_obj + ob::routine), 0x0023807Cu);
    for (std::uint32_t i = 0; i < 24; i += 4) {
        EXPECT_EQ(u32_at(start_obj + ob::init_blocks + i), 0xA0 + i);
        EXPECT_EQ(u32_at(start_obj + ob::init_blocks + 24 + i), 0xA0 + i);
    }
}

TEST_F(ObjectStartTest, RootMotionByKindAndFlags) {
    struct Case {
        std::uint32_t kind;
        std::uint32_t kind_flags;
        std::uint32_t flags;
        bool root_motion;
    };
    // Root motion here means flag_created set after the start. Kind 0 never has it, even when it
    // is passed in. Kind 1 has it unless flag 0x1 is given, kind 9 only with kind flag 1, and kind
    // 2 with kind flag 2.
    const Case cases[] = {
        {0, 0, 0, false}, {0, 0, ob::flag_created, false},
        {1, 0, 0, true},  {1, 0, 0x1, false},
        {9, 2, 0, false}, {9, 1, 0, true},
        {2, 2, 0, true},
    };
    for (const Case& k : cases) {
        // The trace packs the case as kind*100 + kind flags*10 + flags, so kind 9 with kind flag 1
        // shows 910.
        SCOPED_TRACE(k.kind * 100 + k.kind_flags * 10 + k.flags);
        kind(k.kind, k.kind_flags);
        start(3, 5, k.flags);
        EXPECT_EQ((flags() & ob::flag_created) != 0, k.root_motion);
        // Every kind gets the rides-platforms flag.
        EXPECT_NE(flags() & ob::flag_rides_platforms, 0u);
    }
}

TEST_F(ObjectStartTest, TheKindsDescriptorAndThePlayersTwoHalves) {
    kind(16);
    start(3, 5);
    EXPECT_EQ(brain_args[2], 0u);
    kind(15);
    start(3, 5);
    EXPECT_EQ(brain_args[2], 0x8010B0F0u);

    // Kind 11 uses entry 11 unless the object sits at one of two places in the large records. The
    // next two words give those records' base and count.
    kind(11);
    put_u32(0x80164774, start_large_records);
    put_u32(0x8016478C, 2);
    start(3, 5);  // not one of the large records
    EXPECT_EQ(brain_args[2], 0x8010B0B0u);
    // With count 2, the object 5624 bytes into the records gets no descriptor. The one 872 bytes
    // further gets 0x8010AEF4.
    const std::uint32_t second = start_large_records + 5624;
    for (const auto& [obj, descriptor] : {std::pair{second, 0u}, std::pair{second + 872, 0x8010AEF4u}}) {
        call(game::obj_start, {obj, 3, 5, 0, start_type, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(brain_args[2], descriptor);
    }
    put_u32(0x8016478C, 1);  // the second record is past the count
    call(game::obj_start, {second + 872, 3, 5, 0, start_type, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Past the count, the kind's own table entry applies again.
    EXPECT_EQ(brain_args[2], 0x8010B0B0u);
}

TEST_F(ObjectStartTest, AnObjectWithAnEntryRecordResumesItsLastAnimation) {
    entry_record = 0x80600000;
    last_anim = 5;
    start(3, 5);
    // A resumed animation is passed negated: last animation 5 arrives as -5.
    EXPECT_EQ(bind_args[3], static_cast<std::uint32_t>(-5));
    entry_record = 0;
    start(3, 5);
    EXPECT_EQ(bind_args[3], 0u);
}

TEST_F(ObjectStartTest, TheMarkerIsPlacedForASlotAndKind13SetsItsBrainBit) {
    start(3, 5, 0, 4);
    // Slot 4 starts the marker at byte 0x214 with the object's position.
    EXPECT_EQ(marker_args, (std::vector<std::uint32_t>{start_obj + 0x214, 4, start_obj + ob::position}));
    EXPECT_EQ(u8_at(start_obj + 0x214), 1u);
    kind(1, 0, 0x400000);
    start(3, 5, 0, 4);
    // Type flag 0x400000 turns the marker byte to 2 after the marker start wrote 1.
    EXPECT_EQ(u8_at(start_obj + 0x214), 2u);

    kind(13, 4);
    start(3, 5);
    // Kind 13 sets brain bit 0x800000 only with kind flag 4.
    EXPECT_EQ(u32_at(start_obj + ob::brain_flags) & 0x800000u, 0x800000u);
    // Cleared so the next check sees only what the second start writes.
    put_u32(start_obj + ob::brain_flags, 0);
    kind(13, 2);
    start(3, 5);
    EXPECT_EQ(u32_at(start_obj + ob::brain_flags) & 0x800000u, 0u);
}

TEST_F(ObjectStartTest, TheSerialCounterWrapsFrom3FFFFETo380000) {
    put_u32(start_serial, 0x3FFFFD);
    start(3, 5);
    // The counter is advanced before it is stored: 0x3FFFFD becomes 0x3FFFFE.
    EXPECT_EQ(u32_at(start_obj + ob::word_364), 0x3FFFFEu << 10);
    start(3, 5);
    // 0x3FFFFE plus one wraps to 0x380000, so 0x3FFFFF is never stored.
    EXPECT_EQ(u32_at(start_obj + ob::word_364), 0x380000u << 10);
    start(3, 5);
    EXPECT_EQ(u32_at(start_obj + ob::word_364), 0x380001u << 10);
}

TEST_F(ObjectStartTest, TheRecordHeadResetAndTheAnimationRequest) {
    // The first 0x50 bytes are filled with 0x77 so bytes the reset leaves alone still read 0x77.
    for (std::uint32_t i = 0; i < 0x50; i += 4) put_u32(start_obj + i, 0x77777777);
    put_f32(0x800F8DFC, 0.25f);
    call(game::rec_init_slots, {start_obj});
    // rec_init_slots returns -1 and sets byte 3 to 0xFF and byte 1 to 0, leaving byte 0. It zeroes
    // 0x1C through 0x38, puts -1 at 0x3C and copies the float at 0x800F8DFC to 0x48.
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
    EXPECT_EQ(u8_at(start_obj + 3), 0xFFu);
    EXPECT_EQ(u8_at(start_obj + 1), 0u);
    EXPECT_EQ(u8_at(start_obj), 0x77u);
    for (std::uint32_t i = 0x1C; i < 0x3C; i += 4) EXPECT_EQ(u32_at(start_obj + i), 0u) << i;
    EXPECT_EQ(u32_at(start_obj + 0x3C), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(start_obj + 0x44), 0u);
    EXPECT_EQ(f32_at(start_obj + 0x48), 0.25f);
    EXPECT_EQ(u32_at(start_obj + 0x4C), 0u);

    put_u16(start_obj + ob::anim_index, 4);
    put_u8(start_obj + ob::anim_ended, 1);
    put_u8(start_obj + ob::entry_started_123, 0);
    // Asking for the index already in anim_index still sets anim_playing and clears anim_ended.
    // Only a different index sets entry_started_123.
    call(game::obj_set_anim, {start_obj, 4});
    EXPECT_EQ(u16_at(start_obj + ob::anim_playing), 4u);
    EXPECT_EQ(u8_at(start_obj + ob::anim_ended), 0u);
    EXPECT_EQ(u8_at(start_obj + ob::entry_started_123), 0u);  // the index playing: no change
    call(game::obj_set_anim, {start_obj, 6});
    EXPECT_EQ(u8_at(start_obj + ob::entry_started_123), 1u);
}

class PlacedStartTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t placed = 0x80440000;
    static constexpr std::uint32_t directory = 0x80450000;
    static constexpr std::uint32_t loaded_table = 0x80460000;
    static constexpr std::uint32_t loaded_handle = 0x80461000;

    void SetUp() override {
        GameTest::SetUp();
        // 0.5 scales the placement's signed 16-bit heading, so -6 becomes -3.0. 100 is added to y
        // for kind 1, so 2 becomes 102.
        put_f32(0x800F8E5C, 0.5f);
        put_f32(0x800F8E60, 100.0f);
        // Placement layout: a word passed as the fourth argument, two float triples, then index,
        // id, floor record (0xFFFF for none), type key, heading, flag byte and slot byte.
        put_u32(placed + 0x00, 0xCAFE);
        put_f32(placed + 0x04, 1.0f);
        put_f32(placed + 0x08, 2.0f);
        put_f32(placed + 0x0C, 3.0f);
        put_f32(placed + 0x10, 4.0f);
        put_f32(placed + 0x14, 5.0f);
        put_f32(placed + 0x18, 6.0f);
        put_u16(placed + 0x1C, 0xFFFF);
        put_u16(placed + 0x1E, 300);
        put_u16(placed + 0x20, 0xFFFF);
        put_u16(placed + 0x22, 9);
        put_u16(placed + 0x24, static_cast<std::uint16_t>(-6));
        put_u8(placed + 0x26, 0x81);
        put_u8(placed + 0x27, 0xFF);
        put_u32(start_type, 1);
        // Level directory: 15 entries, entry 14 at +0x700 from the directory's cartridge address.
        put_u32(0x8013DCD4, directory);
        put_u32(0x8013DC90, 0x00E00000);
        put_u32(directory, 15);
        put_u32(directory + 4 + 4 * 14, 0x700);
        // The loaded item table: three entries.
        put_u32(loaded_table, 3);
        // Entry k starts at 0x10*k*k: 0x0, 0x10, 0x40 and 0x90. The fourth word marks where entry
        // 2 ends.
        for (std::uint32_t k = 0; k < 4; ++k) put_u32(loaded_table + 4 + 4 * k, 0x10 * k * k);
        put_u32(loaded_handle, loaded_table);

        // The type is looked up by the placement's type key 9.
        fake(game::scene_helper_d, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 9u);
            vexo::return_s32(c, static_cast<std::int32_t>(start_type));
        });
        // Floor record k resolves to start_floor + k.
        fake(game::scene_rec32_get, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(start_floor + vexo::arg_u32(c, 1)));
        });
        // obj_start is faked to collect its four register arguments and fourteen stack arguments
        // in order.
        fake(game::obj_start, [this](std::uint8_t* r, MipsContext* c) {
            started.clear();
            for (unsigned i = 0; i < 4; ++i) started.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < 14; ++i) started.push_back(vexo::stack_arg_u32(r, c, i));
        });
        // The load must read directory entry 14, at 0x00E00000 + 0x700.
        fake(game::res_load_counted, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 0x00E00700u);
            EXPECT_EQ(vexo::arg_u32(c, 2), 0x800F8E50u);
            vexo::store_u32(r, vexo::arg_u32(c, 0), loaded_table);
            vexo::return_s32(c, static_cast<std::int32_t>(loaded_handle));
        });
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
    }
    void spawn(std::uint32_t entry) { call(game::obj_spawn_placed, {start_obj, placed, 0, entry}); }

    std::vector<std::uint32_t> started, freed;
};

TEST_F(PlacedStartTest, APlacementRecordBecomesAStartDescription) {
    spawn(2);
    // Expected arguments, in order: index 0xFFFF zero-extended, id 300, word 0xCAFE, slot 0xFF
    // sign-extended to -1, floor 0xFFFF giving no floor, heading -6*0.5, y raised by 100, flag
    // byte 0x81 and the three floats from +0x10.
    const std::vector<std::uint32_t> want{start_obj,
                                          0xFFFF,
                                          300,
                                          0xCAFE,
                                          start_type,
                                          0xFFFFFFFFu,
                                          0,
                                          std::bit_cast<std::uint32_t>(-3.0f),
                                          std::bit_cast<std::uint32_t>(1.0f),
                                          std::bit_cast<std::uint32_t>(102.0f),
                                          std::bit_cast<std::uint32_t>(3.0f),
                                          0x81,
                                          std::bit_cast<std::uint32_t>(4.0f),
                                          std::bit_cast<std::uint32_t>(5.0f),
                                          std::bit_cast<std::uint32_t>(6.0f),
                                          0,
                                          0,
                                          0};
    EXPECT_EQ(started, want);
    // Entry 2 runs from 0x40 to 0x90. Its cartridge address is the directory item's plus 0x40, and
    // its size is 0x50.
    EXPECT_EQ(u32_at(start_obj + 0xF0), 0x00E00700u + 0x40);
    EXPECT_EQ(u32_at(start_obj + 0xF4), 0x90u - 0x40);
    // The loaded table is released once its entry has been read.
    EXPECT_EQ(freed, std::vector<std::uint32_t>{loaded_handle});

    put_u32(start_type, 2);  // no lift for other kinds
    put_u16(placed + 0x20, 7);
    put_u8(placed + 0x27, 3);
    spawn(0);
    // Slot byte 3 and floor record 7 now come through from the record.
    EXPECT_EQ(started[5], 3u);
    EXPECT_EQ(started[6], start_floor + 7);
    EXPECT_EQ(started[9], std::bit_cast<std::uint32_t>(2.0f));
}

TEST_F(PlacedStartTest, TheItemTableEntryMustLieInTheLoadedTable) {
    put_u32(start_obj + 0xF0, 0x5A5A5A5A);
    // Entry 3 is past the count, so 0xF0 keeps its old value, yet the table is still freed.
    spawn(3);  // past the three entries
    EXPECT_EQ(u32_at(start_obj + 0xF0), 0x5A5A5A5Au);
    EXPECT_EQ(freed, std::vector<std::uint32_t>{loaded_handle});
    put_u32(directory, 14);  // a directory without entry 14
    freed.clear();
    // With only 14 directory entries, entry 14 is absent, so nothing is loaded and nothing is
    // freed.
    spawn(0);
    EXPECT_EQ(u32_at(start_obj + 0xF0), 0x5A5A5A5Au);
    EXPECT_TRUE(freed.empty());
}

}  // namespace
}  // namespace routines_test
