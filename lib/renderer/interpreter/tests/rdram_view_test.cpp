/*
 * Tests RDRAMView, a bounds-checked window that reads and writes console memory held in a host
 * buffer. Each test gets a fresh 4 MiB sandbox filled with 0xAA, wrapped by the view. The testkit
 * writers lay records into the buffer in console order, and the view reads them back: a byte at
 * address A comes from host byte A xor 3, a halfword from A xor 2, and a word from A in host
 * order. Reads outside the view give zero or report false, writes outside are dropped, and
 * straddling copies and hashes keep only the inside bytes.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lumora/interpreter/rdram_view.hpp"
#include "lumora/interpreter/renderer_math.hpp"
#include "testkit/console_records.hpp"

namespace {

using Lumora::RDRAMView;

// A few MiB of heap instead of the runtime's reservation, so that the address sanitizer
// sees any access past the view.
class RDRAMViewTest : public ::testing::Test {
protected:
    // 4 << 20 is 0x400000 bytes, so every address at or above it is outside the view.
    static constexpr std::uint32_t sandboxSize = 4u << 20;
    // The 0xAA fill makes any byte read from inside differ from the zeros that refused reads
    // return.
    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(sandboxSize, 0xAA);
    // Declared after sandbox because members initialise in declaration order, so the vector exists
    // before the view takes its data pointer.
    RDRAMView view{sandbox.data(), sandboxSize};
};

struct RangeCase {
    const char* name;
    std::uint32_t address;
    std::uint64_t length;
    bool inside;
    // How many bytes of the range lie inside the view, clipped at its end.
    std::uint64_t insideLength;
};

TEST_F(RDRAMViewTest, RangesAreCheckedInSixtyFourBits) {
    // The wrapping cases fail under 32-bit arithmetic. For example, 0x10 + 0xFFFFFFF8 is
    // 0x100000008, which truncates to 8 and would look inside. Likewise 0xFFFFFFFC + 8 truncates
    // to 4.
    const RangeCase cases[] = {
        {"inside", 0x100, 64, true, 64},
        {"ending at the end", sandboxSize - 8, 8, true, 8},
        {"straddling the end", sandboxSize - 4, 8, false, 4},
        {"starting at the end", sandboxSize, 4, false, 0},
        {"far outside", 0x7FFFFFF8, 8, false, 0},
        {"end wrapping in 32 bits", 0x10, 0xFFFFFFF8u, false, sandboxSize - 0x10},
        {"highest address", 0xFFFFFFFC, 8, false, 0},
    };
    for (const RangeCase& c : cases) {
        EXPECT_EQ(view.contains(c.address, c.length), c.inside) << c.name;
        EXPECT_EQ(view.insideLength(c.address, c.length), c.insideLength) << c.name;
        // Nonzero seeds, so a refused command read is seen to leave its outputs alone.
        std::uint32_t w0 = 1;
        std::uint32_t w1 = 2;
        // A command is 8 bytes, so readCommand must succeed exactly when those 8 bytes are
        // contained.
        EXPECT_EQ(view.readCommand(c.address, w0, w1), view.contains(c.address, 8)) << c.name;
    }
}

TEST_F(RDRAMViewTest, ScalarsOutsideReadZeroAndWritesThereAreDropped) {
    // Snapshot to prove afterwards that no outside write reached the buffer.
    const std::vector<std::uint8_t> before = sandbox;
    // sandboxSize + 2 xors to sandboxSize for halfwords, and 0xFFFFFFFF wraps when any length is
    // added; both must still be refused.
    for (const std::uint32_t address : {sandboxSize, sandboxSize + 2, 0x7FFFFFF8u, 0xFFFFFFFFu}) {
        EXPECT_EQ(view.readU8(address), 0u) << address;
        EXPECT_EQ(view.readU16(address), 0u) << address;
        EXPECT_EQ(view.readU32(address), 0u) << address;
        EXPECT_EQ(view.readF32(address), 0.0f) << address;
        view.writeU8(address, 1);
        view.writeU16(address, 1);
        view.writeU32(address, 1);
        const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // Stored bytes go outside as well, so the bulk writer is checked alongside the scalar
        // ones.
        view.writeStoredBytes(address, bytes, sizeof(bytes));
    }
    EXPECT_EQ(sandbox, before);

    // The last halfword of the view lives at the host offset of its address xor 2.
    view.writeU16(sandboxSize - 4, 0x1234);
    // The halfword at sandboxSize - 4 sits at host sandboxSize - 2, inside. Its console bytes map
    // through xor 3 to host sandboxSize - 1 (the high byte, 0x12) and sandboxSize - 2 (0x34).
    EXPECT_EQ(view.readU16(sandboxSize - 4), 0x1234u);
    EXPECT_EQ(view.readU8(sandboxSize - 4), 0x12u);
    EXPECT_EQ(view.readU8(sandboxSize - 3), 0x34u);
}

TEST_F(RDRAMViewTest, StraddlingWriteKeepsOnlyTheInsidePart) {
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Stored bytes are copied in host order with no swizzle. Only the 4 bytes before the end are
    // written; the other 4 would fall past the buffer.
    view.writeStoredBytes(sandboxSize - 4, bytes, sizeof(bytes));
    EXPECT_EQ(std::memcmp(sandbox.data() + sandboxSize - 4, bytes, 4), 0);
}

TEST_F(RDRAMViewTest, ReadsMatchTheConsoleOrderWriters) {
    // The vertex record puts three signed coordinates at offsets 0, 2 and 4, a halfword at 6, two
    // signed halfwords at 8 and 10, and four colour bytes at 12 to 15.
    testkit::write_vertex(sandbox.data(), 0x1000, {-2, 300, -32768, 0x1234, 64, -64, {0x10, 0x20, 0x30, 0xFF}});
    EXPECT_EQ(view.readS16(0x1000), -2);
    EXPECT_EQ(view.readS16(0x1002), 300);
    EXPECT_EQ(view.readS16(0x1004), -32768);
    EXPECT_EQ(view.readU16(0x1006), 0x1234u);
    EXPECT_EQ(view.readS16(0x100A), -64);
    EXPECT_EQ(view.readU8(0x100C), 0x10u);
    EXPECT_EQ(view.readU8(0x100F), 0xFFu);
    // The four colour bytes read as one word give them in console order, most significant first.
    EXPECT_EQ(view.readU32(0x100C), 0x102030FFu);

    // Light records hold a colour at bytes 0 to 2, a second colour at 4 to 6 and a signed
    // direction at 8 to 10; byte 9 reinterpreted as int8 gives -127.
    testkit::write_light(sandbox.data(), 0x2000, {{200, 100, 50}, {201, 101, 51}, {127, -127, 0}});
    EXPECT_EQ(view.readU8(0x2001), 100u);
    EXPECT_EQ(view.readU8(0x2006), 51u);
    EXPECT_EQ(static_cast<std::int8_t>(view.readU8(0x2009)), -127);

    // Viewport halfwords: scale x, y and z at offsets 0, 2 and 4, and translate at 8, 10 and 12,
    // so 0x300C is the translate z of 511.
    testkit::write_viewport(sandbox.data(), 0x3000, {{640, 480, 511, 0}, {640, 480, 511, 0}});
    EXPECT_EQ(view.readS16(0x3002), 480);
    EXPECT_EQ(view.readS16(0x300C), 511);

    testkit::write_f32(sandbox.data(), 0x4000, -1.5f);
    EXPECT_EQ(view.readF32(0x4000), -1.5f);

    const std::uint8_t texels[] = {1, 2, 3, 4, 5, 6, 7};
    // The odd start address checks that copyConsoleBytes swizzles each byte on its own rather than
    // assuming word alignment.
    testkit::write_texels(sandbox.data(), 0x5001, texels);
    std::uint8_t copied[7] = {};
    view.copyConsoleBytes(0x5001, copied, sizeof(copied));
    EXPECT_EQ(std::memcmp(copied, texels, sizeof(texels)), 0);
    const std::uint16_t wide[] = {0xF801, 0x07C1};
    testkit::write_texels16(sandbox.data(), 0x6000, wide);
    // The high byte of the texel halfword 0xF801 comes first in console order.
    EXPECT_EQ(view.readU8(0x6000), 0xF8u);
    EXPECT_EQ(view.readU16(0x6002), 0x07C1u);
}

TEST_F(RDRAMViewTest, MatrixReadsEqualTheFixedPointConversion) {
    const float elements[16] = {1.0f, -0.5f, 2.25f, 0.0f, -3.75f, 100.125f, 0.0f, 0.0f,
                                0.0f, 0.0f,  1.0f,  -1.0f, 10.0f, -20.5f, 30.0f, 1.0f};
    testkit::write_fixed_matrix(sandbox.data(), 0x800, elements);
    Lumora::FixedMatrix fixed;
    // -0.5 in 16.16 fixed point is integer -1 plus fraction 0x8000, that is -1 + 0.5.
    ASSERT_TRUE(view.readFixedMatrix(0x800, fixed));
    EXPECT_EQ(fixed.integer[1], -1);
    EXPECT_EQ(fixed.fraction[1], 0x8000u);
    float fromFixed[16];
    Lumora::Math::fixedToFloatMatrix(fixed, fromFixed);
    float read[16];
    ASSERT_TRUE(view.readMatrix(0x800, read));
    // Every element is exact in 16.16, so readMatrix must equal both the fixed-point conversion
    // and the original floats.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(read[i], fromFixed[i]) << i;
        EXPECT_EQ(read[i], elements[i]) << i;
    }

    // The sentinel 7 shows a refused 64-byte read, which would end 32 bytes past the view, writes
    // nothing to its output.
    float untouched[16] = {7.0f};
    EXPECT_FALSE(view.readMatrix(sandboxSize - 32, untouched)) << "a matrix straddling the end";
    EXPECT_EQ(untouched[0], 7.0f);
}

// Near the end of the view, at every address mod 4, from records ending three bytes before
// the end to records ending three bytes past it. A read is served exactly when every host byte
// it touches lies inside: a byte at A xor 3, a halfword at A xor 2, words (commands too) at A
// in host order, a matrix as 32 halfwords. Served reads give those bytes; refused ones give 0
// or report false with their output untouched.
struct UnalignedEdgeCase {
    const char* reader;
    // Bytes the reader touches, and also which reader the loop calls.
    std::uint32_t length;
    // Whether the read is served, for the record ending 3, 2 and 1 byte before the end, exactly
    // at it, and 1, 2 and 3 bytes past it.
    const char* served;
};

TEST_F(RDRAMViewTest, UnalignedReadsAtTheEndTouchOnlyBytesInside) {
    constexpr std::uint32_t end = sandboxSize;
    // Each of the last 128 bytes gets a distinct nonzero value, 0x80 combined with its low index
    // bits, so every served byte is identifiable and never equals the 0 of a refused read.
    for (std::uint32_t i = end - 128; i < end; ++i) sandbox[i] = static_cast<std::uint8_t>(0x80 | i);
    // Assembles little-endian host halfwords and words so that expected values are built from raw
    // host bytes.
    const auto hostU16 = [&](std::uint32_t at) { return static_cast<std::uint16_t>(sandbox[at] | sandbox[at + 1] << 8); };
    const auto hostU32 = [&](std::uint32_t at) { return static_cast<std::uint32_t>(hostU16(at) | hostU16(at + 2) << 16); };

    // Example for U16 at k = 2: the address is end - 3, which xors to host end - 1 and needs host
    // byte end, so it is refused. At k = 4 the address end - 1 xors to end - 3 and stays inside,
    // so it is served.
    const UnalignedEdgeCase cases[] = {
        {"U8", 1, "++++---"},      {"U16", 2, "++-++--"},     {"U32", 4, "++++---"},
        {"command", 8, "++++---"}, {"matrix", 64, "++-+---"},
    };
    for (const UnalignedEdgeCase& c : cases) {
        for (std::uint32_t k = 0; k < 7; ++k) {
            // With k = 3 the record ends exactly at the end; smaller k ends before it and larger k
            // ends after it.
            const std::uint32_t address = end - c.length - 3 + k;
            const bool served = c.served[k] == '+';
            SCOPED_TRACE(std::string(c.reader) + " at end - " + std::to_string(end - address));
            if (c.length == 1) {
                EXPECT_EQ(view.readU8(address), served ? sandbox[address ^ 3] : 0u);
            } else if (c.length == 2) {
                EXPECT_EQ(view.readU16(address), served ? hostU16(address ^ 2) : 0u);
            } else if (c.length == 4) {
                EXPECT_EQ(view.readU32(address), served ? hostU32(address) : 0u);
            } else if (c.length == 8) {
                std::uint32_t w0 = 1;
                std::uint32_t w1 = 2;
                // ASSERT, so a wrong success result stops the case before its outputs are
                // compared.
                ASSERT_EQ(view.readCommand(address, w0, w1), served);
                EXPECT_EQ(w0, served ? hostU32(address) : 1u);
                EXPECT_EQ(w1, served ? hostU32(address + 4) : 2u);
            } else {
                Lumora::FixedMatrix fixed;
                // Sentinel for the refused case, which must leave the matrix untouched.
                fixed.integer[0] = 7;
                ASSERT_EQ(view.readFixedMatrix(address, fixed), served);
                if (!served) {
                    EXPECT_EQ(fixed.integer[0], 7);
                    continue;
                }
                for (std::uint32_t h = 0; h < 16; ++h) {
                    // The first 32 bytes hold the 16 integer halves and the next 32 hold the 16
                    // fraction halves, each halfword swizzled with xor 2.
                    EXPECT_EQ(static_cast<std::uint16_t>(fixed.integer[h]), hostU16((address + 2 * h) ^ 2)) << h;
                    EXPECT_EQ(fixed.fraction[h], hostU16((address + 32 + 2 * h) ^ 2)) << h;
                }
            }
        }
    }
}

TEST_F(RDRAMViewTest, BulkReadsGiveZeroOutsideTheView) {
    testkit::write_texels(sandbox.data(), sandboxSize - 8, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<std::uint8_t> console(16, 0xEE);
    // The 8 bytes past the end are zero-filled, overwriting the 0xEE seed instead of leaving it.
    view.copyConsoleBytes(sandboxSize - 8, console.data(), console.size());
    EXPECT_EQ(console, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));

    std::vector<std::uint8_t> stored(16, 0xEE);
    view.copyStoredBytes(sandboxSize - 8, stored.data(), stored.size());
    // Stored order is host order. write_texels swizzled the console bytes with xor 3, so each word
    // of 1 to 8 appears reversed.
    EXPECT_EQ(stored, (std::vector<std::uint8_t>{4, 3, 2, 1, 8, 7, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0}));

    std::vector<std::uint8_t> far(8, 0xEE);
    // A range wholly outside reads as all zeros.
    view.copyStoredBytes(0x7FFFFFF8, far.data(), far.size());
    EXPECT_EQ(far, std::vector<std::uint8_t>(8, 0));

    // An empty byte array has no storage: copying nothing into it touches nothing.
    std::vector<std::uint8_t> none;
    // The data pointer of an empty vector may be null, and a zero length must not dereference it.
    view.copyConsoleBytes(0x7FFFFFF8, none.data(), 0);
    view.copyStoredBytes(0x7FFFFFF8, none.data(), 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(RDRAMViewTest, HashesOfRangesPastTheViewDependOnlyOnTheInsideBytes) {
    // Flipping one inside bit must change the hash of a range that lies wholly inside.
    const std::uint64_t inside = view.hashStoredBytes(0x100, 64);
    sandbox[0x100] ^= 1;
    EXPECT_NE(view.hashStoredBytes(0x100, 64), inside);

    // Only the last 16 bytes of this huge range are inside, so the hash is deterministic over
    // those bytes plus the length.
    const std::uint64_t straddling = view.hashStoredBytes(sandboxSize - 16, 0x7FFFFFFF);
    EXPECT_EQ(view.hashStoredBytes(sandboxSize - 16, 0x7FFFFFFF), straddling);
    // The same inside bytes with a length one shorter must hash differently, so the length itself
    // enters the hash.
    EXPECT_NE(view.hashStoredBytes(sandboxSize - 16, 0x7FFFFFFE), straddling) << "the length counts";
    sandbox[sandboxSize - 1] ^= 1;
    // The last inside byte still counts for a range that runs far past the end.
    EXPECT_NE(view.hashStoredBytes(sandboxSize - 16, 0x7FFFFFFF), straddling);
    // Both ranges have no inside bytes and the same length, so nothing distinguishes them.
    EXPECT_EQ(view.hashStoredBytes(0x7FFFFFF8, 16), view.hashStoredBytes(0x7FFFFF00, 16))
        << "two ranges wholly outside read alike";
}

}  // namespace
