// Camera paths brought in by the cache: a stored path converts to the layout and size of
// the converted block (empty path, items with one and several points, the four tracks
// copied in order), and a stored path whose keys, chunks or arrays do not fit, or whose
// converted block cannot be had, leaves the request without a block.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "camera_path_fixture.hpp"
#include "core/heap_records.hpp"
#include "core/request_records.hpp"
#include "game/functions.hpp"
#include "state/camera_path_records.hpp"
#include "state/spline_table_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace path_blocks_test {
namespace {

namespace cp = game::camera_path;
namespace st = game::spline_table;
using camera_path_fixture::Words;

// Drives the path block converter against faked cache and heap routines and checks the block it
// lays out. Each test writes a stored path at stored_at, points the request's header at it and
// calls path_block_convert. The fakes record the size asked of the block allocator and every value
// put into the request's slot. The slot's single value tells a converted block (converted_header)
// from a refusal (zero). The addresses are fixed so that offsets in the converted block can be
// checked as plain sums from converted_at.
constexpr std::uint32_t request = 0x80200000;
constexpr std::uint32_t stored_header = 0x80200100;
constexpr std::uint32_t converted_header = 0x80200200;
constexpr std::uint32_t stored_at = 0x80210000;
constexpr std::uint32_t converted_at = 0x80300000;
constexpr std::uint32_t scratch_heap = 0x80500000;

using camera_path_fixture::array_block;
using camera_path_fixture::chunk_block;
using camera_path_fixture::f;
using camera_path_fixture::floats;
using camera_path_fixture::stored_item;
using camera_path_fixture::stored_path;
using camera_path_fixture::StoredItem;
using camera_path_fixture::StoredTracks;

class PathBlocksTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The spline table constants are given fixed values so that the entry lengths and
        // coefficients checked below are reproducible.
        put_f32(st::zero_diagonal_stand_in, 1.0f);
        put_f32(st::zero_interval_stand_in, 1.0f);
        put_f32(st::rhs_factor, 6.0f);
        // The fetch fake answers 1 or 0 as fetch_succeeds says. Its second argument must be 1 for
        // every conversion these tests run.
        fake(game::res_fetch, [this](std::uint8_t*, MipsContext* ctx) {
            EXPECT_EQ(vexo::arg_u32(ctx, 0), request);
            EXPECT_EQ(vexo::arg_u32(ctx, 1), 1u) << "a plain stored block is left where it is";
            ctx->gpr[2] = fetch_succeeds ? 1 : 0;
        });
        // Each requested size is recorded. On success the header at converted_header is returned,
        // and SetUp points that header's mem field at converted_at.
        fake(game::mem_block_alloc_flags, [this](std::uint8_t*, MipsContext* ctx) {
            EXPECT_EQ(vexo::arg_u32(ctx, 0), request);
            allocated_bytes.push_back(vexo::arg_u32(ctx, 1));
            ctx->gpr[2] = allocation_succeeds ? static_cast<std::int32_t>(converted_header) : 0;
        });
        // Besides recording the value, the fake writes it to the request address, so the request's
        // first word holds whatever the slot was set to.
        fake(game::mem_slot_replace, [this](std::uint8_t*, MipsContext* ctx) {
            EXPECT_EQ(vexo::arg_u32(ctx, 0), request);
            slot_values.push_back(vexo::arg_u32(ctx, 1));
            put_u32(vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
        });
        // Scratch memory is a bump allocator: each size is rounded up to a multiple of 16, so a
        // 20-byte request advances next_scratch by 32. Nothing is reclaimed, since mem_free does
        // nothing.
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* ctx) {
            ctx->gpr[2] = static_cast<std::int32_t>(next_scratch);
            next_scratch += (vexo::arg_u32(ctx, 0) + 15) & ~15u;
        });
        fake(game::mem_free, [](std::uint8_t*, MipsContext*) {});
        put_u32(converted_header + game::heap::block::mem, converted_at);
    }

    // Places the stored path, `trim` bytes shorter than its words, and converts it.
    void convert(const Words& stored, std::uint32_t trim = 0) {
        for (std::uint32_t i = 0; i < stored.size(); ++i) put_u32(stored_at + 4 * i, stored[i]);
        // The request's header word names the stored block's header, whose mem and size fields say
        // where the stored words lie and how many bytes of them count.
        put_u32(request + game::res_request::header, stored_header);
        put_u32(stored_header + game::heap::block::mem, stored_at);
        put_u32(stored_header + game::heap::block::size, 4 * static_cast<std::uint32_t>(stored.size()) - trim);
        call(game::path_block_convert, {0, request});
    }

    // Exactly one slot write is expected per conversion: converted_header on success, zero on
    // refusal. A second write, or none, makes both of these false.
    bool converted() const { return slot_values == std::vector<std::uint32_t>{converted_header}; }
    bool refused() const { return slot_values == std::vector<std::uint32_t>{0}; }

    // A chunked block is a count word followed by offsets from the block's own start. Chunk i's
    // size is the gap to the next offset, so there is one more offset than chunks.
    std::uint32_t chunk(std::uint32_t block, std::uint32_t i) { return block + u32_at(block + 4 + 4 * i); }
    std::uint32_t chunk_bytes(std::uint32_t block, std::uint32_t i) {
        return u32_at(block + 8 + 4 * i) - u32_at(block + 4 + 4 * i);
    }

    bool fetch_succeeds = true;
    bool allocation_succeeds = true;
    std::uint32_t next_scratch = scratch_heap;
    std::vector<std::uint32_t> allocated_bytes;
    std::vector<std::uint32_t> slot_values;
};

