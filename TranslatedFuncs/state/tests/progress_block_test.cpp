// The progress block: its seal on loading an image, a refused first load giving its block
// back, the port patched in, the capture's area chunk list, capture and apply as a round trip,
// and stored images that must change nothing outside their targets however they are built.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "state/game_state_records.hpp"
#include "state/progress_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace progress_block_test {
namespace {

namespace pr = game::progress;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t span = 7;  // the largest of area spans 3, 7, 2, 7, 5
// The block size in bytes. Every seal, copy and comparison below covers exactly this many bytes.
constexpr std::uint32_t size = 2660;
constexpr std::uint32_t heap = 0x80400000;
// The first block's data, because the allocator fake stores handle + 16 in the handle word.
constexpr std::uint32_t block_data = heap + 16;
constexpr std::uint32_t image = 0x80300000;
constexpr std::uint32_t player = 0x80320000;
constexpr std::uint32_t marker = 0x80321000;
// The lookup fake returns area_entry + 4 for the known area, so its lo and hi are the words that
// SetUp writes at +8 and +12: the span 3 to 5.
constexpr std::uint32_t area_entry = 0x80322000;  // lo at +4, hi at +8
constexpr std::uint32_t level = 0x80330000;
// The only area the lookup fake recognises. Images carry it in byte 7, and a successful load
// returns it.
constexpr std::int32_t known_area = 12;

// Reflected CRC-32 continued from 1, bit by bit.
std::uint32_t reference_seal(Bytes bytes) {
    // The seal's own four bytes count as zero, so the seal never covers itself.
    for (int k = 0; k < 4; ++k) bytes[k] = 0;
    std::uint32_t c = ~1u;
    for (std::uint8_t b : bytes) {
        c ^= b;
        // 0u - (c & 1) is all ones only when the low bit is set, so the polynomial is XORed in
        // only then.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

class ProgressBlockTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::s1_table16_max_span, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, span); });
        fake(game::s1_table16_lookup, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0)) == known_area ? area_entry + 4 : 0);
        });
        // This is a bump allocator. A 2660-byte request advances next_block by (2660 + 16 + 15) &
        // ~15 = 2688, which is the request plus a 16-byte header, rounded up to 16.
        fake(game::mem_alloc_block, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t handle = next_block;
            vexo::store_u32(r, handle, handle + 16);
            next_block += (vexo::arg_u32(c, 0) + 16 + 15) & ~15u;
            vexo::return_s32(c, static_cast<std::int32_t>(handle));
        });
        fake(game::mem_block_mark_100, [](std::uint8_t*, MipsContext*) {});
        // Returns 0 until put_player sets player_now.
        fake(game::obj_get_34, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(player_now)); });
        put_u32(area_entry + 8, 3);  // lo
        put_u32(area_entry + 12, 5); // hi
    }

    // A chunk block at `at`: the count, count + 1 offsets, then the chunks.
    std::uint32_t put_chunks(std::uint32_t at, const std::vector<Bytes>& chunks) {
        const auto count = static_cast<std::uint32_t>(chunks.size());
        put_u32(at, count);
        // The data starts after the count word and count + 1 offsets. For two chunks that is 4 +
        // 12 = 16, and the last offset marks the end.
        std::uint32_t offset = 4 + 4 * (count + 1);
        for (std::uint32_t i = 0; i <= count; ++i) {
            put_u32(at + 4 + 4 * i, offset);
            if (i < count) {
                put_bytes(at + offset, chunks[i]);
                offset += static_cast<std::uint32_t>(chunks[i].size());
            }
        }
        return at + offset;
    }
    // The level block: chunk 0 the area block with the given chunks, chunk 1 `level_bytes`.
    std::uint32_t put_level(const std::vector<Bytes>& areas, const Bytes& level_bytes) {
        const std::uint32_t area_block = 0x80340000;
        const std::uint32_t area_end = put_chunks(area_block, areas);
        put_u32(pr::level_block, level);
        // The level block has two chunks, with offsets relative to level: +4 and +8 bound the area
        // block, and +8 and +12 bound level_bytes.
        put_u32(level, 2);
        put_u32(level + 4, area_block - level);
        put_u32(level + 8, area_end - level);
        put_bytes(area_end, level_bytes);
        put_u32(level + 12, area_end - level + static_cast<std::uint32_t>(level_bytes.size()));
        return area_block;
    }
    std::uint32_t area_chunk(std::uint32_t area_block, std::uint32_t i) { return area_block + u32_at(area_block + 4 + 4 * i); }

    Bytes bytes_at(std::uint32_t addr, std::uint32_t n) {
        Bytes b(n);
        for (std::uint32_t k = 0; k < n; ++k) b[k] = u8_at(addr + k);
        return b;
    }
    void put_sealed_image(Bytes bytes) {
        const std::uint32_t s = reference_seal(bytes);
        put_bytes(image, bytes);
        // The seal is computed over the image with its first four bytes zeroed, then written into
        // those four bytes.
        put_u32(image, s);
    }
    std::int32_t load_image(std::int32_t port) {
        call(game::progress_load_image, {image, port});
        return static_cast<std::int32_t>(v0());
    }
    void put_player() {
        player_now = player;
        // Each player word holds 0xA0000000 plus its offset, so a copied word shows where it came
        // from.
        for (std::uint32_t k = 0; k < pr::player_block_bytes; k += 4) put_u32(player + pr::player_block + k, 0xA0000000 + k);
        put_u32(player + pr::player_area, known_area);
        put_u32(player + pr::player_lives, 3);
        put_u32(player + pr::player_marker, marker);
        put_u8(marker + pr::marker_saved_byte, 0x5A);
        put_u32(player + pr::player_counter_a, 0x11223344);
    }

    std::uint32_t next_block = heap;
    std::uint32_t player_now = 0;
};

