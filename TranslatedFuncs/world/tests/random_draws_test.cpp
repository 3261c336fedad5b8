// The second random generator's draws, the save sizes and the large record's save
// snapshot.

#include <cstdint>
#include <vector>

#include "band_tables_page.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_records.hpp"
#include "small_table_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

// Fixed addresses of the generator state, the draw scale, the two angle factors and the progress
// handle. The fixtures write the values that the tests depend on.
constexpr std::uint32_t rand_state = 0x801003F0;
constexpr std::uint32_t rand_scale = 0x800F2FE0;
constexpr std::uint32_t angle_to_degrees = 0x800F3004;
constexpr std::uint32_t degrees_to_angle = 0x800F3008;
constexpr std::uint32_t progress_handle = 0x80100404;
constexpr std::uint32_t first_step = 0x00269EC3;  // one step from state 0

class RandomDrawTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // A scale of 1/32768 turns the 15-bit value into a fraction in [0, 1).
        put_f32(rand_scale, 1.0f / 32768.0f);
    }
    // draw passes low in f12 and high in f14 and returns f0.
    float draw(float low, float high) {
        set_f12(low);
        set_f14(high);
        call(game::util_float_helper);
        return f0();
    }
};

TEST_F(RandomDrawTest, BitAndSignTakeBit16OfTheNextState) {
    // From state 0 the next state is 0 * 214013 + 2531011 = 0x00269EC3. Its bit 16 is clear, so
    // rand_bit returns 0 and stores that state.
    call(game::rand_bit);
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(rand_state), first_step);

    put_u32(rand_state, 0);
    // rand_sign maps a clear bit 16 to -1, which reads back as 0xFFFFFFFF.
    call(game::rand_sign);
    EXPECT_EQ(v0(), 0xFFFFFFFFu);

    put_u32(rand_state, first_step);  // the next state is 0x2A5A9F2A... with bit 16 set
    // The step is state * 214013 + 2531011, wrapping modulo 2^32 as unsigned arithmetic does. The
    // assertion confirms that this case really has bit 16 set.
    const std::uint32_t next = first_step * 214013u + 2531011u;
    ASSERT_NE(next & 0x10000u, 0u);
    call(game::rand_sign);
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(rand_state), next);
}

TEST_F(RandomDrawTest, RangeDrawScalesTheFifteenBitValueAndLeavesAnEmptyRangeUnstepped) {
    put_u32(rand_state, 0);
    // (0x00269EC3 >> 16) & 0x7FFF = 0x26 = 38.
    EXPECT_EQ(draw(10.0f, 42.0f), 32.0f * (38.0f / 32768.0f) + 10.0f);

    put_u32(rand_state, 1234);
    // When high is not above low, the draw returns low without stepping. Equal ends give 3,
    // reversed ends give 5, and the state stays at 1234.
    EXPECT_EQ(draw(3.0f, 3.0f), 3.0f);
    EXPECT_EQ(draw(5.0f, -1.0f), 5.0f);
    EXPECT_EQ(u32_at(rand_state), 1234u);
}

TEST_F(RandomDrawTest, RangeDrawClampsToItsEnds) {
    put_f32(rand_scale, 2.0f);  // a scale past 1 pushes the draw beyond high
    put_u32(rand_state, 0);
    // From state 0 the value 38 times scale 2 is 76, far past the range of 1, so the result is
    // clamped to high. A scale of -1 gives -38, which is clamped to low.
    EXPECT_EQ(draw(0.0f, 1.0f), 1.0f);
    put_f32(rand_scale, -1.0f);
    EXPECT_EQ(draw(0.0f, 1.0f), 0.0f);
}

TEST_F(RandomDrawTest, SaveSizesFollowTheLargestLevelSpan) {
    namespace st = game::small_tables;
    // The band tables are mapped into memory so the size routines can read the range.
    world_test::map_band_tables(rdram);
    put_u32(st::band_ranges + st::range_last, 2);  // 0 .. 2: a span of 3
    call(game::save_file_size);
    // A last level of 2 gives a span of 3, for which the file size is 2144 and the allocation size
    // is 20.
    EXPECT_EQ(v0(), 2144u);
    call(game::save_alloc_size);
    EXPECT_EQ(v0(), 20u);
}

TEST_F(RandomDrawTest, FourWordCopyNeedsBothAddresses) {
    constexpr std::uint32_t source = 0x80300000;
    constexpr std::uint32_t destination = 0x80300100;
    for (std::uint32_t i = 0; i < 6; ++i) put_u32(source + 4 * i, 0x100 + i);

    // If either address is zero, the routine returns 0 and writes nothing.
    call(game::rec_copy_words_1_4, {source, 0});
    EXPECT_EQ(v0(), 0u);
    call(game::rec_copy_words_1_4, {0, destination});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(destination), 0u);

    // With both addresses given, source words 1 to 4 land in destination words 0 to 3. The
    // destination therefore holds 0x101 to 0x104, and its fifth word stays 0.
    call(game::rec_copy_words_1_4, {source, destination});
    EXPECT_EQ(v0(), 1u);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(u32_at(destination + 4 * i), 0x101 + i);
    EXPECT_EQ(u32_at(destination + 16), 0u);
}

