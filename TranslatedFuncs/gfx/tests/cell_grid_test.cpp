// The cell grid: region choice by strict box containment, the 17 x 17 window around the
// centre, full, empty and bit-set cells, and reading a cell bit by bit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace cell_grid_cases {

// Guest addresses for the grid, the region block and the query point.
constexpr std::uint32_t grid = 0x80400000;
constexpr std::uint32_t block = 0x80410000;
constexpr std::uint32_t point = 0x80420000;
// The grid's centre cell. load passes it to cellgrid_load.
constexpr std::int32_t cx = 100;
constexpr std::int32_t cz = -50;

// A bit stream, least significant bit first.
struct Bits {
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;
    void put(std::uint32_t value, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i, ++count) {
            if (count % 8 == 0) bytes.push_back(0);
            bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << (count % 8));
        }
    }
    void put_float(float f) { put(std::bit_cast<std::uint32_t>(f), 32); }
    // Writes 289 two-bit codes, one for each cell of the 17 x 17 window.
    void put_cells(std::uint32_t code) {
        for (int i = 0; i < 289; ++i) put(code, 2);
    }
};

class CellGridTest : public testkit::GameTest {
protected:
    // Region block: entry 0 the default grid, entry 1 the box (0, 0, 0)-(10, 10, 10) and its grid.
    void put_block(const Bits& fallback, const Bits& boxed) {
        // The fallback grid starts at 0x20, and the boxed grid starts after it, padded to 4 bytes.
        // For example, 289 cells take 578 bits, which is 73 bytes, so the second entry lands at
        // 0x20 + 76 = 0x6C.
        const std::uint32_t second = 0x20 + static_cast<std::uint32_t>(fallback.bytes.size() + 3) / 4 * 4;
        // The header is an entry count of 2, then the start of each entry and the end of the last
        // one.
        put_u32(block, 2);
        put_u32(block + 4, 0x20);
        put_u32(block + 8, second);
        put_u32(block + 12, second + static_cast<std::uint32_t>(boxed.bytes.size()));
        for (std::uint32_t i = 0; i < fallback.bytes.size(); ++i) put_u8(block + 0x20 + i, fallback.bytes[i]);
        for (std::uint32_t i = 0; i < boxed.bytes.size(); ++i) put_u8(block + second + i, boxed.bytes[i]);
    }
    // Six floats, the box's minimum corner and then its maximum, come before the cell codes.
    static Bits boxed_grid(std::uint32_t code) {
        Bits b;
        for (float v : {0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f}) b.put_float(v);
        b.put_cells(code);
        return b;
    }
    void load(float x, float y, float z) {
        put_f32(point, x);
        put_f32(point + 4, y);
        put_f32(point + 8, z);
        call(game::cellgrid_load, {grid, cx, cz, block, point});
    }
    // Queries take the grid, a cell x and z, and a bit index, and return v0.
    std::uint32_t ask(MipsFunction f, std::int32_t x, std::int32_t z, std::uint32_t b = 0) {
        call(f, {grid, x, z, b});
        return v0();
    }
};

