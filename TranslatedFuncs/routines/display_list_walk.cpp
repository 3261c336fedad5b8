// A level model's drawing display lists as collision geometry: the model's geometry set is
// found, its matrix carried into the sweep's look-at frame, and every list walked. Loaded
// vertices go through a 32-entry cache with outcodes against the swept volume; triangles the
// outcodes cannot reject reach the exact triangle test.

#include <algorithm>
#include <bit>

#include "../world/world_records.hpp"
#include "../math/game_math.hpp"
#include "../scene/cell_block_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;
namespace lv = sweep::level;
namespace model = cells::model;

constexpr std::uint32_t world_record = world::record;
constexpr std::uint32_t key_bits = 0x80104AC0;
constexpr std::uint32_t region_switch_a = 0x80102B80;
constexpr std::uint32_t region_switch_b = 0x80104EF0;
constexpr std::uint32_t region_count = 0x801661F8;   // s32
constexpr std::uint32_t region_index = 0x801661FC;
constexpr std::uint32_t region_found = 0x80166204;

// A display list block: chunk 0 its header, chunk 1 its commands.
constexpr std::uint32_t list_header = 0;
constexpr std::uint32_t list_commands = 1;
constexpr std::uint32_t header_flags = 0x00;
constexpr std::uint32_t header_region = 0x08;
constexpr std::uint32_t flag_double_sided = 0x4;

constexpr std::uint32_t op_vertex = 0x01;
constexpr std::uint32_t op_triangle = 0x05;
constexpr std::uint32_t op_two_triangles = 0x06;
constexpr std::uint32_t op_end = 0xDF;
constexpr std::uint32_t command_size = 8;
constexpr std::uint32_t source_vertex_size = 16;

// The vertex cache: 32 entries of 32 bytes.
constexpr std::uint32_t cache_slots = 32;
constexpr std::uint32_t entry_size = 32;
constexpr std::uint32_t entry_outcode = 0x18;
constexpr std::uint32_t entry_source = 0x1C;

// Handle word +4: the size of the block.
constexpr std::uint32_t handle_size = 4;

bool double_sided_class(std::int32_t code) { return code == 1 || code == 7 || code == 8; }

// |v| > limit on the float bit patterns, as signed words; the sign picks the side.
std::uint32_t outcode_axis(float v, float limit_above, float limit_below, std::uint32_t above, std::uint32_t below) {
    const auto vb = std::bit_cast<std::uint32_t>(v);
    const auto beyond = [&](float limit) {
        return static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(limit) - (vb & 0x7FFFFFFFu)) < 0;
    };
    if ((vb & 0x80000000u) == 0) return beyond(limit_above) ? above : 0;
    return beyond(limit_below) ? below : 0;
}