TEST_F(RandomDrawTest, ProgressBlockIsMarkedInUseWhenPresent) {
    std::vector<std::uint32_t> marked;
    fake(game::mem_block_mark_100,
         [&](std::uint8_t*, MipsContext* c) { marked.push_back(static_cast<std::uint32_t>(c->gpr[vexo::reg::a0])); });
    // With the handle word at zero, the routine returns 0 and marks nothing.
    call(game::progress_data_get);
    EXPECT_EQ(v0(), 0u);
    EXPECT_TRUE(marked.empty());

    // The handle holds 0x80300000, and that block's first word, 0x80310000, is returned. The
    // handle's value is what gets marked in use.
    put_u32(progress_handle, 0x80300000);
    put_u32(0x80300000, 0x80310000);
    call(game::progress_data_get);
    EXPECT_EQ(v0(), 0x80310000u);
    EXPECT_EQ(marked, std::vector<std::uint32_t>{0x80300000});
}

class SnapshotTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t record = 0x80300000;
    static constexpr std::uint32_t save = 0x80310000;

    void SetUp() override {
        GameTest::SetUp();
        put_f32(angle_to_degrees, 1.0f);  // headings given in degrees keep the arithmetic plain
        // degrees_to_angle of 0.5 makes a restored 90 degrees come back as a heading of 45.
        put_f32(degrees_to_angle, 0.5f);
    }
    // stored_degrees stores a snapshot of a record with the given heading and reads back the
    // signed halfword at save + 0x26.
    std::int16_t stored_degrees(float heading) {
        put_f32(record + game::object::heading, heading);
        call(game::obj_state_store, {record, save});
        return static_cast<std::int16_t>(u16_at(save + 0x26));
    }
};

TEST_F(SnapshotTest, StoredFacingAngleKeepsTheSignOfWholeDegrees) {
    struct Case {
        float heading;
        std::int16_t degrees;
    };
    // The heading is truncated toward zero and reduced by 360, keeping its sign. 725.9 becomes
    // 725, then 5, and -370.5 becomes -370, then -10. 360 gives 0, and -0.5 truncates to 0.
    for (const Case c : {Case{725.9f, 5}, Case{-370.5f, -10}, Case{359.0f, 359}, Case{360.0f, 0}, Case{-0.5f, 0}}) {
        EXPECT_EQ(stored_degrees(c.heading), c.degrees) << c.heading;
    }
}

TEST_F(SnapshotTest, StoreCopiesTheBlockAndPositionAndRestoreBringsThemBack) {
    namespace br = game::bigrec;
    // Each word of the snapshot block gets a distinct value, so the copy's start and end can be
    // told apart.
    for (std::uint32_t i = 0; i < br::snapshot_size; i += 4)
        put_u32(record + br::char_type + i, 0xA0000 + i);
    put_f32(record + game::object::position, 1.5f);
    put_f32(record + game::object::position + 4, -2.5f);
    put_f32(record + game::object::position + 8, 8.0f);
    put_u32(save + 0x10, 0xDDDDDDDD);  // the area's leading words are not the routine's
    stored_degrees(90.0f);

    EXPECT_EQ(u32_at(save + 0x10), 0xDDDDDDDDu);
    // The block lands at save + 0x14, the whole degrees at 0x26 and the position from 0x28 to
    // 0x30.
    EXPECT_EQ(u32_at(save + 0x14), 0xA0000u);
    EXPECT_EQ(u32_at(save + 0x14 + br::snapshot_size - 4), 0xA0000u + br::snapshot_size - 4);
    EXPECT_EQ(u16_at(save + 0x26), 90u);
    EXPECT_EQ(f32_at(save + 0x28), 1.5f);
    EXPECT_EQ(f32_at(save + 0x30), 8.0f);

    // The record's first 0x40 bytes and its block are zeroed, and the word just past the block is
    // marked. Restore must therefore write back what it brings and nothing beyond the block.
    for (std::uint32_t i = 0; i < 0x40; i += 4) put_u32(record + i, 0);
    for (std::uint32_t i = 0; i < br::snapshot_size; i += 4) put_u32(record + br::char_type + i, 0);
    put_u32(record + br::char_type + br::snapshot_size, 0x77777777);
    put_u32(record + br::cur_kind, 99);  // inside the block: the saved type comes back
    // The saved copy of cur_kind is set to 14, at its offset within the block.
    put_u32(save + 0x14 + br::cur_kind - br::char_type, 14);

    call(game::obj_state_restore, {record, save});
    // Restore returns the saved type 14 and also writes it to restored_type. The word past the
    // block keeps its mark, and the facing of 90 degrees becomes a heading of 90 * 0.5 = 45.
    EXPECT_EQ(v0(), 14u);
    EXPECT_EQ(u32_at(record + br::restored_type), 14u);
    EXPECT_EQ(u32_at(record + br::char_type + 8), 0xA0008u);
    EXPECT_EQ(u32_at(record + br::char_type + br::snapshot_size), 0x77777777u);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(record + br::facing_degrees)), 90);
    EXPECT_EQ(f32_at(record + game::object::heading), 45.0f);
    EXPECT_EQ(f32_at(record + game::object::position + 4), -2.5f);
}

}  // namespace