// Eye point (1,2,3) with key 0.5 and target point (4,5,6) with key 0.25, holding eye 0 and target
// 1.
StoredItem one_point_item() { return {{1, 2, 3}, {0.5f}, {4, 5, 6}, {0.25f}, 0, 1}; }

// Three eye points (0,0,0), (3,4,0) and (3,4,12) with keys 0, 1 and 2, and two target points with
// keys 0 and 4. The eye segments are 5 and 12 long.
StoredItem longer_item() { return {{0, 0, 0, 3, 4, 0, 3, 4, 12}, {0, 1, 2}, {9, 9, 9, 10, 9, 9}, {0, 4}, 0, 0}; }

TEST_F(PathBlocksTest, AnEmptyPathConvertsToAnEmptyItemBlockAndItsTracks) {
    convert(stored_path({}, {}));
    ASSERT_TRUE(converted());
    // This is a 32-byte header, an item chunk of 8 bytes (count 0 and its end offset 8), and four
    // empty tracks of 8 bytes each, 72 bytes in all.
    EXPECT_EQ(allocated_bytes, std::vector<std::uint32_t>{32 + 8 + 4 * 8});
    // There are five chunks: the items and the four tracks.
    EXPECT_EQ(u32_at(converted_at), 5u);
    EXPECT_EQ(chunk(converted_at, 0), converted_at + 32);
    EXPECT_EQ(chunk_bytes(converted_at, 0), 8u);
    EXPECT_EQ(u32_at(converted_at + 32), 0u) << "no items";
    EXPECT_EQ(u32_at(converted_at + 36), 8u);
}

