// The kind-6 link choice of a computer-player record: when its path passes a node from which
// kind-6 links lead away, it scores those links one per call (far from its candidate
// characters, weighted by the distance to the goal), puts the chosen link's far node into the
// path after that node, and computes a steer point near the far node away from the candidates.
// link6_count drives the steps; a replan starts the choice again.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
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
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Cartridge data: the start of the score product, the length of a direction, and the factors
// of the steer point after a pick and on its later updates.
constexpr std::uint32_t score_start = 0x800FCA50;
constexpr std::uint32_t direction_length = 0x800FCA54;
constexpr std::uint32_t pick_spread = 0x800FCA58;
constexpr std::uint32_t average_spread = 0x800FCA5C;

constexpr std::uint8_t kind_choice = 6;
// The record holds six link slots and six direction slots; links past the sixth of a node
// (a patched level can have them) are not scored, and no more candidates are read.
constexpr std::uint32_t slot_capacity = 6;
constexpr std::uint32_t slot_size = 12;
constexpr std::uint32_t slot_node_b = 0;
constexpr std::uint32_t slot_node_a = 4;
constexpr std::uint32_t slot_score = 8;
constexpr std::uint32_t candidate_position = 0x08;
constexpr std::int32_t give_up_skip = 20;
constexpr std::uint32_t path_words = 4;

struct Vec {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

Vec load_vec(const std::uint8_t* rdram, std::uint32_t at) {
    return {load_f32(rdram, at), load_f32(rdram, at + 4), load_f32(rdram, at + 8)};
}

void store_vec(std::uint8_t* rdram, std::uint32_t at, const Vec& v) {
    store_f32(rdram, at, v.x);
    store_f32(rdram, at + 4, v.y);
    store_f32(rdram, at + 8, v.z);
}

std::int32_t field(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t offset) {
    return load_s32(rdram, record + offset);
}

void set_field(std::uint8_t* rdram, std::uint32_t record, std::uint32_t offset, std::int32_t value) {
    store_u32(rdram, record + offset, static_cast<std::uint32_t>(value));
}

std::uint32_t slot_at(std::uint32_t record, std::uint32_t k) { return record + objb::link6_slots + slot_size * k; }
std::uint32_t dir_at(std::uint32_t record, std::uint32_t k) { return record + objb::dir_slots + slot_size * k; }

std::uint32_t candidates_read(const std::uint8_t* rdram, std::uint32_t record) {
    const std::int32_t count = field(rdram, record, objb::cand_count);
    if (count < 0) return 0;
    return static_cast<std::uint32_t>(count) < slot_capacity ? static_cast<std::uint32_t>(count) : slot_capacity;
}

// Calls f(number, link) for the kind-6 links leading away from a node, in link order, until
// it returns false.
template <typename F>
void each_choice_link(const std::uint8_t* rdram, std::int32_t node, F&& f) {
    std::uint32_t number = 0;
    for (std::int32_t e = 0; e < load_s32(rdram, ng::holder + ng::link_count); ++e) {
        const std::uint32_t link = ng::link_at(rdram, ng::holder, static_cast<std::uint32_t>(e));
        if (vexo::load_u16(rdram, link + ng::link::node_a) != node ||
            vexo::load_u8(rdram, link + ng::link::kind) != kind_choice)
            continue;
        if (!f(number++, link)) return;
    }
}

std::uint32_t choice_link_count(const std::uint8_t* rdram, std::int32_t node) {
    std::uint32_t count = 0;
    each_choice_link(rdram, node, [&](std::uint32_t, std::uint32_t) { return ++count < slot_capacity; });
    return count;
}

Vec node_position(const std::uint8_t* rdram, std::int32_t node) {
    return load_vec(rdram, ng::node_at(rdram, ng::holder, static_cast<std::uint32_t>(node)) + ng::node::position);
}

// The steer point near a node, away from the candidates: the sum of their directions, scaled
// by a spread over their number and by the node entry's scale.
void place_point(std::uint8_t* rdram, std::uint32_t record, std::int32_t node, std::uint32_t spread) {
    const std::uint32_t count = candidates_read(rdram, record);
    Vec a;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Vec d = load_vec(rdram, dir_at(record, i));
        a.x += d.x;
        a.y += d.y;
        a.z += d.z;
    }
    const float factor = load_f32(rdram, spread) / static_cast<float>(field(rdram, record, objb::cand_count));
    const float scale =
        load_f32(rdram, ng::entry_at(rdram, ng::holder, static_cast<std::uint32_t>(node)) + ng::entry::scale);
    const Vec at = node_position(rdram, node);
    store_vec(rdram, record + objb::link6_point,
              {at.x + a.x * factor * scale, at.y + a.y * factor * scale, at.z + a.z * factor * scale});
}

