// Model blocks prepared on load: compiled mesh streams with their materials, and
// trimmed blocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "texture_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The slot word holds a header address, and a header's first word points at the block data: SetUp
// chains slot, loaded_header and source for the stored model, and new_header to compiled so the
// allocated block is written at compiled.
constexpr std::uint32_t slot = 0x80400000;
constexpr std::uint32_t loaded_header = 0x80400010;
constexpr std::uint32_t new_header = 0x80400020;
constexpr std::uint32_t source = 0x80410000;
constexpr std::uint32_t compiled = 0x80600000;

const Bytes example_stream = {0x40, 0x03, 0x20, 0x04, 0x80, 0x22, 0x65, 0x11, 0x22,
                              0x33, 0x44, 0x80, 0x43, 0x84, 0x43, 0x20, 0x24, 0x00};

class ModelBlocksTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(slot, loaded_header);
        put_u32(loaded_header, source);
        put_u32(new_header, compiled);
        // Returns 1 or 0 from fetch_ok; the failure test clears it to check that nothing is
        // allocated afterwards.
        fake(game::res_fetch, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, fetch_ok ? 1 : 0); });
        // Records the requested size from a1 so tests can check the computed block size; on
        // failure returns 0 instead of new_header.
        fake(game::mem_block_alloc_flags, [this](std::uint8_t*, MipsContext* c) {
            allocated = vexo::arg_u32(c, 1);
            vexo::return_s32(c, static_cast<std::int32_t>(alloc_ok ? new_header : 0));
        });
        // Writes a1 into the word at a0, which is how the slot changes to new_header, or to 0 when
        // allocation fails.
        fake(game::mem_slot_replace, [this](std::uint8_t*, MipsContext* c) { put_u32(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)); });
        // Writes 0x00300000 plus the texture id and 0x200 through the two out pointers, so part 0
        // (texture id 7) expects 0x00300007 and 0x200 in its compiled material.
        fake(game::scene_table54_entry, [this](std::uint8_t*, MipsContext* c) {
            put_u32(vexo::arg_u32(c, 2), 0x00300000 + vexo::arg_u32(c, 1));
            put_u32(vexo::arg_u32(c, 3), 0x200);
        });
    }

    // Stored parts: chunk 0 a file material with texture id = part number + 7, chunk 1 the stream.
    void stored_model(const std::vector<Bytes>& streams) {
        std::vector<std::uint32_t> offsets;
        // Header room: a count word plus one offset per part and a final end offset, n + 2 words
        // rounded up to 8, giving 16 for one or two streams.
        std::uint32_t next = gfx_test::align8(4 * (static_cast<std::uint32_t>(streams.size()) + 2));
        for (std::uint32_t i = 0; i < streams.size(); ++i) {
            offsets.push_back(next);
            const std::uint32_t p = source + next;
            const auto stream_size = static_cast<std::uint32_t>(streams[i].size());
            // Each part is its own counted block: a 16-byte header, the 0x18-byte material at 16,
            // and the stream after it.
            gfx_test::put_counted(rdram, p, {16, 16 + 0x18, 16 + 0x18 + stream_size});
            put_u32(p + 16, 7 + i);
            put_u32(p + 16 + 4, 0x00000440);  // flags: bit 0x40 sets bit 0 of the sort key
            // Compiles to 0x25, the key doubled plus the 0x40 flag's bit.
            put_u16(p + 16 + 8, 0x0012);
            // Found at material +0x10 after compiling, that is part0 + 0x20.
            put_u8(p + 16 + 0x0C, 0xAB);
            put_bytes(p + 16 + 0x18, streams[i]);
            next += gfx_test::align8(16 + 0x18 + stream_size);
        }
        offsets.push_back(next);
        gfx_test::put_counted(rdram, source, offsets);
    }

    struct Command {
        std::uint32_t w0, w1;
        bool operator==(const Command&) const = default;
    };
    std::vector<Command> list_at(std::uint32_t at, std::uint32_t count) {
        std::vector<Command> out;
        for (std::uint32_t i = 0; i < count; ++i) out.push_back({u32_at(at + 8 * i), u32_at(at + 8 * i + 4)});
        return out;
    }

    bool fetch_ok = true;
    bool alloc_ok = true;
    std::uint32_t allocated = 0;
};