TEST_F(PathBlocksTest, ItemsBecomeSplineTablesAndTheTracksAreCopiedInOrderBehindThem) {
    StoredTracks tracks;
    tracks.colour = array_block(20, 2, floats({1, 0, 0, 0.5f, -2, 0, 1, 0, 1, 6}));
    tracks.events = array_block(12, 1, {f(1.5f), 3, 7});
    tracks.track3 = array_block(8, 1, floats({2, 3}));
    const Words stored = stored_path({one_point_item(), longer_item()}, tracks);
    convert(stored);
    ASSERT_TRUE(converted());

    // The item chunk is a count and three offsets (16 bytes). Each item then takes 48 bytes of
    // fixed layout plus 36 per point: the first has 1 + 1 points (120), the second 3 + 2 (228).
    const std::uint32_t s0 = 16 + (36 * 2 + 48) + (36 * 5 + 48);
    // Each track is an 8-byte header plus its elements: colour 2 × 20, events 1 × 12, track3 1 ×
    // 8, and the empty track4.
    const std::uint32_t z = (8 + 40) + (8 + 12) + (8 + 8) + 8;
    EXPECT_EQ(allocated_bytes, std::vector<std::uint32_t>{32 + s0 + z});

    EXPECT_EQ(chunk_bytes(converted_at, 0), s0);
    const Words* copies[] = {&tracks.colour, &tracks.events, &tracks.track3, &tracks.track4};
    std::uint32_t expected_at = converted_at + 32 + s0;
    // The four track copies follow chunk 0 back to back, word for word as stored.
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(chunk(converted_at, k + 1), expected_at) << "chunk " << k + 1;
        for (std::uint32_t w = 0; w < copies[k]->size(); ++w) EXPECT_EQ(u32_at(expected_at + 4 * w), (*copies[k])[w]);
        expected_at += 4 * static_cast<std::uint32_t>(copies[k]->size());
    }

    const std::uint32_t items = chunk(converted_at, 0);
    EXPECT_EQ(u32_at(items), 2u);
    const std::uint32_t first = chunk(items, 0);
    EXPECT_EQ(chunk_bytes(items, 0), 48u + 72u);
    EXPECT_EQ(u32_at(first), 3u);
    const std::uint32_t eye = chunk(first, 0), target = chunk(first, 1), holds = chunk(first, 2);
    // The item's own header takes 24 bytes. Each spline table then has an 8-byte head and 36 bytes
    // per entry, so target sits 44 bytes past eye and holds sits 44 bytes past target.
    EXPECT_EQ(eye, first + 24);
    EXPECT_EQ(u32_at(eye + st::count), 1u);
    EXPECT_EQ(f32_at(eye + st::entries + st::point + 4), 2.0f);
    EXPECT_EQ(u32_at(target + st::count), 1u);
    EXPECT_EQ(f32_at(target + st::entries + st::point + 8), 6.0f);
    EXPECT_EQ(holds, target + 8 + 36);
    EXPECT_EQ(u32_at(holds + cp::item::hold_eye), 0u);
    EXPECT_EQ(u32_at(holds + cp::item::hold_target), 1u);

    const std::uint32_t second = chunk(items, 1);
    EXPECT_EQ(second, first + 120);
    const std::uint32_t eye2 = chunk(second, 0), target2 = chunk(second, 1);
    EXPECT_EQ(u32_at(eye2 + st::count), 3u);
    EXPECT_EQ(f32_at(eye2 + st::entries + 2 * 36 + st::point + 8), 12.0f);
    EXPECT_EQ(f32_at(eye2 + st::entries + 2 * 36 + st::key), 2.0f);
    // Lengths accumulate along the eye: 5 from (0,0,0) to (3,4,0), then 12 more to (3,4,12),
    // giving 17 at the third entry.
    EXPECT_FLOAT_EQ(f32_at(eye2 + st::entries + 2 * 36 + st::length), 17.0f);
    EXPECT_EQ(u32_at(target2 + st::count), 2u);
    EXPECT_EQ(f32_at(target2 + st::entries + 36 + st::key), 4.0f);
    EXPECT_EQ(chunk(second, 2) + 8, chunk(items, 2)) << "the last item ends where chunk 0 ends";
}

TEST_F(PathBlocksTest, ItemsWhoseKeysDoNotCoverTheirPointsAreRefused) {
    struct Case {
        const char* what;
        std::size_t eye_keys;
        std::size_t target_keys;
        bool converts;
    };
    // longer_item has 3 eye points and 2 target points. Padding its keys with 9.0 or cutting them
    // changes only the key counts, and a refusal must come before any allocation.
    const Case cases[] = {
        {"as many keys as points", 3, 2, true}, {"more keys than points", 4, 3, true},
        {"one eye key short", 2, 2, false},     {"one target key short", 3, 1, false},
        {"no eye keys", 0, 2, false},
    };
    for (const Case& c : cases) {
        StoredItem item = longer_item();
        item.eye_keys.resize(c.eye_keys, 9.0f);
        item.target_keys.resize(c.target_keys, 9.0f);
        // The recorders are cleared on each pass so that converted() and refused() see only this
        // pass's slot write.
        slot_values.clear();
        allocated_bytes.clear();
        convert(stored_path({one_point_item(), item}, {}));
        EXPECT_EQ(converted(), c.converts) << c.what;
        EXPECT_EQ(refused(), !c.converts) << c.what;
        EXPECT_EQ(allocated_bytes.empty(), !c.converts) << c.what;
    }
}