std::int32_t find_link(std::uint8_t* rdram, MipsContext* ctx, std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(abi::call(
        rdram, ctx, objb_find_link, {ng::holder, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)}));
}

}  // namespace

// a0 the record: one step of the choice. v0 1 when it has nothing more to do, 0 while it
// needs further calls.
GAME_FUNCTION(objb_link6_update) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (field(rdram, record, objb::link6_count) == 0) {
        abi::call(rdram, ctx, objb_link6_start, {record});
        return;
    }
    const std::int32_t node = field(rdram, record, objb::link6_node);
    if (node != -1 && field(rdram, record, objb::link6_total) == 0)
        set_field(rdram, record, objb::link6_total, static_cast<std::int32_t>(choice_link_count(rdram, node)));
    const std::int64_t m = field(rdram, record, objb::link6_count);
    const std::int64_t t = field(rdram, record, objb::link6_total);
    if (m > 0 && m <= t)
        abi::call(rdram, ctx, objb_link6_score, {record});
    else if (m == t + 1)
        abi::call(rdram, ctx, objb_link6_pick, {record});
    else if (m == t + 2)
        abi::call(rdram, ctx, objb_link6_average, {record});
    else
        vexo::return_s32(ctx, 1);
}

// a0 the record: the first of the four path nodes with a kind-6 link becomes link6_node and
// the choice starts (v0 0); v0 1 when none has one.
GAME_FUNCTION(objb_link6_start) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    set_field(rdram, record, objb::link6_node, -1);
    set_field(rdram, record, objb::link6_total, 0);
    for (std::uint32_t k = 0; k < path_words; ++k) {
        const std::int32_t node = field(rdram, record, objb::path + 4 * k);
        bool found = false;
        each_choice_link(rdram, node, [&](std::uint32_t, std::uint32_t) {
            found = true;
            return false;
        });
        if (found) {
            set_field(rdram, record, objb::link6_count, field(rdram, record, objb::link6_count) + 1);
            set_field(rdram, record, objb::link6_node, node);
            vexo::return_s32(ctx, 0);
            return;
        }
    }
    vexo::return_s32(ctx, 1);
}

