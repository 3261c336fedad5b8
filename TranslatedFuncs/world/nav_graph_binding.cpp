// Binding of the navigation graph to the level's placed records at scene set-up: item nodes
// learn the nearest level record that carries their item, use nodes the nearest use point of
// a record of the using kind. A node that finds nothing loses its flag and is an ordinary node
// from then on.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "nav_graph_elements.hpp"
#include "nav_graph_records.hpp"
#include "object_records.hpp"
#include "type_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {
namespace {

namespace ng = nav_graph;
namespace tb = type_record::binding;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u16;
using vexo::load_u32;

// Cartridge data (squared distances): each routine's sentinel and starting best, and the
// farthest an item record may lie from its node.
constexpr std::uint32_t items_sentinel = 0x800FC9E0;
constexpr std::uint32_t items_start = 0x800FC9E4;
constexpr std::uint32_t items_limit = 0x800FC9E8;
constexpr std::uint32_t users_sentinel = 0x800FC9EC;
constexpr std::uint32_t users_start = 0x800FC9F0;

constexpr std::uint16_t code_unbound = 1619;
constexpr std::uint16_t code_user = 1602;
constexpr std::uint16_t code_item_a = 1603;
constexpr std::uint16_t code_item_b = 1604;
constexpr std::uint16_t code_marker = 1614;
constexpr std::int32_t coding_flagged = 2;
constexpr std::uint32_t flagged_type_a = 0x80;
constexpr std::uint32_t flagged_type_b = 0x40;
constexpr std::int32_t code_flagged_a = 2100;
constexpr std::int32_t code_flagged_b = 1720;
constexpr std::int8_t points_from_chunks = 4;
constexpr std::uint32_t chunk_point_count = 2;  // s16 of the entry's chunk 0

// The collection of user records lives in the routine's frame and holds this many; a level
// with more of them binds its use nodes to the first ones only.
constexpr std::uint32_t user_capacity = 30;

struct Best {
    float distance;
    float sentinel;
    bool taken = false;

    // A candidate is taken when strictly nearer, or while nothing better than the sentinel
    // is known.
    bool offer(float d) {
        if (d < distance || distance == sentinel) {
            distance = d;
            taken = true;
            return true;
        }
        return false;
    }
};

float squared_distance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t a, std::uint32_t b) {
    abi::call(rdram, ctx, math_vec3_dist_sq, {a, b});
    return vexo::fpr_f32(ctx, 0);
}

std::uint32_t level_record(const std::uint8_t* rdram, std::uint32_t i) {
    return load_u32(rdram, world::record + world::object_array) + object::size * i;
}

std::int32_t level_record_count(const std::uint8_t* rdram) {
    return load_s32(rdram, world::record + world::object_count);
}

void clear_flag(std::uint8_t* rdram, std::uint32_t node, std::uint16_t flag) {
    vexo::store_u16(rdram, node + ng::node::flags,
                    static_cast<std::uint16_t>(load_u16(rdram, node + ng::node::flags) & ~flag));
}

// The item code a level record of code 1603 or 1604 carries; -1 without a data record.
std::int32_t mapped_code(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    const std::uint32_t data = load_u32(rdram, record + object::type_record);
    if (data == 0) return -1;
    if (load_s32(rdram, data + tb::coding) == coding_flagged) {
        const std::uint32_t flags = load_u32(rdram, data + tb::flags);
        if ((flags & flagged_type_a) != 0) return code_flagged_a;
        if ((flags & flagged_type_b) != 0) return code_flagged_b;
    }
    const auto index =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, data + tb::type_index)));
    return static_cast<std::int32_t>(abi::call(rdram, ctx, scene_type_field, {world::record, index}));
}

bool carries(std::uint8_t* rdram, MipsContext* ctx, std::uint16_t wanted, std::uint32_t record) {
    const std::uint16_t code = load_u16(rdram, record + object::type_id);
    if (wanted == code_marker) return code == code_marker;
    if (code != code_item_a && code != code_item_b) return false;
    return mapped_code(rdram, ctx, record) == wanted;
}

// The nearest use point of the collected records to a node, tried in collection order.
struct UseSearch {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t node;
    std::uint32_t scratch;  // three floats in the frame, for a computed point
    Best best;
    std::uint32_t record = 0;
    float point[3] = {};

    void offer(std::uint32_t candidate, std::uint32_t at) {
        if (!best.offer(squared_distance(rdram, ctx, node, at))) return;
        record = candidate;
        for (std::uint32_t k = 0; k < 3; ++k) point[k] = load_f32(rdram, at + 4 * k);
    }

    void offer_chunk_points(std::uint32_t candidate) {
        const auto entry = static_cast<std::uint32_t>(
            static_cast<std::int32_t>(vexo::load_s8(rdram, candidate + object::chunk_entry_index)));
        const std::uint32_t steps = abi::call(rdram, ctx, scene_block80_entry_chunk0, {world::record, entry});
        if (steps == 0) return;
        const std::int16_t count = vexo::load_s16(rdram, steps + chunk_point_count);
        for (std::int32_t j = 0; j < count; ++j) {
            const std::uint32_t at =
                abi::call(rdram, ctx, scene_block80_entry_elem, {world::record, entry, static_cast<std::uint32_t>(j)});
            if (at != 0) offer(candidate, at);
        }
    }