class Walk {
public:
    Walk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t context, std::uint32_t cache, std::uint32_t triangle)
        : rdram_(rdram), ctx_(ctx), context_(context), cache_(cache), triangle_(triangle) {
        reach_ = load_f32(rdram, load_u32(rdram, context + lv::query) + sweep::query::reach);
        depth_ = load_f32(rdram, context + lv::depth);
        for (std::uint32_t i = 0; i < 16; ++i) m_[i] = load_f32(rdram, context + lv::element_matrix + 4 * i);
        base_ = load_u32(rdram, context + lv::vertex_base);
    }

    // Slots from `last_plus_one` - n on take n vertices from `source`; a load that names slots
    // outside the cache is passed over.
    void load_vertices(std::uint32_t w0, std::uint32_t w1) {
        const auto n = static_cast<std::int32_t>((w0 >> 12) & 0xFF);
        const std::int32_t first = static_cast<std::int32_t>((w0 >> 1) & 0x7F) - n;
        if (first < 0 || first + n > static_cast<std::int32_t>(cache_slots)) return;
        std::uint32_t source = base_ + (w1 & 0xFFFFFF);
        std::uint32_t entry = cache_ + entry_size * static_cast<std::uint32_t>(first);
        for (std::int32_t k = 0; k < n; ++k, source += source_vertex_size, entry += entry_size) {
            store_u32(rdram_, entry + entry_source, source);
            const auto x = static_cast<float>(vexo::load_s16(rdram_, source));
            const auto y = static_cast<float>(vexo::load_s16(rdram_, source + 2));
            const auto z = static_cast<float>(vexo::load_s16(rdram_, source + 4));
            float out[3];
            for (int j = 0; j < 3; ++j) out[j] = ((x * m_[j] + y * m_[4 + j]) + z * m_[8 + j]) + m_[12 + j];
            for (int j = 0; j < 3; ++j) store_f32(rdram_, entry + 4 * static_cast<std::uint32_t>(j), out[j]);
            const std::uint32_t code = outcode_axis(out[0], reach_, reach_, 0x01, 0x02) |
                                       outcode_axis(out[1], reach_, reach_, 0x04, 0x08) |
                                       outcode_axis(out[2], reach_, depth_, 0x10, 0x20);
            store_u32(rdram_, entry + entry_outcode, code);
        }
    }

    // One triangle of slot numbers times two in bits 16-23, 8-15 and 0-7.
    void triangle(std::uint32_t word, bool double_sided) {
        std::uint32_t entries[3];
        std::uint32_t all = 0xFFFFFFFFu;
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t slot = ((word >> (16 - 8 * k)) & 0xFF) / 2;
            if (slot >= cache_slots) return;
            entries[k] = cache_ + entry_size * slot;
            all &= load_u32(rdram_, entries[k] + entry_outcode);
        }
        if (all != 0) return;
        for (std::uint32_t k = 0; k < 3; ++k) store_u32(rdram_, triangle_ + 4 * k, entries[k]);
        hit_ = abi::call(rdram_, ctx_, sweep_dlist_tri, {context_, triangle_});
        if (double_sided) {
            store_u32(rdram_, triangle_, entries[2]);
            store_u32(rdram_, triangle_ + 8, entries[0]);
            const std::uint32_t second = abi::call(rdram_, ctx_, sweep_dlist_tri, {context_, triangle_});
            if (hit_ == 0) hit_ = second;
        }
    }

    // After a triangle command: with both switches on and a hit, the index of the region whose
    // table entry is the list's region entry.
    void note_region(std::uint32_t header) {
        if (load_u32(rdram_, region_switch_a) == 0 || load_u32(rdram_, region_switch_b) == 0 || hit_ == 0) return;
        abi::StackFrame frame(ctx_, 8);
        const std::uint32_t wanted = load_u32(rdram_, header + header_region);
        const std::int32_t count = vexo::load_s32(rdram_, region_count);
        std::int32_t i = 0;
        for (; i < count; ++i) {
            const std::uint32_t address = abi::call(rdram_, ctx_, scene_table54_entry,
                                                    {world_record, static_cast<std::uint32_t>(i), frame.at(0), frame.at(4)});
            if (address == wanted) break;
        }
        store_u32(rdram_, region_index, static_cast<std::uint32_t>(i));
        store_u32(rdram_, region_found, 1);
    }

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t context_;
    std::uint32_t cache_;
    std::uint32_t triangle_;
    float reach_;
    float depth_;
    float m_[16];
    std::uint32_t base_;
    std::uint32_t hit_ = 0;
};

}  // namespace