TEST_F(ProgressBlockTest, ASealedImageLoadsAndAnyChangedByteIsRefused) {
    Bytes bytes(size);
    for (std::uint32_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k * 31 + 7);
    // Bytes 4 to 6 are zero and byte 7 holds the known area, the value that load returns.
    bytes[4] = bytes[5] = bytes[6] = 0;
    bytes[7] = known_area;
    put_sealed_image(bytes);
    EXPECT_EQ(load_image(-1), known_area);
    // The handle word points at the handle, and the handle holds block_data, so the image was
    // loaded into the first block.
    EXPECT_EQ(u32_at(u32_at(pr::handle_word)), block_data);
    // The first byte under the seal, a middle byte and the last byte. Flipping one bit in any of
    // them is refused with -1.
    for (std::uint32_t changed : {4u, 0x66Cu, size - 1}) {
        put_sealed_image(bytes);
        put_u8(image + changed, static_cast<std::uint8_t>(bytes[changed] ^ 1));
        EXPECT_EQ(load_image(-1), -1) << changed;
    }
}

// A refused image leaves the block as it was, so the reseals that follow and the apply keep
// the progress held before it.
TEST_F(ProgressBlockTest, ARefusedImageLeavesTheProgressInTheBlock) {
    put_level({Bytes(4, 1)}, {});
    put_player();
    const auto image_with_progress = [](std::uint8_t fill) {
        Bytes bytes(size, 0);
        bytes[7] = known_area;
        for (std::uint32_t k = 0; k < 4; ++k) bytes[pr::progress_word + k] = bytes[pr::state_progress_copy + k] = fill;
        return bytes;
    };
    put_sealed_image(image_with_progress(0x11));
    ASSERT_EQ(load_image(-1), known_area);
    const Bytes held = bytes_at(block_data, size);
    const Bytes damaged = image_with_progress(0x22);
    // Byte 0 lies in the seal itself, so a changed seal is refused like changed data.
    for (std::uint32_t changed : {0u, 4u, size - 1}) {
        put_sealed_image(damaged);
        put_u8(image + changed, static_cast<std::uint8_t>(u8_at(image + changed) ^ 0x40));
        EXPECT_EQ(load_image(2), -1) << changed;
        EXPECT_EQ(bytes_at(block_data, size), held) << changed;
    }
    // This reseals the block, and the apply that follows must still find the 0x11 progress in it.
    call(game::progress_store_counters);
    put_u32(game::game_state::state_progress_word, 0);
    call(game::progress_apply);
    EXPECT_EQ(u32_at(game::game_state::state_progress_word), 0x11111111u);
}

