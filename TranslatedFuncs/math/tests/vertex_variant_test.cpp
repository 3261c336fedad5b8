// Variant blocks: a model's vertices combined with a colour record, animated from the wave
// table or alternating between two coloured copies, and the refusal of a block that
// cannot be made.

#include <gtest/gtest.h>

#include "math_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

using namespace math_test;

constexpr std::uint32_t model_handle = 0x80320000;
constexpr std::uint32_t model = 0x80320100;
constexpr std::uint32_t colour_handle = 0x80320010;
constexpr std::uint32_t colours = 0x80320800;
constexpr std::uint32_t heap = 0x80330000;
constexpr std::uint32_t wave_table = 0x80104AC8;
constexpr std::uint32_t frame_counter = 0x80104E68;
constexpr std::uint32_t vertex_count = 4;
// An 8-byte header with the count at +4, then 16 bytes per vertex: 72 bytes for four.
constexpr std::uint32_t vertex_bytes = 8 + 16 * vertex_count;

// Amplitude sums of 64, 65, 256 and 512.
constexpr std::array<std::array<std::uint8_t, 3>, vertex_count> amplitudes = {
    {{64, 0, 0}, {65, 0, 0}, {255, 1, 0}, {255, 255, 2}}};

class VertexVariantTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        // The model block: a table of one chunk, the vertex chunk.
        put_u32(model_handle, model);
        // A one-chunk table: count 1, then offsets 8 and 8 + vertex_bytes.
        put_u32(model, 1);
        put_u32(model + 4, 8);
        put_u32(model + 8, 8 + vertex_bytes);
        put_u32(vertex_chunk() + 4, vertex_count);
        for (std::uint32_t k = 0; k < vertex_count; ++k) {
            const std::uint32_t v = vertex(vertex_chunk(), k);
            // Positions are 4, 8 and 12 times (k + 1). The flag halfword at +6 has every bit set,
            // so the cases see which bits a variant replaces.
            put_u16(v, static_cast<std::uint16_t>(4 * (k + 1)));  // x/4 + y/4 + z/4 = 6(k + 1)
            put_u16(v + 2, static_cast<std::uint16_t>(8 * (k + 1)));
            put_u16(v + 4, static_cast<std::uint16_t>(12 * (k + 1)));
            put_u16(v + 6, 0xFF80 | 0x7F);
            put_u32(v + 12, 0x010203FF);
        }
        // Record layout: a kind word, then three colour bytes per vertex (100 + 10k + c), then
        // three amplitude bytes per vertex.
        put_u32(colour_handle, colours);
        for (std::uint32_t k = 0; k < vertex_count; ++k) {
            for (std::uint32_t c = 0; c < 3; ++c) {
                put_u8(colours + 4 + 3 * k + c, static_cast<std::uint8_t>(100 + 10 * k + c));
                put_u8(colours + 4 + 3 * vertex_count + 3 * k + c, amplitudes[k][c]);
            }
        }
        // Records each requested size and checks the third argument. It returns 0 while refuse_ is
        // set; otherwise it returns heap, whose first word points 16 bytes on, where the block
        // starts.
        fake(game::mem_alloc_block, [this](std::uint8_t*, MipsContext* c) {
            sizes_.push_back(vexo::arg_u32(c, 0));
            EXPECT_EQ(vexo::arg_u32(c, 2), 0x800FA5E0u);
            if (refuse_) return vexo::return_s32(c, 0);
            put_u32(heap, heap + 16);
            vexo::return_s32(c, static_cast<std::int32_t>(heap));
        });
    }
    static constexpr std::uint32_t vertex_chunk() { return model + 8; }
    static constexpr std::uint32_t vertex(std::uint32_t chunk, std::uint32_t k) { return chunk + 8 + 16 * k; }
    std::uint32_t make(std::uint32_t kind) {
        // The kind is the record's first word, so each make reuses the same colours.
        put_u32(colours, kind);
        call(game::block_make_variant, {model_handle, colour_handle});
        return v0();
    }
    std::uint32_t select(std::uint32_t animate) {
        call(game::block_select_variant, {heap, animate});
        return v0();
    }
    std::array<std::uint8_t, 3> colour_of(std::uint32_t v) { return {u8_at(v + 12), u8_at(v + 13), u8_at(v + 14)}; }

    std::vector<std::uint32_t> sizes_;
    bool refuse_ = false;
};