// a0 level sweep context: the element's display lists against the sweep.
GAME_FUNCTION(sweep_elem_dlist) {
    const std::uint32_t context = vexo::arg_u32(ctx, 0);
    const std::uint32_t element = load_u32(rdram, context + lv::element);
    const std::uint32_t cached = abi::call(rdram, ctx, res_find,
                                           {load_u32(rdram, element + model::geometry_key) | load_u32(rdram, key_bits)});
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t item_word = frame.at(0);
    const std::uint32_t set_word = frame.at(4);
    store_u32(rdram, item_word, 0);
    store_u32(rdram, set_word, 0);
    const auto entry = static_cast<std::uint32_t>(vexo::load_s8(rdram, element + model::data_entry));
    if (cached != 0)
        abi::call(rdram, ctx, res_switch_entry_b, {element, entry, set_word});
    else
        abi::call(rdram, ctx, res_switch_entry, {element, entry, item_word, set_word});
    const std::uint32_t set = load_u32(rdram, set_word);
    // Without a cached geometry item the vertices come from the pair's first item: while that
    // is still loading the element waits for a later pass.
    if (set == 0 || (cached == 0 && load_u32(rdram, item_word) == 0)) return;

    abi::call(rdram, ctx, math_mtx_build_b, {context + lv::element_matrix, element + model::world_matrix, context + lv::look_at});
    const std::uint32_t base = cached != 0 ? abi::call(rdram, ctx, block_select_variant, {cached, 0})
                                           : abi::call(rdram, ctx, chunk_ptr, {load_u32(rdram, load_u32(rdram, item_word)), 0});
    store_u32(rdram, context + lv::vertex_base, base);

    // The lists of the set's offset table that lie within its block.
    const std::uint32_t block = load_u32(rdram, set);
    const std::uint32_t size = load_u32(rdram, set + handle_size);
    const std::int64_t held = size < 8 ? 0 : (std::int64_t{size} - 8) / 4;
    const std::int64_t count = std::min<std::int64_t>(vexo::load_s32(rdram, block), held);
    for (std::int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        if (load_u32(rdram, block + 4 + 4 * index) >= size) continue;
        abi::call(rdram, ctx, sweep_dlist_walk, {context, abi::call(rdram, ctx, chunk_ptr, {block, index})});
    }
}

// a0 level sweep context, a1 display-list block: its triangles near the swept volume.
GAME_FUNCTION(sweep_dlist_walk) {
    const std::uint32_t context = vexo::arg_u32(ctx, 0);
    const std::uint32_t list = vexo::arg_u32(ctx, 1);
    const std::uint32_t header = abi::call(rdram, ctx, chunk_ptr, {list, list_header});
    const std::uint32_t flags = load_u32(rdram, header + header_flags);
    store_u32(rdram, context + lv::surface_flags, flags);
    const bool double_sided = double_sided_class(static_cast<std::int32_t>(load_u32(rdram, context + lv::class_code))) ||
                              (flags & flag_double_sided) != 0;

    abi::StackFrame frame(ctx, cache_slots * entry_size + 16);
    const std::uint32_t cache = frame.at(0);
    // Slots no load has filled hold a degenerate triangle at the origin, never a stale one.
    for (std::uint32_t at = 0; at < cache_slots * entry_size; at += 4) store_u32(rdram, cache + at, 0);
    Walk walk(rdram, ctx, context, cache, frame.at(cache_slots * entry_size));

    // The commands up to the end command or the end of the chunk, whichever comes first.
    const std::uint32_t commands = abi::call(rdram, ctx, chunk_ptr, {list, list_commands});
    const auto bytes = static_cast<std::int32_t>(abi::call(rdram, ctx, chunk_size, {list, list_commands}));
    const std::uint32_t n = bytes > 0 ? static_cast<std::uint32_t>(bytes) / command_size : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t w0 = load_u32(rdram, commands + command_size * i);
        const std::uint32_t w1 = load_u32(rdram, commands + command_size * i + 4);
        const std::uint32_t op = w0 >> 24;
        if (op == op_end) break;
        if (op == op_vertex) {
            walk.load_vertices(w0, w1);
        } else if (op == op_triangle || op == op_two_triangles) {
            if (op == op_two_triangles) walk.triangle(w1, double_sided);
            walk.triangle(w0, double_sided);
            walk.note_region(header);
        }
    }
}

}  // namespace game