// The heap does not clear its blocks: a first load that is refused gives its block back, so
// what the heap held there never reads, reseals or saves as progress.
TEST_F(ProgressBlockTest, ARefusedFirstLoadGivesItsBlockBack) {
    // Stands for stale heap contents in the block that the first load is given.
    put_bytes(block_data, Bytes(size, 0x2A));
    std::vector<std::uint32_t> freed;
    fake(game::mem_free_block, [&](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
    Bytes bytes(size, 0);
    bytes[7] = known_area;
    put_sealed_image(bytes);
    // Changing a byte after sealing makes the load with port 2 fail its check.
    put_u8(image + 9, 1);
    EXPECT_EQ(load_image(2), -1);
    EXPECT_EQ(u32_at(pr::handle_word), 0u);
    EXPECT_EQ(freed, std::vector<std::uint32_t>{heap});
    // Once the block is given back, the record lookup answers -1, as it does with no block at all.
    call(game::progress_rec_get);
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);

    put_sealed_image(bytes);
    EXPECT_EQ(load_image(-1), known_area);
    EXPECT_NE(u32_at(pr::handle_word), 0u);
    // The successful load allocates afresh and frees nothing more.
    EXPECT_EQ(freed.size(), 1u);
}

TEST_F(ProgressBlockTest, APortIsStoredAndSealedIn) {
    Bytes bytes(size, 0);
    bytes[7] = known_area;
    put_sealed_image(bytes);
    const std::uint32_t old_seal = u32_at(image);
    EXPECT_EQ(load_image(2), known_area);
    EXPECT_EQ(u8_at(block_data + pr::profile_port), 2);
    const Bytes stored = bytes_at(block_data, size);
    // Writing the port changes the data, so the block is resealed over the port and the seal
    // differs from the image's.
    EXPECT_EQ(u32_at(block_data), reference_seal(stored));
    EXPECT_NE(u32_at(block_data), old_seal);
}

TEST_F(ProgressBlockTest, WithoutABlockThereIsNoArea) {
    call(game::progress_rec_get);
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
}

TEST_F(ProgressBlockTest, TheCaptureListsTheAreaChunksOfTheSpan) {
    const Bytes ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Bytes four{0xA, 0xB, 0xC, 0xD};
    // Seven area chunks, of which only 3 and 5 are non-empty inside the span 3 to 5. Chunk 6 lies
    // outside the span.
    put_level({{}, {}, {}, ten, {}, four, {0xEE}}, Bytes(20, 0x44));
    call(game::progress_chunks_save, {image, 3, 5});
    // Each area in the span gives its index, its length and then its bytes: {3,10,ten…}, the empty
    // area 4 as {4,0}, {5,4,four…}, and then the 0xFF end mark.
    Bytes expected{3, 10};
    expected.insert(expected.end(), ten.begin(), ten.end());
    expected.insert(expected.end(), {4, 0, 5, 4});
    expected.insert(expected.end(), four.begin(), four.end());
    expected.push_back(0xFF);
    EXPECT_EQ(bytes_at(image + pr::area_chunks, static_cast<std::uint32_t>(expected.size())), expected);
}

TEST_F(ProgressBlockTest, TheCaptureStopsItsChunkListInsideTheBlock) {
    // Eight areas of 250 bytes, so each entry takes 2 + 250 = 252 bytes. A fourth entry would
    // reach past byte 2660 of the block.
    std::vector<Bytes> areas(8, Bytes(250, 0x77));
    put_level(areas, {});
    // The byte just past the block, which must keep its 0x99.
    const std::uint32_t beyond = image + size;
    put_u8(beyond, 0x99);
    call(game::progress_chunks_save, {image, 0, 7});
    // Entries of 252 bytes from +0x6D8: three fit with the end mark inside the S bytes.
    const std::uint32_t end_mark = image + pr::area_chunks + 3 * 252;
    EXPECT_EQ(u8_at(end_mark), 0xFF);
    EXPECT_EQ(u8_at(beyond), 0x99);
}

TEST_F(ProgressBlockTest, AppliedCaptureRestoresTheGame) {
    const std::uint32_t areas = put_level({{}, {}, {}, Bytes(10, 0x31), {}, Bytes(4, 0x32)}, Bytes(20, 0x44));
    put_player();
    put_u32(game::game_state::state_progress_word, 0x01020304);
    put_u32(pr::current_area, 0x12345678);
    put_u32(pr::language, 2);
    put_u8(pr::contestant_zero + pr::profile_port_byte, 1);
    put_u32(pr::port_settings_table + 8, 0xCAFEF00D);
    call(game::progress_capture);
    const std::uint32_t data = u32_at(u32_at(pr::handle_word));
    // The capture leaves its block sealed.
    EXPECT_EQ(u32_at(data), reference_seal(bytes_at(data, size)));

    put_u32(game::game_state::state_progress_word, 0);
    put_u32(pr::current_area, 0);
    put_u32(pr::language, 0);
    put_u32(pr::port_settings_table + 8, 0);
    put_u32(player + pr::player_area, 0);
    // Zeroing area chunk 3 shows that apply writes the captured bytes back.
    for (std::uint32_t k = 0; k < 10; ++k) put_u8(area_chunk(areas, 3) + k, 0);
    call(game::progress_apply);
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(game::game_state::state_progress_word), 0x01020304u);
    EXPECT_EQ(u32_at(pr::current_area), 0x78u);  // only the low byte is kept
    EXPECT_EQ(u32_at(pr::language), 2u);
    EXPECT_EQ(u32_at(pr::port_settings_table + 8), 0xCAFEF00Du);
    EXPECT_EQ(u32_at(player + pr::player_area), static_cast<std::uint32_t>(known_area));
    EXPECT_EQ(bytes_at(area_chunk(areas, 3), 10), Bytes(10, 0x31));
}