TEST_F(CellGridTest, PointStrictlyInsideABoxChoosesItsRegion) {
    Bits fallback;
    fallback.put_cells(1);  // full
    put_block(fallback, boxed_grid(0));  // empty
    struct Case {
        float x, y, z;
        std::uint32_t kind;
    };
    // Only (5, 5, 5) lies strictly inside the box and gets its empty grid. Points on the faces x =
    // 0 or y = 10, and the point at z = 11, fall back to the full grid.
    for (const Case& c : {Case{5, 5, 5, 0}, Case{0, 5, 5, 1}, Case{5, 10, 5, 1}, Case{5, 5, 11, 1}}) {
        load(c.x, c.y, c.z);
        EXPECT_EQ(ask(game::cellgrid_kind, cx, cz), c.kind) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(CellGridTest, WindowReachesEightCellsFromTheCentre) {
    Bits fallback;
    fallback.put_cells(1);
    put_block(fallback, boxed_grid(1));
    // (-1, -1, -1) is outside the box, so the full fallback grid applies.
    load(-1, -1, -1);
    struct Case {
        std::int32_t x, z;
        std::uint32_t answer;
    };
    // Offsets up to 8 from the centre lie in the window and answer full. An offset of 9 on either
    // axis answers 0 from all three queries.
    for (const Case& c : {Case{cx + 8, cz, 1}, Case{cx - 8, cz + 8, 1}, Case{cx + 9, cz, 0}, Case{cx - 9, cz, 0},
                          Case{cx, cz - 9, 0}, Case{cx, cz + 9, 0}}) {
        EXPECT_EQ(ask(game::cellgrid_kind, c.x, c.z), c.answer) << c.x << " " << c.z;
        EXPECT_EQ(ask(game::cellgrid_test, c.x, c.z, 200), c.answer) << c.x << " " << c.z;
        EXPECT_EQ(ask(game::cellgrid_iter_begin, c.x, c.z), c.answer) << c.x << " " << c.z;
    }
}

TEST_F(CellGridTest, BitSetsAreFoundByTheirPositions) {
    // Cells 0 and 1 hold empty sets, cell 2 the set {1, 0, 1}; the rest are empty cells.
    Bits fallback;
    // Code 2 marks a bit-set cell. After the codes come a 9-bit length for each set cell, then the
    // set bits.
    for (int i = 0; i < 3; ++i) fallback.put(2, 2);
    for (int i = 3; i < 289; ++i) fallback.put(0, 2);
    fallback.put(0, 9);
    fallback.put(0, 9);
    fallback.put(3, 9);
    fallback.put(0b101, 3);
    put_block(fallback, boxed_grid(1));
    load(-1, -1, -1);

    // Each set cell's u16 holds the bit position of its 9-bit length: 578 right after the codes,
    // then 587 and 596, 9 bits apart.
    EXPECT_EQ(u16_at(grid + 0x18), 578u);
    EXPECT_EQ(u16_at(grid + 0x1A), 587u);
    EXPECT_EQ(u16_at(grid + 0x1C), 596u);
    // Cell 2 of row 0 is two cells past the window's left edge, cx - 8, in the first row, cz - 8.
    const std::int32_t x2 = cx - 6;
    const std::int32_t z0 = cz - 8;
    EXPECT_EQ(ask(game::cellgrid_kind, x2, z0), 2u);
    std::vector<std::uint32_t> bits;
    for (std::uint32_t b = 0; b < 3; ++b) bits.push_back(ask(game::cellgrid_test, x2, z0, b));
    EXPECT_EQ(bits, (std::vector<std::uint32_t>{1, 0, 1}));
    EXPECT_EQ(ask(game::cellgrid_test, cx, cz, 0), 0u);  // an empty cell

    // iter_begin returns the set's length, 3. Each iter_next then yields the next bit.
    EXPECT_EQ(ask(game::cellgrid_iter_begin, x2, z0), 3u);
    bits.clear();
    for (int i = 0; i < 3; ++i) {
        call(game::cellgrid_iter_next, {grid});
        bits.push_back(v0());
    }
    EXPECT_EQ(bits, (std::vector<std::uint32_t>{1, 0, 1}));
    // Cell 1 has a length of 0.
    EXPECT_EQ(ask(game::cellgrid_iter_begin, cx - 7, z0), 0u);  // a set of no bits
}

TEST_F(CellGridTest, CellKindsAndBitByBitReadingOfWholeCells) {
    Bits fallback;
    fallback.put_cells(0);
    put_block(fallback, boxed_grid(0));
    load(-1, -1, -1);
    // Cell 8 * 17 + 8 = 144 is the centre, at 2 bytes per cell word.
    const std::uint32_t centre_cell = grid + 0x18 + 2 * (8 * 17 + 8);
    struct Case {
        std::uint16_t value;
        std::uint32_t kind;
        std::uint32_t begin;
        std::uint32_t next;
    };
    // Written cell words 0xFFFD, 0xFFFE and 0xFFFF give kinds 0, 1 and 3. Their iter_begin and
    // iter_next results differ as listed.
    for (const Case& c : {Case{0xFFFD, 0, 0xFFFFFFFF, 0}, Case{0xFFFE, 1, 1, 1}, Case{0xFFFF, 3, 3, 0}}) {
        put_u16(centre_cell, c.value);
        EXPECT_EQ(ask(game::cellgrid_kind, cx, cz), c.kind) << c.value;
        EXPECT_EQ(ask(game::cellgrid_iter_begin, cx, cz), c.begin) << c.value;
        for (int i = 0; i < 2; ++i) {
            call(game::cellgrid_iter_next, {grid});
            EXPECT_EQ(v0(), c.next) << c.value;
        }
    }
    put_u16(centre_cell, 0xFFFE);
    // With the word 0xFFFE, every bit index, even 300, tests as set.
    for (std::uint32_t b : {0u, 7u, 300u}) EXPECT_EQ(ask(game::cellgrid_test, cx, cz, b), 1u);
}

}  // namespace cell_grid_cases
