// The start-up state: the game-state block's settings, the code bits losing all but the top
// bit, the contestant headers with their numbers and settings entries, and one header on its
// own with an entry index out of range.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace startup_defaults_test {
namespace {

// Checks the start-up defaults routine on the game-state block, the five 264-byte contestant
// records after it, and the settings entries. SetUp fills that whole span with one pattern, so any
// byte the routine leaves alone stays visible. It also fakes the bit-clearing routine to record
// each mask and clear those bits from the two code words at +0x14 and +0x18. entry reads one
// eight-byte settings entry so it can be compared with entry_start.
constexpr std::uint32_t block = 0x801659B0;
constexpr std::uint32_t records = 0x80165B58;
constexpr std::uint32_t record_size = 264;
constexpr std::uint32_t entries = 0x80166080;
// The eight bytes every settings entry a record chooses holds after set-up.
const std::vector<std::uint8_t> entry_start = {0x80, 0x80, 0, 1, 0, 1, 1, 3};

std::uint32_t record(std::uint32_t k) { return records + record_size * k; }

class StartupDefaultsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The fill runs 40 bytes past the entries, so it covers four entries and the fifth slot
        // after them.
        for (std::uint32_t a = block; a < entries + 40; a += 4) put_u32(a, 0xA5A5A5A5);
        // The code bits' routine as its callers know it: the mask's bits leave both words.
        fake(game::state_clear_bits, [this](std::uint8_t* r, MipsContext* c) {
            masks.push_back(vexo::arg_u32(c, 0));
            for (std::uint32_t w : {block + 0x14, block + 0x18})
                vexo::store_u32(r, w, vexo::load_u32(r, w) & ~vexo::arg_u32(c, 0));
        });
    }
    std::vector<std::uint8_t> entry(std::uint32_t e) {
        std::vector<std::uint8_t> out;
        for (std::uint32_t i = 0; i < 8; ++i) out.push_back(u8_at(entries + 8 * e + i));
        return out;
    }

    std::vector<std::uint32_t> masks;
};

TEST_F(StartupDefaultsTest, TheBlockGetsItsStartUpSettings) {
    // The mask 0x7FFFFFFF clears all but the top bit: the seeded 0x80000001 becomes 0x80000000,
    // and +0x14, still holding the fill 0xA5A5A5A5, also becomes 0x80000000.
    put_u32(block + 0x18, 0x80000001);
    call(game::state_defaults_init, {block});
    struct Byte {
        std::uint32_t offset;
        std::uint8_t value;
    };
    for (const Byte& b : {Byte{0x00, 1}, Byte{0x01, 0xC0}, Byte{0x02, 0xFF}, Byte{0x03, 0xFF}, Byte{0x08, 0x80},
                          Byte{0x09, 1}, Byte{0x0A, 0}, Byte{0x0B, 2}, Byte{0x0C, 0}, Byte{0x24, 0}})
        EXPECT_EQ(u8_at(block + b.offset), b.value) << "byte +" << std::hex << b.offset;
    EXPECT_EQ(u32_at(block + 0x04), 0u);
    EXPECT_EQ(u32_at(block + 0x10), 0u) << "the mode word";
    EXPECT_EQ(u32_at(block + 0x1C), 1u);
    EXPECT_EQ(u32_at(block + 0x20), 0u);
    EXPECT_EQ(masks, std::vector<std::uint32_t>{0x7FFFFFFF});
    EXPECT_EQ(u32_at(block + 0x14), 0x80000000u);
    EXPECT_EQ(u32_at(block + 0x18), 0x80000000u);
    EXPECT_EQ(u8_at(block + 0x0D), 0xA5u) << "bytes the start-up leaves alone";
    EXPECT_EQ(u8_at(block + 0x25), 0xA5u);
}

TEST_F(StartupDefaultsTest, ContestantHeadersGetTheirNumbersAndSettingsEntries) {
    call(game::state_defaults_init, {block});
    // Record k gets the number k; +0x05 is 1 only in record 0; the entry index at +0x20 is k - 1,
    // so records 0 and 1 both use entry 0.
    for (std::uint32_t k = 0; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(u8_at(record(k) + 0x04), k);
        EXPECT_EQ(u8_at(record(k) + 0x05), k == 0 ? 1u : 0u);
        EXPECT_EQ(u8_at(record(k) + 0x08), 1u);
        EXPECT_EQ(u8_at(record(k) + 0x09), 0u);
        EXPECT_EQ(u8_at(record(k) + 0x20), k == 0 ? 0u : k - 1);
        EXPECT_EQ(u8_at(record(k) + 0x06), 0xA5u);
    }
    for (std::uint32_t e = 0; e < 4; ++e) EXPECT_EQ(entry(e), entry_start) << "entry " << e;
    EXPECT_EQ(u8_at(entries + 32), 0xA5u) << "only four entries";
}

TEST_F(StartupDefaultsTest, AnEntryIndexOutsideZeroToThreeUsesEntryZero) {
    // Maps record 2 to -1 and record 3 to 4, and every other record to k - 1, so two records ask
    // for an out-of-range entry.
    fake(game::util_index4_from_one, [](std::uint8_t*, MipsContext* c) {
        const std::uint32_t k = vexo::arg_u32(c, 0);
        vexo::return_s32(c, k == 2 ? -1 : k == 3 ? 4 : static_cast<std::int32_t>(k) - 1);
    });
    call(game::state_defaults_init, {block});
    EXPECT_EQ(u8_at(record(2) + 0x20), 0u);
    EXPECT_EQ(u8_at(record(3) + 0x20), 0u);
    EXPECT_EQ(u8_at(record(4) + 0x20), 3u);
    // Records 2 and 3 fall back to entry 0 and record 4 gets entry 3, so nothing writes entry 1.
    EXPECT_EQ(u8_at(entries + 8 * 1), 0xA5u) << "no record chose entry 1";

    struct Case {
        std::int64_t index;
        std::uint32_t entry;
    };
    // Index 4 and index -1 both fall back to entry 0, while 2 is kept; the routine returns the
    // chosen entry's address.
    for (const Case& c : {Case{4, 0}, Case{-1, 0}, Case{2, 2}}) {
        // +0x05 is set to 1 so the test can see that the header set-up clears it.
        put_u8(record(1) + 0x05, 1);
        call(game::rec264_init_header, {record(1), 7, c.index});
        EXPECT_EQ(v0(), entries + 8 * c.entry) << c.index;
        EXPECT_EQ(u8_at(record(1) + 0x20), c.entry);
        EXPECT_EQ(u8_at(record(1) + 0x04), 7u);
        EXPECT_EQ(u8_at(record(1) + 0x05), 0u);
        EXPECT_EQ(entry(c.entry), entry_start);
    }
}

}  // namespace
}  // namespace startup_defaults_test