    // The base point, then the same raised by the data record's height and, when it says so,
    // moved out along its angle by its radius. Without a data record only the base point counts.
    void offer_base_points(std::uint32_t candidate) {
        const std::uint32_t base = candidate + object::base_point;
        offer(candidate, base);
        const std::uint32_t data = load_u32(rdram, candidate + object::type_record);
        if (data == 0) return;
        float x = load_f32(rdram, base);
        const float y = load_f32(rdram, base + 4) + load_f32(rdram, data + tb::height);
        float z = load_f32(rdram, base + 8);
        if (load_u16(rdram, data + tb::coding) != 0) {
            const float radius = load_f32(rdram, data + tb::radius);
            const float angle = load_f32(rdram, data + tb::angle);
            x += radius * call_trig(sinf, angle);
            z += radius * call_trig(cosf, angle);
        }
        vexo::store_f32(rdram, scratch, x);
        vexo::store_f32(rdram, scratch + 4, y);
        vexo::store_f32(rdram, scratch + 8, z);
        offer(candidate, scratch);
    }

    float call_trig(MipsFunction function, float angle) {
        vexo::set_fpr_f32(ctx, 12, angle);
        abi::call(rdram, ctx, function, {});
        return vexo::fpr_f32(ctx, 0);
    }
};

}  // namespace

// a0 the graph: binds each node flagged for an item (other than code 1619) to the nearest
// level record carrying its item, within the item limit; the others lose the flag.
GAME_FUNCTION(objb_graph_bind_items) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    for (std::uint32_t e = load_u32(rdram, graph + ng::entries); e != 0; e = load_u32(rdram, e + ng::entry::next)) {
        const std::int32_t n = load_s32(rdram, e + ng::entry::node);
        if (!ng::has_node(rdram, graph, n)) continue;
        const std::uint32_t node = ng::node_at(rdram, graph, static_cast<std::uint32_t>(n));
        if ((load_u16(rdram, node + ng::node::flags) & ng::node::item) == 0) continue;
        const std::uint16_t wanted = load_u16(rdram, node + ng::node::item_code);
        if (wanted == code_unbound) continue;

        Best best{load_f32(rdram, items_start), load_f32(rdram, items_sentinel)};
        std::uint32_t bound = 0;
        for (std::int32_t i = 0; i < level_record_count(rdram); ++i) {
            const std::uint32_t record = level_record(rdram, static_cast<std::uint32_t>(i));
            if (!carries(rdram, ctx, wanted, record)) continue;
            if (best.offer(squared_distance(rdram, ctx, node, record + object::position))) bound = record;
        }
        if (best.taken && best.distance < load_f32(rdram, items_limit)) {
            vexo::store_u32(rdram, e + ng::entry::item_binding, bound);
        } else {
            vexo::store_u32(rdram, e + ng::entry::item_binding, 0);
            clear_flag(rdram, node, ng::node::item);
        }
    }
}

// a0 the graph: binds each use node to the nearest use point of the level's user records
// (the first 30 of them); a node that finds none loses its flag.
GAME_FUNCTION(objb_graph_bind_users) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    std::uint32_t users[user_capacity] = {};
    std::uint32_t user_count = 0;
    for (std::int32_t i = 0; i < level_record_count(rdram) && user_count < user_capacity; ++i) {
        const std::uint32_t record = level_record(rdram, static_cast<std::uint32_t>(i));
        if (load_u16(rdram, record + object::type_id) == code_user) users[user_count++] = record;
    }

    abi::StackFrame frame(ctx, 12);
    for (std::uint32_t e = load_u32(rdram, graph + ng::entries); e != 0; e = load_u32(rdram, e + ng::entry::next)) {
        const std::int32_t n = load_s32(rdram, e + ng::entry::node);
        if (!ng::has_node(rdram, graph, n)) continue;
        const std::uint32_t node = ng::node_at(rdram, graph, static_cast<std::uint32_t>(n));
        if ((load_u16(rdram, node + ng::node::flags) & ng::node::use) == 0) continue;

        UseSearch search{rdram, ctx, node, frame.at(0),
                         Best{load_f32(rdram, users_start), load_f32(rdram, users_sentinel)}};
        for (std::uint32_t i = 0; i < user_count; ++i) {
            if (vexo::load_s8(rdram, users[i] + object::current_entry_id) == points_from_chunks)
                search.offer_chunk_points(users[i]);
            else
                search.offer_base_points(users[i]);
        }
        if (search.best.taken) {
            vexo::store_u32(rdram, e + ng::entry::use_binding, search.record);
            for (std::uint32_t k = 0; k < 3; ++k)
                vexo::store_f32(rdram, e + ng::entry::use_point + 4 * k, search.point[k]);
        } else {
            vexo::store_u32(rdram, e + ng::entry::use_binding, 0);
            clear_flag(rdram, node, ng::node::use);
        }
    }
}

}  // namespace game
