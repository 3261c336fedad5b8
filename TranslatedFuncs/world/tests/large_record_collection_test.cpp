// Counting collections by item id, and the five bands of the banded id raising the
// class-2 counter up to its limit.

#include "../large_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace lr = game::bigrec;

// Feeds collection ids to bigrec_bump_counter. It checks the two-nibble counter byte of each id,
// the five band bits chosen from the word at band_source, and the class-2 count raised when the
// fifth band completes. The fixture's fake obj_type_info returns four-byte records for types 0 to
// 26: the first byte is the class, with 0xFF meaning none, and the short at +2 is the limit.
constexpr std::uint32_t band_source = 0x8015AAD0;
constexpr std::uint32_t type_infos = 0x80600000;

class CollectionTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        record = large_record(0);
        // Type information records: type 3 and type 9 are of class 2, the later one counts.
        fake(game::obj_type_info, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t type = vexo::arg_u32(c, 0);
            vexo::return_s32(c, type < 27 ? static_cast<std::int32_t>(type_infos + 4 * type) : 0);
        });
        for (std::uint32_t type = 0; type < 27; ++type) put_u8(type_infos + 4 * type, 0xFF);
        put_u8(type_infos + 4 * 3, 2);
        put_u16(type_infos + 4 * 3 + 2, 40);
        put_u8(type_infos + 4 * 9, 2);
        put_u16(type_infos + 4 * 9 + 2, 10);
    }
    void bump(std::uint32_t id) { call(game::bigrec_bump_counter, {record, id}); }
    std::uint32_t record = 0;
};

TEST_F(CollectionTest, EachCollectionAddsOneToBothCounters) {
    // 0xFF plus 0x11 carries out of the byte and leaves 0x10.
    put_u8(record + lr::id_counters + 199, 0xFF);
    bump(1800);
    bump(1800);
    bump(1999);
    // Two bumps of id 1800 add 0x11 each, raising both nibbles to 2.
    EXPECT_EQ(u8_at(record + lr::id_counters), 0x22u);
    EXPECT_EQ(u8_at(record + lr::id_counters + 199), 0x10u);
    EXPECT_EQ(u8_at(record + lr::id_counters + 1), 0u);

    put_u32(0x801659C8, 0x8);  // frozen counters
    bump(1800);
    EXPECT_EQ(u8_at(record + lr::id_counters), 0x22u);
}

TEST_F(CollectionTest, BandsOfTheBandedId) {
    struct Case {
        std::uint32_t source;
        std::uint8_t bits_after;
        std::uint32_t band;
    };
    // 500 sets band 1, 3999 band 3 and 5000 band 5. 6000 hits no band and leaves last_band and the
    // clock as they were.
    for (const Case& k : {Case{500, 0x01, 1}, Case{3999, 0x04, 3}, Case{5000, 0x10, 5}, Case{6000, 0x00, 0}}) {
        SCOPED_TRACE(k.source);
        put_u8(record + lr::band_bits, 0);
        put_u32(record + lr::last_band, 0xAA);
        put_u32(record + lr::band_clock, 77);
        put_u8(record + lr::id_counters + 11, 0);
        put_u32(band_source, k.source);
        bump(1811);
        EXPECT_EQ(u8_at(record + lr::id_counters + 11), 0x11u);  // counted even without a band
        EXPECT_EQ(u8_at(record + lr::band_bits), k.bits_after);
        EXPECT_EQ(u32_at(record + lr::last_band), k.band != 0 ? k.band : 0xAAu);
        // A newly collected band resets the clock to 0.
        EXPECT_EQ(u32_at(record + lr::band_clock), k.band != 0 ? 0u : 77u);
    }
}

TEST_F(CollectionTest, TheFifthBandRaisesTheClassTwoCounterToItsLimit) {
    struct Case {
        std::uint32_t mode;
        std::int16_t count;
        std::int16_t after;
    };
    // Mode 0: the last type of class 2 gives the limit 10; otherwise the scaled base 20.
    put_u32(0x800FE4DC + 24, 20);
    fake(game::mode_scaled_int, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0))); });
    // In mode 0 the limit is 10: 5 rises by 2 to 7, 9 stops at 10, and 12, already above, stays.
    // In mode 1 the base 20 passes through the fake unchanged, so 17 becomes 19 and 19 stops at
    // 20.
    for (const Case& k : {Case{0, 5, 7}, Case{0, 9, 10}, Case{0, 10, 10}, Case{0, 12, 12}, Case{1, 17, 19}, Case{1, 19, 20}}) {
        SCOPED_TRACE(k.count);
        put_u32(0x801659C0, k.mode);
        // Bands 1 to 4 are already held, so 5500 in the fifth band completes the set.
        put_u8(record + lr::band_bits, 0x0F);
        put_u8(record + lr::bands_complete, 0);
        put_u16(record + lr::counts + 4, static_cast<std::uint16_t>(k.count));
        put_u32(band_source, 5500);
        bump(1811);
        EXPECT_EQ(u8_at(record + lr::bands_complete), 1u);
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(record + lr::counts + 4)), k.after);
    }
    // Once complete, no band is collected any more.
    put_u8(record + lr::band_bits, 0);
    bump(1811);
    EXPECT_EQ(u8_at(record + lr::band_bits), 0u);
}

}  // namespace
}  // namespace object_test
