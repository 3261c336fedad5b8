// Node tracking of every player record: which node of the navigation graph it stands at, and
// the node before; and the list of the nodes one link away from a node.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/float_calls.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_elements.hpp"
#include "../world/nav_graph_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u16;
using vexo::load_u32;
using vexo::store_u32;

// Sweep query records of the collision sweep; word +0 marks the one in use.
constexpr std::uint32_t query_flag8 = 0x80126F60;
constexpr std::uint32_t query_flag1 = 0x80126F80;
constexpr std::uint32_t query_checked = 0x80126FA0;
constexpr std::uint32_t query_plain = 0x80126FC0;
constexpr std::uint32_t query_in_use = 0x4000;
constexpr std::uint32_t saved_record_bytes = 0x50;
constexpr std::uint8_t class_character = 1;
constexpr std::uint32_t takes_every_link = 0x300000;  // bits of the player record's word +0x114

// Cartridge data: the height window of the path step, the best distance's sentinel, the
// height added to the swept-to point and the best distance for the special candidates.
constexpr std::uint32_t step_below = 0x800FC9F4;
constexpr std::uint32_t step_above = 0x800FC9F8;
constexpr std::uint32_t best_sentinel = 0x800FC9FC;
constexpr std::uint32_t sweep_raise = 0x800FCA00;
constexpr std::uint32_t special_best = 0x800FCA04;

constexpr std::uint32_t flag_climbs = 0x1000;  // bits of the player record's word +0x038
constexpr std::uint32_t flag_flies = 0x2000;
constexpr std::uint16_t node_climb = 0x0030;
constexpr std::uint16_t node_special = ng::node::restrict_b;
constexpr std::int32_t state_path_step = 15;
constexpr std::uint8_t kind_two_way_a = 1;
constexpr std::uint8_t kind_two_way_b = 4;
constexpr std::uint8_t kind_two_way_c = 7;
constexpr std::uint8_t kind_one_way = 6;
constexpr std::uint16_t node_listed_back = ng::node::preset_scale;

struct Point {
    float x, y, z;
};

Point load_point(const std::uint8_t* rdram, std::uint32_t at) {
    return {load_f32(rdram, at), load_f32(rdram, at + 4), load_f32(rdram, at + 8)};
}

float distance_sq(const Point& a, const Point& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

float absolute(float value) { return value < 0.0f ? -value : value; }

bool two_way(std::uint8_t kind) { return kind == kind_two_way_a || kind == kind_two_way_b || kind == kind_two_way_c; }

// A trial sweep of the player record toward a point meets nothing; its leading fields are put
// back as they were.
bool sweep_clear(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, Point to) {
    std::uint32_t query = query_plain;
    if (vexo::load_u8(rdram, player + bigrec::obj_class) != class_character ||
        (load_u32(rdram, player + bigrec::obj_flags) & takes_every_link) == 0) {
        const bool flag1 = abi::call(rdram, ctx, obj_kind1_flag1, {player}) != 0;
        if (abi::call(rdram, ctx, obj_kind1_check_184, {player}) != 0)
            query = abi::call(rdram, ctx, obj_kind1_flag8, {player}) != 0 ? query_flag8 : query_checked;
        else
            query = flag1 ? query_flag1 : query_plain;
    }
    store_u32(rdram, query, query_in_use);
    std::uint32_t saved[saved_record_bytes / 4];
    for (std::uint32_t i = 0; i < saved_record_bytes / 4; ++i) saved[i] = load_u32(rdram, player + 4 * i);
    using world_calls::bits;
    const std::uint32_t hit = abi::call(rdram, ctx, s0_float_1237, {player, bits(to.x), bits(to.y), bits(to.z), query});
    for (std::uint32_t i = 0; i < saved_record_bytes / 4; ++i) store_u32(rdram, player + 4 * i, saved[i]);
    store_u32(rdram, query, 0);
    return hit == 0;
}

// Whether a driven record following a path may step straight onto its next path node.
bool path_step_allowed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t record) {
    const std::uint32_t move_flags = load_u32(rdram, player + bigrec::move_flags);
    if (abi::call(rdram, ctx, obj_kind1_low_bits, {player}) != 0)
        return load_s32(rdram, player + bigrec::ground_contact) != 0;
    return load_s32(rdram, player + bigrec::player_state) == state_path_step || (move_flags & flag_flies) != 0 ||
           (load_s32(rdram, record + objb::special_link8) != 0 && (move_flags & flag_climbs) == 0);
}

struct Candidate {
    std::int32_t node;
    std::uint8_t kind;
};

}  // namespace