TEST_F(VertexVariantTest, AnimatedBlocksGroupAndShiftVerticesByTheirAmplitudes) {
    struct Case {
        std::uint32_t kind;
        std::array<std::uint16_t, 4> flags;
    };
    // Group and shift bits replaced (the other bits kept); 64 clears both. Kind 1 groups
    // by position: (6(k + 1) mod 7) + 1.
    const Case cases[] = {
        {1, {0xFF83, 0xFF80 | (6 << 4) | (1 << 2) | 3, 0xFF80 | (5 << 4) | (2 << 2) | 3, 0xFF80 | (4 << 4) | 3}},
        {2, {0xFF83, 0xFF80 | (1 << 4) | (1 << 2) | 3, 0xFF80 | (1 << 4) | (2 << 2) | 3, 0xFF80 | (1 << 4) | 3}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(make(c.kind), heap);
        const std::uint32_t b = heap + 16;
        // 6 · 4 + 16 + 72 = 112 bytes.
        EXPECT_EQ(sizes_.back(), 6 * vertex_count + 16 + vertex_bytes);
        // Two chunks: the vertex copy at 16, three bytes per vertex at 88, ending at 100.
        EXPECT_EQ(u32_at(b), 2u);
        EXPECT_EQ(u32_at(b + 4), 16u);
        EXPECT_EQ(u32_at(b + 8), vertex_bytes + 16);
        EXPECT_EQ(u32_at(b + 12), vertex_bytes + 16 + 3 * vertex_count);
        for (std::uint32_t k = 0; k < vertex_count; ++k) {
            const std::uint32_t v = vertex(b + 16, k);
            EXPECT_EQ(u16_at(v + 6), c.flags[k]) << c.kind << "/" << k;
            EXPECT_EQ(colour_of(v), (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(100 + 10 * k),
                                                                  static_cast<std::uint8_t>(101 + 10 * k),
                                                                  static_cast<std::uint8_t>(102 + 10 * k)}));
            // The colour bytes come from the record, with alpha forced to 0xFF.
            EXPECT_EQ(u8_at(v + 15), 0xFFu);
        }
    }
}

TEST_F(VertexVariantTest, SelectingAnAnimatedBlockRecoloursGroupedVerticesOnRequest) {
    ASSERT_EQ(make(2), heap);
    // The vertex chunk of the block, after its 16-byte table.
    const std::uint32_t copy = heap + 16 + 16;
    for (std::uint32_t i = 0; i < 64; ++i) put_u8(wave_table + i, 0);
    put_u8(wave_table + 4 + 3, 0x80);  // group 1 at frame 3: −128
    put_u32(frame_counter, 3);
    // With animate 0 the copy comes back uncoloured by the wave.
    EXPECT_EQ(select(0), copy);
    EXPECT_EQ(colour_of(vertex(copy, 1)), (std::array<std::uint8_t, 3>{110, 111, 112}));
    EXPECT_EQ(select(1), copy);
    EXPECT_EQ(colour_of(vertex(copy, 0)), (std::array<std::uint8_t, 3>{100, 101, 102}));  // not animated
    // −128 >> 1 = −64; (−64 · 65) >> 5 = −130: 110 − 130 clamps to 0.
    EXPECT_EQ(colour_of(vertex(copy, 1)), (std::array<std::uint8_t, 3>{0, 111, 112}));
    // Shift 0 (sum 512): (−128 · 255) >> 5 = −1020, (−128 · 2) >> 5 = −8.
    EXPECT_EQ(colour_of(vertex(copy, 3)), (std::array<std::uint8_t, 3>{0, 0, 124}));
    put_u8(wave_table + 4 + 3, 0x7F);
    select(1);
    // +127: (127 · 255) >> 5 = 1012, so red and green clamp to 255, and blue is 132 + ((127 · 2)
    // >> 5) = 139.
    EXPECT_EQ(colour_of(vertex(copy, 3)), (std::array<std::uint8_t, 3>{255, 255, 139}));
}