TEST_F(ProgressBlockTest, APlayerWithoutLivesCapturesNothing) {
    put_level({Bytes(4, 1)}, {});
    put_player();
    put_u32(player + pr::player_lives, 0);
    put_bytes(image, Bytes(size, 0x66));
    call(game::progress_capture_into, {image});
    // With no lives the image keeps every 0x66 byte.
    EXPECT_EQ(bytes_at(image, size), Bytes(size, 0x66));
}

TEST_F(ProgressBlockTest, ABrokenSealChangesNothingInTheGame) {
    put_level({Bytes(4, 1)}, {});
    put_player();
    call(game::progress_capture);
    const std::uint32_t data = u32_at(u32_at(pr::handle_word));
    // One changed byte after the capture breaks the seal. Apply still returns 1, but the state
    // word keeps its 7.
    put_u8(data + pr::progress_word, 0xEE);
    put_u32(game::game_state::state_progress_word, 7);
    call(game::progress_apply);
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(game::game_state::state_progress_word), 7u);
}

TEST_F(ProgressBlockTest, AHostileSealedImageChangesNothingOutsideItsTargets) {
    const std::uint32_t areas = put_level({Bytes(4, 0), Bytes(2, 0)}, {});
    // The four bytes right after chunk 1 are set to 0x55 to catch any write that runs past the
    // chunks.
    const std::uint32_t after_areas = area_chunk(areas, 1) + 2;
    put_bytes(after_areas, Bytes(4, 0x55));
    put_player();
    Bytes bytes(size, 0);
    bytes[7] = known_area;
    // Byte 3 of the saved state progress word, which makes the word read 9 once applied.
    bytes[pr::game_state + (game::game_state::state_progress_word - game::game_state::persistent) + 3] = 9;
    bytes[pr::profile + (pr::profile_port_byte - pr::profile_first)] = 200;  // port 200
    for (int k = 0; k < 8; ++k) bytes[pr::port_settings + k] = 0xBB;
    // Entry 0 fits chunk 0 and is applied, entry 1 claims 3 bytes where chunk 1 has 2, and entry 7
    // names no chunk.
    const Bytes entries{
        0, 4, 1, 2, 3, 4,        // taken
        1, 3, 9, 9, 9,           // longer than chunk 1
        7, 2, 9, 9,              // no chunk 7
    };
    std::copy(entries.begin(), entries.end(), bytes.begin() + pr::area_chunks);
    // No end mark: empty entries lead to a last one running past the block's end.
    bytes[size - 3] = 1;
    bytes[size - 2] = 0xF0;
    put_sealed_image(bytes);
    ASSERT_EQ(load_image(-1), known_area);
    constexpr std::uint32_t port_200 = pr::port_settings_table - 8 * 56;  // the byte 200 read signed
    // A sentinel at the slot a signed port 200 would reach.
    put_u32(port_200, 0x12121212);
    call(game::progress_apply);
    EXPECT_EQ(bytes_at(area_chunk(areas, 0), 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(bytes_at(area_chunk(areas, 1), 2), Bytes(2, 0));
    EXPECT_EQ(bytes_at(after_areas, 4), Bytes(4, 0x55));
    EXPECT_EQ(u32_at(port_200), 0x12121212u);
    // None of the four 8-byte port slots takes the 0xBB bytes.
    for (std::uint32_t p = 0; p < 4; ++p) EXPECT_EQ(u32_at(pr::port_settings_table + 8 * p), 0u) << p;
    EXPECT_EQ(u32_at(game::game_state::state_progress_word), 9u);  // the targets themselves are taken
}

TEST_F(ProgressBlockTest, TheObjectUpdateKeepsTheHeadingInWholeDegreesAndReseals) {
    Bytes bytes(size, 0);
    bytes[7] = known_area;
    put_sealed_image(bytes);
    ASSERT_EQ(load_image(-1), known_area);
    put_player();
    put_f32(pr::heading_scale, 2.0f);
    put_u32(player + pr::player_position + 8, 0x44556677);
    // The heading is multiplied by the scale, brought within one turn keeping its sign, and cut to
    // whole degrees: 362.75 × 2 = 725.5, less 720, gives 5; -185 × 2 = -370, plus 360, gives -10.
    for (auto [heading, degrees] : {std::pair{362.75f, 5}, {-185.0f, -10}, {90.0f, 180}}) {
        put_f32(player + pr::player_heading, heading);
        call(game::progress_update_obj);
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(block_data + pr::heading_degrees)), degrees) << heading;
        // Each update reseals the block.
        EXPECT_EQ(u32_at(block_data), reference_seal(bytes_at(block_data, size)));
    }
    EXPECT_EQ(u32_at(block_data + pr::position + 8), 0x44556677u);
    // The object bytes begin with the player block's first word.
    EXPECT_EQ(u32_at(block_data + pr::object_bytes), 0xA0000000u);
}

}  // namespace
}  // namespace progress_block_test