TEST_F(PathBlocksTest, AStoredPathMustLieInsideItsBlock) {
    StoredTracks tracks;
    tracks.track4 = array_block(8, 2, floats({1, 2, 3, 4}));
    const Words stored = stored_path({longer_item()}, tracks);
    // With trim 1, the block's size ends one byte before the end of track4's last word.
    convert(stored, 1);
    EXPECT_TRUE(refused()) << "the last track one byte past the block";
    slot_values.clear();
    convert(stored, 0);
    EXPECT_TRUE(converted()) << "the last track ending with the block";
}

TEST_F(PathBlocksTest, ArraysWithAnotherElementSizeOrANegativeCountAreRefused) {
    StoredTracks wrong_size;
    // Events elements are 12 bytes in the stored form, so an element size of 8 is refused. track3
    // claims 3 elements of 8 bytes but holds only 16 bytes.
    wrong_size.events = array_block(8, 0, {});
    StoredTracks negative;
    negative.colour = array_block(20, -1, {});
    StoredTracks too_many;
    too_many.track3 = array_block(8, 3, floats({1, 2, 3, 4}));
    for (const StoredTracks* tracks : {&wrong_size, &negative, &too_many}) {
        slot_values.clear();
        convert(stored_path({one_point_item()}, *tracks));
        EXPECT_TRUE(refused());
    }
    // An item count larger than the item table can hold.
    Words stored = stored_path({one_point_item()}, {});
    // stored[1] is the item chunk's byte offset within the stored words. A count of 0x40000000 at
    // four bytes per offset comes to 2^32, which is beyond any 32-bit size.
    const std::uint32_t items_at = stored[1] / 4;
    stored[items_at] = 0x40000000;
    slot_values.clear();
    convert(stored);
    EXPECT_TRUE(refused());
}

TEST_F(PathBlocksTest, AFailedAllocationOrFetchLeavesNoConvertedBlock) {
    // A marker word shows that nothing is written into the converted memory when the allocation
    // fails.
    put_u32(converted_at, 0xA5A5A5A5);
    allocation_succeeds = false;
    convert(stored_path({one_point_item()}, {}));
    EXPECT_TRUE(refused()) << "the request loses its block, so the load fails";
    EXPECT_EQ(u32_at(converted_at), 0xA5A5A5A5u);

    // With the fetch failing, neither the allocator nor the slot is touched.
    fetch_succeeds = false;
    slot_values.clear();
    allocated_bytes.clear();
    convert(stored_path({one_point_item()}, {}));
    EXPECT_TRUE(slot_values.empty()) << "the fetch has settled the slot itself";
    EXPECT_TRUE(allocated_bytes.empty());
}

TEST_F(PathBlocksTest, TheSmallAccessorsOfTheStoredForm) {
    // The element pointer is the address plus 8 with no check, so a zero address gives 8.
    for (std::uint32_t addr : {0x80200000u, 0x80200004u, 0u}) {
        call(game::array_block_elems, {addr});
        EXPECT_EQ(v0(), addr + 8);
    }
    const Words item = stored_item(longer_item());
    for (std::uint32_t i = 0; i < item.size(); ++i) put_u32(stored_at + 4 * i, item[i]);
    call(game::path_item_point_counts, {stored_at});
    // The eye count 3 and target count 2 come back in the two result registers, read here as (3 <<
    // 32) | 2.
    EXPECT_EQ(v0_v1(), (std::uint64_t{3} << 32) | 2u);
}

}  // namespace
}  // namespace path_blocks_test