TEST_F(VertexVariantTest, TheBlinkVariantFollowsTheWaveTablesLowBitAndWrapsEvery90Frames) {
    ASSERT_EQ(make(3), heap);
    const std::uint32_t b = heap + 16;
    // Two full vertex copies behind a 16-byte header.
    EXPECT_EQ(sizes_.back(), 2 * vertex_bytes + 16);
    EXPECT_EQ(u32_at(b + 12), 0xDEADBEEFu);
    EXPECT_EQ(colour_of(vertex(b + 16, 2)), (std::array<std::uint8_t, 3>{120, 121, 122}));
    // The second copy takes its colours from the amplitude bytes, here vertex 2's.
    EXPECT_EQ(colour_of(vertex(b + 16 + vertex_bytes, 2)), (std::array<std::uint8_t, 3>{255, 1, 0}));
    // Only entries 5 and 6 are odd. Frames 94, 95 and 97 reduce to 4, 5 and 7.
    for (std::uint32_t i = 0; i < 90; ++i) put_u8(wave_table + i, static_cast<std::uint8_t>(i >= 5 && i < 7 ? 3 : 2));
    for (auto [frame, second] : {std::pair{4u, false}, {5u, true}, {6u, true}, {7u, false}, {94u, false}, {95u, true},
                                 {97u, false}}) {
        put_u32(frame_counter, frame);
        EXPECT_EQ(select(1), second ? b + 16 + vertex_bytes : b + 16) << frame;
    }
}

TEST_F(VertexVariantTest, OtherKindsGiveOneColouredCopyAndAFailedAllocationChangesNothing) {
    ASSERT_EQ(make(0), heap);
    // A single vertex copy behind an 8-byte header.
    EXPECT_EQ(sizes_.back(), vertex_bytes + 8);
    EXPECT_EQ(select(1), heap + 16 + 8);
    EXPECT_EQ(colour_of(vertex(heap + 16 + 8, 3)), (std::array<std::uint8_t, 3>{130, 131, 132}));

    refuse_ = true;
    // The marker shows that a refused make writes nothing into the heap, and the model's vertices
    // keep their flags and colour word.
    put_u32(heap + 16, 0x5A5A5A5A);
    for (std::uint32_t kind : {0u, 2u, 3u}) EXPECT_EQ(make(kind), 0u);
    EXPECT_EQ(u32_at(heap + 16), 0x5A5A5A5Au);
    EXPECT_EQ(u16_at(vertex(vertex_chunk(), 1) + 6), 0xFFFFu);
    EXPECT_EQ(u32_at(vertex(vertex_chunk(), 1) + 12), 0x010203FFu);
}

// The vertex count is model data: a count beyond the vertex chunk is refused before any
// copy is coloured past the block's end.
TEST_F(VertexVariantTest, AVertexCountBeyondItsChunkIsRefused) {
    // 1000 vertices of 16 bytes would run far past the 72-byte chunk, so the make returns 0 before
    // asking for memory.
    put_u32(vertex_chunk() + 4, 1000);
    sizes_.clear();
    EXPECT_EQ(make(1), 0u);
    EXPECT_TRUE(sizes_.empty());
}

TEST_F(VertexVariantTest, TheColourRecordCanBeAChunkOfADataBlock) {
    constexpr std::uint32_t data = 0x80321000;
    // Two chunks: chunk 0 empty at 16, chunk 1 from 16 holding a copy of the colour record.
    put_u32(data, 2);
    put_u32(data + 4, 16);
    put_u32(data + 8, 16);
    put_u32(data + 12, 16 + 4 + 6 * vertex_count);
    for (std::uint32_t i = 0; i < 4 + 6 * vertex_count; ++i) put_u8(data + 16 + i, u8_at(colours + i));
    // Chunk 1's record gets kind 3, and the block made from it starts with 3.
    put_u32(data + 16, 3);
    call(game::block_make_variant_b, {model_handle, data, 1, 0});
    EXPECT_EQ(v0(), heap);
    EXPECT_EQ(u32_at(heap + 16), 3u);
    put_u32(colours, 0);
    // With 7 and 1, the block's first word follows colours' own kind 0.
    call(game::block_make_variant_b, {model_handle, colours, 7, 1});
    EXPECT_EQ(u32_at(heap + 16), 0u);
}

}  // namespace