// a0 the record: scores kind-6 link number link6_count - 1 of link6_node by how the directions
// from the candidates to its far node agree, times the far node's squared distance to the
// goal. v0 0.
GAME_FUNCTION(objb_link6_score) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const auto k = static_cast<std::uint32_t>(field(rdram, record, objb::link6_count) - 1);
    std::int32_t far = -1;
    each_choice_link(rdram, field(rdram, record, objb::link6_node), [&](std::uint32_t number, std::uint32_t link) {
        if (number >= slot_capacity) return false;
        const std::int32_t b = vexo::load_u16(rdram, link + ng::link::node_b);
        if (number == k) far = b;
        store_u32(rdram, slot_at(record, number) + slot_node_b, static_cast<std::uint32_t>(b));
        store_u32(rdram, slot_at(record, number) + slot_node_a, vexo::load_u16(rdram, link + ng::link::node_a));
        return number < k;
    });
    vexo::return_s32(ctx, 0);
    if (k >= slot_capacity || !ng::has_node(rdram, ng::holder, far)) {
        set_field(rdram, record, objb::link6_count, field(rdram, record, objb::link6_count) + 1);
        return;
    }

    // A goal outside the graph weighs every link alike, with no distance.
    const std::int32_t goal = field(rdram, record, objb::goal_node);
    float d = 0.0f;
    if (ng::has_node(rdram, ng::holder, goal)) {
        abi::call(rdram, ctx, math_vec3_dist_sq,
                  {ng::node_at(rdram, ng::holder, static_cast<std::uint32_t>(far)),
                   ng::node_at(rdram, ng::holder, static_cast<std::uint32_t>(goal))});
        d = vexo::fpr_f32(ctx, 0);
    }
    const float q = load_f32(rdram, score_start);
    Vec p{q, q, q};
    const Vec b = node_position(rdram, far);
    const std::uint32_t count = candidates_read(rdram, record);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t candidate = load_u32(rdram, record + objb::cand + 4 * i);
        if (candidate == 0) break;
        const Vec c = load_vec(rdram, candidate + candidate_position);
        Vec v{b.x - c.x, b.y - c.y, b.z - c.z};
        const float len = math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
        if (len != 0.0f) {
            const float to_unit = load_f32(rdram, direction_length) / len;
            v = {v.x * to_unit, v.y * to_unit, v.z * to_unit};
        }
        store_vec(rdram, dir_at(record, k), v);
        p = {p.x * v.x, p.y * v.y, p.z * v.z};
    }
    float s = p.x + p.y + p.z;
    if (field(rdram, record, objb::cand_count) == 1 && s < 0.0f) s = -s;
    store_f32(rdram, slot_at(record, k) + slot_score, s * d);
    set_field(rdram, record, objb::link6_count, field(rdram, record, objb::link6_count) + 1);
    vexo::return_s32(ctx, 0);
}

// a0 the record: picks the last slot with a positive score, puts its far node into the path
// after link6_node and computes the steer point (v0 0); gives up (v0 1) when no slot scores,
// the path does not go on past link6_node, or the far node is not linked to both.
GAME_FUNCTION(objb_link6_pick) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t count = candidates_read(rdram, record);
    const std::int32_t node = field(rdram, record, objb::link6_node);
    auto give_up = [&] {
        set_field(rdram, record, objb::link6_total, 0);
        set_field(rdram, record, objb::link6_count, field(rdram, record, objb::link6_count) + give_up_skip);
        vexo::return_s32(ctx, 1);
    };

    std::uint32_t best = count;
    for (std::uint32_t i = 0; i < count; ++i)
        if (load_f32(rdram, slot_at(record, i) + slot_score) > 0.0f) best = i;
    if (best == count) return give_up();
    const std::int32_t far = field(rdram, slot_at(record, best), slot_node_b);
    if (!ng::has_node(rdram, ng::holder, far)) return give_up();

    std::uint32_t j = 0;
    while (j < path_words - 1 && field(rdram, record, objb::path + 4 * j) != node) ++j;
    if (j == path_words - 1) return give_up();
    const std::int32_t after = field(rdram, record, objb::path + 4 * (j + 1));
    if (after == -1) return give_up();
    if (find_link(rdram, ctx, node, far) == -1 || find_link(rdram, ctx, after, far) == -1) return give_up();

    for (std::uint32_t place = path_words - 1; place > j; --place) {
        if (field(rdram, record, objb::path + 4 * (place - 1)) == node) {
            set_field(rdram, record, objb::path + 4 * place, far);
            break;
        }
        set_field(rdram, record, objb::path + 4 * place, field(rdram, record, objb::path + 4 * (place - 1)));
    }
    place_point(rdram, record, far, pick_spread);
    set_field(rdram, record, objb::link6_count, field(rdram, record, objb::link6_count) + 1);
    set_field(rdram, record, objb::link6_choice, far);
    vexo::return_s32(ctx, 0);
}

// a0 the record: computes the steer point near the chosen node again from the current
// directions. v0 1.
GAME_FUNCTION(objb_link6_average) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t choice = field(rdram, record, objb::link6_choice);
    if (field(rdram, record, objb::cand_count) != 0 && ng::has_node(rdram, ng::holder, choice))
        place_point(rdram, record, choice, average_spread);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
