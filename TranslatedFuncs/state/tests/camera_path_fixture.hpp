/*
 * Builds camera path data in the cartridge layouts: chunk blocks are a count, one offset per chunk
 * and an end offset, padded to 8 bytes and followed by the chunks; array blocks are an element
 * size and count before the elements. A path is a block of per-item blocks plus four track arrays,
 * and a level puts the 76-byte entry list as chunk 0 before one path per entry. CameraPathTest
 * points the sequence record and spline constants at fixed values, fakes the allocators as bump
 * allocators, and fakes the resource cache so that a request naming a conversion routine runs
 * path_block_convert on the data where it lies.
 */
#pragma once
// Camera paths for tests: stored paths and entry lists built word by word in the layouts
// the cartridge data has, a level whose path data lies behind the world record, and a
// resource cache stand-in that brings a path in through the real conversion routine.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/heap_records.hpp"
#include "core/request_records.hpp"
#include "game/functions.hpp"
#include "state/camera_path_records.hpp"
#include "state/spline_table_records.hpp"
#include "support/abi.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/sequence_records.hpp"
#include "world/world_records.hpp"

namespace camera_path_fixture {

using Words = std::vector<std::uint32_t>;

// The float's bits, written as a word like the stored data.
inline std::uint32_t f(float value) { return std::bit_cast<std::uint32_t>(value); }

inline Words floats(const std::vector<float>& values) {
    Words w;
    for (float v : values) w.push_back(f(v));
    return w;
}

inline Words chunk_block(const std::vector<Words>& chunks) {
    const auto n = static_cast<std::uint32_t>(chunks.size());
    // Count, n offsets and the end offset, rounded up to 8 bytes: n = 2 gives 16 bytes, n = 3
    // gives 24 with one padding word.
    const std::uint32_t header = (4 * n + 15) & ~7u;
    Words w(header / 4, 0);
    w[0] = n;
    // Offsets count from the block's own start, so the first chunk sits just past the header.
    std::uint32_t offset = header;
    for (std::uint32_t i = 0; i < n; ++i) {
        w[1 + i] = offset;
        offset += 4 * static_cast<std::uint32_t>(chunks[i].size());
    }
    w[1 + n] = offset;
    for (const Words& c : chunks) w.insert(w.end(), c.begin(), c.end());
    return w;
}

inline Words array_block(std::uint32_t element_bytes, std::int32_t count, const Words& elements) {
    Words w = {element_bytes, static_cast<std::uint32_t>(count)};
    w.insert(w.end(), elements.begin(), elements.end());
    return w;
}

struct StoredItem {
    std::vector<float> eye;  // x, y, z per point
    std::vector<float> eye_keys;
    std::vector<float> target;
    std::vector<float> target_keys;
    std::uint32_t hold_eye = 0;
    std::uint32_t hold_target = 0;
};

// Five chunks: eye points of 12 bytes, their keys of 4, target points, their keys, and a chunk of
// the two hold words.
inline Words stored_item(const StoredItem& item) {
    return chunk_block({
        array_block(12, static_cast<std::int32_t>(item.eye.size() / 3), floats(item.eye)),
        array_block(4, static_cast<std::int32_t>(item.eye_keys.size()), floats(item.eye_keys)),
        array_block(12, static_cast<std::int32_t>(item.target.size() / 3), floats(item.target)),
        array_block(4, static_cast<std::int32_t>(item.target_keys.size()), floats(item.target_keys)),
        {item.hold_eye, item.hold_target},
    });
}

struct StoredTracks {
    // Empty tracks, with the element sizes 20, 12, 8 and 8 still in their headers.
    Words colour = array_block(20, 0, {});
    Words events = array_block(12, 0, {});
    Words track3 = array_block(8, 0, {});
    Words track4 = array_block(8, 0, {});
};

inline Words stored_path(const std::vector<StoredItem>& items, const StoredTracks& tracks) {
    std::vector<Words> stored_items;
    for (const StoredItem& item : items) stored_items.push_back(stored_item(item));
    return chunk_block({chunk_block(stored_items), tracks.colour, tracks.events, tracks.track3, tracks.track4});
}

struct Entry {
    std::uint32_t id = 0;
    std::uint32_t second_key = 0;
    std::uint32_t key = 0;
    std::uint32_t flags = 0;
    std::string name;
    float aspect = 2.0f;
};

// The 76-byte entry; the name's bytes in the console's order as the game's strings lie.
inline Words entry_words(const Entry& e) {
    // 19 words: id, second key, key and flags in words 0 to 3, the name from word 6, the aspect in
    // word 15.
    Words w(19, 0);
    w[0] = e.id;
    w[1] = e.second_key;
    w[2] = e.key;
    w[3] = e.flags;
    // Words 6 to 14 give 36 name bytes; stopping at 35 leaves a zero byte after the longest name.
    // The first byte goes in each word's top byte.
    for (std::size_t i = 0; i < e.name.size() && i < 35; ++i)
        w[6 + i / 4] |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(e.name[i])) << (24 - 8 * (i % 4));
    w[15] = f(e.aspect);
    return w;
}

inline Words entry_list(const std::vector<Entry>& entries) {
    // The list's own header: the element size 76, then the count.
    Words w = {76, static_cast<std::uint32_t>(entries.size())};
    for (const Entry& e : entries) {
        const Words ew = entry_words(e);
        w.insert(w.end(), ew.begin(), ew.end());
    }
    return w;
}

class CameraPathTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t record = 0x80250000;
    static constexpr std::uint32_t path_table = 0x80260000;
    static constexpr std::uint32_t path_base = 0x80270000;
    static constexpr std::uint32_t request = 0x80240000;
    static constexpr std::uint32_t stored_header = 0x80240100;
    static constexpr std::uint32_t slots = 0x80240200;  // the stand-in cache's headers, 32 bytes apart
    static constexpr std::uint32_t converted_heap = 0x80300000;
    static constexpr std::uint32_t scratch_heap = 0x80600000;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(game::sequence::current_record, record);
        put_u32(game::sequence::selection_enabled, 1);
        put_s32_at(record + game::sequence::pending_id, -1);
        put_f32(game::spline_table::zero_diagonal_stand_in, 1.0f);
        put_f32(game::spline_table::zero_interval_stand_in, 1.0f);
        put_f32(game::spline_table::rhs_factor, 6.0f);
        put_f32(game::spline_table::blend_unit, 1.0f);
        put_f32(game::spline_table::interpolation_unit, 1.0f);
        put_f32(game::spline_table::curvature_factor, 1.0f / 6.0f);
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* ctx) {
            // Bump allocator: each block rounded up to 16 bytes, so a request of 20 moves the next
            // one on by 32.
            ctx->gpr[2] = static_cast<std::int32_t>(next_scratch);
            next_scratch += (vexo::arg_u32(ctx, 0) + 15) & ~15u;
        });
        fake(game::mem_free, [](std::uint8_t*, MipsContext*) {});
        fake(game::mem_free_block, [](std::uint8_t*, MipsContext*) {});
        fake(game::res_fetch, [](std::uint8_t*, MipsContext* ctx) { ctx->gpr[2] = 1; });
        fake(game::mem_block_alloc_flags, [this](std::uint8_t*, MipsContext* ctx) {
            // Each block gets a 32-byte header at the next slot, whose memory comes from the
            // converted heap.
            const std::uint32_t header = next_slot;
            next_slot += 32;
            put_u32(header + game::heap::block::mem, next_converted);
            put_u32(header + game::heap::block::size, vexo::arg_u32(ctx, 1));
            next_converted += (vexo::arg_u32(ctx, 1) + 15) & ~15u;
            ctx->gpr[2] = static_cast<std::int32_t>(header);
        });
        fake(game::mem_slot_replace,
             [this](std::uint8_t*, MipsContext* ctx) { put_u32(vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); });
        // The cache: an entry list is handed over where it lies; a path goes through the
        // conversion routine the request names.
        fake(game::res_get, [this](std::uint8_t* rd, MipsContext* ctx) {
            // The size and conversion routine come from the arguments, the last from the stack;
            // every request is logged before a refusal is decided.
            const std::uint32_t source = vexo::arg_u32(ctx, 1);
            const std::uint32_t size = vexo::arg_u32(ctx, 2);
            const std::uint32_t convert = vexo::stack_arg_u32(rd, ctx, 1);
            requests.push_back(
                {vexo::arg_u32(ctx, 0), source, size, vexo::arg_u32(ctx, 3), convert, vexo::stack_arg_u32(rd, ctx, 3)});
            if (cache_refuses) {
                ctx->gpr[2] = 0;
                return;
            }
            const std::uint32_t header = next_slot;
            next_slot += 32;
            put_u32(header + game::heap::block::mem, source);
            put_u32(header + game::heap::block::size, size);
            // No conversion routine: the header points at the source, and that is returned.
            if (convert == 0) {
                ctx->gpr[2] = static_cast<std::int32_t>(header);
                return;
            }
            put_u32(request + game::res_request::header, header);
            // The routine finds the header in the request record and may put another there; that
            // one is what the call returns.
            game::abi::call(rd, ctx, game::path_block_convert, {0, request});
            ctx->gpr[2] = static_cast<std::int32_t>(u32_at(request + game::res_request::header));
        });
    }

    void put_s32_at(std::uint32_t addr, std::int32_t value) { put_u32(addr, static_cast<std::uint32_t>(value)); }

    void put_words(std::uint32_t addr, const Words& words) {
        for (std::uint32_t i = 0; i < words.size(); ++i) put_u32(addr + 4 * i, words[i]);
    }

    // The level's path data: chunk 0 the entry list, chunk i + 1 the path of entry i.
    void install_level(const std::vector<Entry>& entries, const std::vector<Words>& paths) {
        std::vector<Words> chunks = {entry_list(entries)};
        chunks.insert(chunks.end(), paths.begin(), paths.end());
        const Words data = chunk_block(chunks);
        // The offset table is the data's own header, rebased on the data's start.
        put_words(path_base, data);
        // The data's first chunks.size() + 2 words: count, offsets and end offset.
        put_words(path_table, Words(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(chunks.size() + 2)));
        put_u32(game::world::record + game::world::level_load::entry18_table, path_table);
        put_u32(game::world::record + game::world::level_load::entry18_address, path_base);
    }

    std::uint32_t field(std::uint32_t offset) { return u32_at(record + offset); }
    float field_f(std::uint32_t offset) { return f32_at(record + offset); }
    std::int32_t field_s(std::uint32_t offset) { return static_cast<std::int32_t>(u32_at(record + offset)); }

    // The key, source, size, kind, conversion routine and wait that res_get received, in the order
    // it logged them.
    struct Request {
        std::uint32_t key, source, size, kind, convert, wait;
    };
    std::vector<Request> requests;
    // When set, res_get logs the request and returns 0.
    bool cache_refuses = false;
    std::uint32_t next_slot = slots;
    std::uint32_t next_converted = converted_heap;
    std::uint32_t next_scratch = scratch_heap;
};

}  // namespace camera_path_fixture