TEST_F(ModelBlocksTest, ExampleStreamCompilesToItsSevenCommandsAndTheSecondPartContinuesTheVertices) {
    stored_model({example_stream, example_stream});
    call(game::gfx_model_finish, {0, slot, 0, 0});
    EXPECT_EQ(u32_at(slot), new_header);
    // 0x10 of top header plus two parts of 0x68 each: 0x10 part header, 0x20 material and 7 × 8
    // list bytes.
    EXPECT_EQ(allocated, 0xE0u);
    EXPECT_EQ(list_at(compiled, 2), (std::vector<Command>{{2, 0x10}, {0x78, 0xE0}}));
    const std::uint32_t part0 = compiled + 0x10;
    // Part header: material at 0x10, list at 0x30, end 0x30 + 7 × 8 = 0x68.
    EXPECT_EQ(list_at(part0, 2), (std::vector<Command>{{2, 0x10}, {0x30, 0x68}}));
    EXPECT_EQ(list_at(part0 + 0x30, 7), (std::vector<Command>{{0xDA380003, 0x010000C0},
                                                              {0x01004008, 0x02000008},
                                                              {0x05000204, 0x00000000},
                                                              {0x0214000A, 0x11223344},
                                                              {0x06000406, 0x00020406},
                                                              {0x0100400A, 0x02000048},
                                                              {0xDF000000, 0x00000000}}));
    // The runtime material: flags, doubled sort key with the 0x40 bit, colour, texture reference.
    EXPECT_EQ(u32_at(part0 + 0x10), 0x00000440u);
    EXPECT_EQ(u16_at(part0 + 0x14), 0x0025u);
    EXPECT_EQ(u8_at(part0 + 0x20), 0xABu);
    EXPECT_EQ(u32_at(part0 + 0x18), 0x00300007u);
    EXPECT_EQ(u32_at(part0 + 0x1C), 0x200u);

    const std::uint32_t part1 = compiled + 0x78;
    // Part 1's second and sixth commands address vertices 0x80 past part 0's, so the second part's
    // vertices follow on from the first's.
    EXPECT_EQ(list_at(part1 + 0x38, 1), (std::vector<Command>{{0x01004008, 0x02000088}}));
    EXPECT_EQ(list_at(part1 + 0x58, 1), (std::vector<Command>{{0x0100400A, 0x020000C8}}));
    EXPECT_EQ(u32_at(part1 + 0x18), 0x00300008u);
}

TEST_F(ModelBlocksTest, VertexCountZeroLoadsThirtyTwoAndAByteWithoutACommandEndsTheStream) {
    stored_model({{0x20, 0x20, 0x20, 0x01, 0x1F, 0x80, 0x22, 0x00}});
    call(game::gfx_model_finish, {0, slot, 0, 0});
    // 0x58: the top header, 0x30 of part header and material, and three commands.
    EXPECT_EQ(allocated, 0x10u + 0x30 + 3 * 8);
    EXPECT_EQ(list_at(compiled + 0x10 + 0x30, 3), (std::vector<Command>{{0x01020042, 0x02000008},
                                                                         {0x01001002, 0x02000208},
                                                                         {0xDF000000, 0}}));
}

TEST_F(ModelBlocksTest, FailedFetchLeavesTheSlotAndFailedAllocationEmptiesIt) {
    stored_model({example_stream});
    fetch_ok = false;
    call(game::gfx_model_finish, {0, slot, 0, 0});
    call(game::gfx_block_trim, {0, slot, 0, 1});
    // A failed fetch makes both the finish and the trim return with the slot untouched and the
    // allocator never called.
    EXPECT_EQ(u32_at(slot), loaded_header);
    EXPECT_EQ(allocated, 0u);
    fetch_ok = true;
    alloc_ok = false;
    call(game::gfx_model_finish, {0, slot, 0, 0});
    EXPECT_EQ(u32_at(slot), 0u);
}

TEST_F(ModelBlocksTest, TrimKeepsTheFirstChunksWithOrWithoutAnEndMarker) {
    struct Case {
        std::uint32_t five, marker;
        std::vector<std::uint32_t> header;
        std::uint32_t size;
    };
    // A nonzero third argument keeps five chunks instead of two; a nonzero fourth appends an
    // 8-byte end-marker chunk. First case: a 5-word header rounds to 0x18, the chunks of 0x10 and
    // 0x18 bytes follow, and the marker ends at 0x48.
    const Case cases[] = {
        {0, 1, {3, 0x18, 0x28, 0x40, 0x48}, 0x48},
        {0, 0, {2, 0x10, 0x20, 0x38}, 0x38},
        {1, 0, {5, 0x20, 0x30, 0x48, 0x50, 0x58, 0x60}, 0x60},
    };
    for (const Case& c : cases) {
        put_u32(slot, loaded_header);
        // Six chunks of 0x10, 0x18, 8, 8, 8 and 0x10 bytes, filled with 0 to 0x4F so each copy can
        // be checked by position.
        gfx_test::put_counted(rdram, source, {0x20, 0x30, 0x48, 0x50, 0x58, 0x60, 0x70});
        for (std::uint32_t b = 0; b < 0x50; ++b) put_u8(source + 0x20 + b, static_cast<std::uint8_t>(b));
        call(game::gfx_block_trim, {0, slot, c.five, c.marker});
        EXPECT_EQ(allocated, c.size) << c.five << c.marker;
        for (std::uint32_t w = 0; w < c.header.size(); ++w) EXPECT_EQ(u32_at(compiled + 4 * w), c.header[w]) << w;
        const std::uint32_t data = compiled + c.header[1];
        // In every case the first two chunks, 0x28 bytes, are copied in order to the first data
        // offset.
        for (std::uint32_t b = 0; b < 0x28; ++b) EXPECT_EQ(u8_at(data + b), b) << b;
        if (c.marker) {
            EXPECT_EQ(u32_at(compiled + 0x40), 0xFFFFFFFFu);
            EXPECT_EQ(u32_at(compiled + 0x44), 0u);
        }
    }
}

}  // namespace