// a0 graph, a1 player record: moves its computer-player record's cur_node to a linked node
// that is strictly nearer and reached by a clear sweep, or for a driven record on a path
// straight to its next path node; prev_node keeps the node left. A record standing at no node
// of the graph, or without a computer-player record, is left alone.
GAME_FUNCTION(objb_track_node) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    const std::uint32_t record = load_u32(rdram, player + bigrec::ai);
    if (load_s32(rdram, graph + ng::node_count) <= 0 || record == 0) return;
    const std::int32_t current = load_s32(rdram, record + objb::cur_node);
    if (!ng::has_node(rdram, graph, current)) return;

    const Point at = load_point(rdram, player + bigrec::pos);
    const std::uint32_t current_node = ng::node_at(rdram, graph, static_cast<std::uint32_t>(current));
    const Point here = load_point(rdram, current_node + ng::node::position);
    const float to_current = distance_sq(at, here);
    const float height_here = absolute(here.y - at.y);

    const std::int32_t next = load_s32(rdram, record + objb::path);
    if (load_s32(rdram, player + bigrec::ai_driven) != 0 && next != -1 &&
        path_step_allowed(rdram, ctx, player, record)) {
        if (!ng::has_node(rdram, graph, next)) return;
        const Point there =
            load_point(rdram, ng::node_at(rdram, graph, static_cast<std::uint32_t>(next)) + ng::node::position);
        const float dy = there.y - at.y;
        if (distance_sq(at, there) < to_current && -load_f32(rdram, step_below) < dy &&
            dy < load_f32(rdram, step_above)) {
            store_u32(rdram, record + objb::prev_node, static_cast<std::uint32_t>(current));
            store_u32(rdram, record + objb::cur_node, static_cast<std::uint32_t>(next));
        }
        return;
    }

    Candidate candidates[2 * ng::node::link_slot_count];
    std::uint32_t count = 0;
    for (std::uint32_t k = 0; k < ng::node::link_slot_count; ++k) {
        const std::uint16_t slot = load_u16(rdram, current_node + ng::node::link_slots + 2 * k);
        if (slot == 0 || !ng::has_link(rdram, graph, slot - 1)) continue;
        const std::uint32_t link = ng::link_at(rdram, graph, slot - 1u);
        const std::int32_t a = load_u16(rdram, link + ng::link::node_a);
        const std::int32_t b = load_u16(rdram, link + ng::link::node_b);
        const std::uint8_t kind = vexo::load_u8(rdram, link + ng::link::kind);
        if (a == current && ng::has_node(rdram, graph, b)) candidates[count++] = {b, kind};
        if (b == current && ng::has_node(rdram, graph, a)) candidates[count++] = {a, kind};
    }

    const std::uint32_t move_flags = load_u32(rdram, player + bigrec::move_flags);
    const bool climbs = (move_flags & flag_climbs) != 0;
    const float sentinel = load_f32(rdram, best_sentinel);
    float best = to_current;
    std::int32_t chosen = current;
    bool special_seen = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t node = ng::node_at(rdram, graph, static_cast<std::uint32_t>(candidates[i].node));
        const std::uint16_t flags = load_u16(rdram, node + ng::node::flags);
        const Point there = load_point(rdram, node + ng::node::position);
        if ((flags & node_climb) != 0 && (move_flags & (flag_climbs | flag_flies)) == 0) continue;
        const std::uint8_t kind = candidates[i].kind;
        const bool special = kind == 3 || kind == 5 || kind == 10 || (!climbs && (flags & node_special) != 0);
        if (special) {
            // A special link is taken only toward a node nearer in height than the current one.
            if (!(absolute(there.y - at.y) < height_here)) continue;
            if (!special_seen) best = load_f32(rdram, special_best);
            special_seen = true;
        }
        const float d = distance_sq(at, there);
        if (!(d < best || best == sentinel)) continue;
        if (sweep_clear(rdram, ctx, player, {there.x, there.y + load_f32(rdram, sweep_raise), there.z})) {
            best = d;
            chosen = candidates[i].node;
        }
    }
    if (chosen != current) store_u32(rdram, record + objb::prev_node, static_cast<std::uint32_t>(current));
    store_u32(rdram, record + objb::cur_node, static_cast<std::uint32_t>(chosen));
}

// a0 graph, a1 node n, a2 node m or -1, a3 output list, stack word mode: lists the nodes one
// link away from n, forward (mode 0) or backward, in link order; with m, sorted by distance
// to m. v0 the count. Links with an end outside the graph list nothing. The list holds the
// room the game's caller gives it (64 words); the nodes past that are not listed.
GAME_FUNCTION(objb_node_neighbours) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const auto m = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    const bool backward = vexo::stack_arg_u32(rdram, ctx, 0) != 0;
    const bool toward = m != -1 && ng::has_node(rdram, graph, m);

    std::uint32_t count = 0;
    auto append = [&](std::int32_t node) {
        if (count < ng::neighbour_capacity) store_u32(rdram, out + 4 * count++, static_cast<std::uint32_t>(node));
    };
    for (std::int32_t e = 0; e < load_s32(rdram, graph + ng::link_count) && count < ng::neighbour_capacity; ++e) {
        const std::uint32_t link = ng::link_at(rdram, graph, static_cast<std::uint32_t>(e));
        const std::int32_t a = load_u16(rdram, link + ng::link::node_a);
        const std::int32_t b = load_u16(rdram, link + ng::link::node_b);
        if (!ng::has_node(rdram, graph, a) || !ng::has_node(rdram, graph, b)) continue;
        const std::uint8_t kind = vexo::load_u8(rdram, link + ng::link::kind);
        if (!backward) {
            if (a == n && kind != kind_one_way) append(b);
            if (b == n && two_way(kind)) append(a);
        } else {
            if (b == n) append(a);
            if (a == n && two_way(kind)) append(b);
            if (toward && a == n && b == m &&
                (load_u16(rdram, ng::node_at(rdram, graph, static_cast<std::uint32_t>(m)) + ng::node::flags) &
                 node_listed_back) != 0)
                append(m);
        }
    }

    if (toward && count >= 2) {
        const Point target = load_point(rdram, ng::node_at(rdram, graph, static_cast<std::uint32_t>(m)));
        auto distance_of = [&](std::uint32_t i) {
            const auto node = static_cast<std::uint32_t>(load_s32(rdram, out + 4 * i));
            return distance_sq(load_point(rdram, ng::node_at(rdram, graph, node)), target);
        };
        for (std::uint32_t i = 0; i + 1 < count; ++i) {
            for (std::uint32_t j = i + 1; j < count; ++j) {
                if (distance_of(j) < distance_of(i)) {
                    const std::uint32_t a = load_u32(rdram, out + 4 * i);
                    store_u32(rdram, out + 4 * i, load_u32(rdram, out + 4 * j));
                    store_u32(rdram, out + 4 * j, a);
                }
            }
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(count));
}

}  // namespace game
