// How the pursuit type perceives the first large record: it picks the waypoint that leads
// away from it, fills the second record of its target block about it itself, and tests
// whether it is within reach. Without a large record there is nobody to sense or reach: the
// second record names no object and the reach test fails.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "pursuit_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;

constexpr std::uint32_t heading_offset = 0x800FBFD8;
constexpr std::uint32_t steer_scale = 0x800FBFDC;
constexpr std::uint32_t least_waypoint_distance = 0x800FBFE0;
constexpr std::uint32_t unmeasured_distance = 0x800FC0D8;
constexpr std::uint32_t attack_reach_scale = 0x800FC0DC;
constexpr std::uint32_t reach_scale = 0x800FC0E0;

constexpr std::int8_t attack_state = 6;
constexpr std::uint8_t link_both_ways = 1, link_from_first_end = 2;
constexpr std::uint16_t variant_field = 0x1F;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

std::uint32_t pursued(std::uint8_t* rdram, MipsContext* ctx) {
    return abi::call(rdram, ctx, obj_get_34, {pursuit::pursued_holder});
}

// Fills a target record (kind, object, angle) about `point`, as seen from `position`.
void fill_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t target, float angle,
                 math::Vec3 point, math::Vec3 position) {
    const math::Vec3 d{point.x - position.x, point.y - position.y, point.z - position.z};
    vexo::store_u32(rdram, record + aim::code, 0);
    vexo::store_u32(rdram, record + aim::object, target);
    vexo::store_f32(rdram, record + aim::turn, angle);
    math::store_vec3(rdram, record + aim::point, point);
    math::store_vec3(rdram, record + aim::delta, d);
    vexo::store_f32(rdram, record + aim::delta_length, math::call_sqrtf(rdram, ctx, d.x * d.x + d.y * d.y + d.z * d.z));
    math::store_vec3(rdram, record + aim::flat_point, {point.x, 0.0f, point.z});
    math::store_vec3(rdram, record + aim::flat_delta, {d.x, 0.0f, d.z});
    vexo::store_f32(rdram, record + aim::flat_length, math::call_sqrtf(rdram, ctx, d.x * d.x + d.z * d.z));
}

// The reach of the actor's kind: the smaller of its two reach values where both variant
// fields are set, the one of the field that is set, else none.
float kind_reach(const std::uint8_t* rdram, std::uint32_t sub) {
    const bool near_field = (vexo::load_u16(rdram, sub + type_record::variant_masks) & variant_field) != 0;
    const bool far_field = (vexo::load_u16(rdram, sub + type_record::variant_masks + 2) & variant_field) != 0;
    const float near_reach = f32(rdram, sub + type_record::reach_near);
    const float far_reach = f32(rdram, sub + type_record::reach_far);
    if (near_field && far_field) return far_reach > near_reach ? near_reach : far_reach;
    if (near_field) return near_reach;
    if (far_field) return far_reach;
    return 0.0f;
}

}  // namespace

// a2 the target block: the first record about the actor's first target, the second about
// the pursued record, with the height of the actor's goal and the angle of a steer toward
// the waypoint that leads away from it.
GAME_FUNCTION(actor_pursuit_sense) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    abi::StackFrame frame(ctx, 2 * math::vec3_bytes);
    const std::uint32_t from = frame.at(0);
    const std::uint32_t waypoint = frame.at(math::vec3_bytes);
    math::store_vec3(rdram, waypoint, {0.0f, 0.0f, 0.0f});
    const std::uint32_t p = pursued(rdram, ctx);
    math::store_vec3(rdram, from, p != 0 ? math::load_vec3(rdram, p + object::position) : math::Vec3{});

    abi::call(rdram, ctx, obj_aim_track_b,
              {obj, actor, vexo::load_u32(rdram, actor + brain::reference_object), block + aim::pair_reference});
    const std::uint32_t found = abi::call(rdram, ctx, actor_waypoint_pick, {obj, actor, from, waypoint});
    vexo::store_u32(rdram, actor + pursuit::no_waypoint, found == 0 ? 1 : 0);

    const math::Vec3 position = math::load_vec3(rdram, obj + object::position);
    const math::Vec3 w = math::load_vec3(rdram, waypoint);
    math::store_vec3(rdram, waypoint, {w.x - position.x, w.y - position.y, w.z - position.z});
    abi::call(rdram, ctx, math_vec_xz_angle, {waypoint});
    const float heading = vexo::fpr_f32(ctx, 0) + f32(rdram, heading_offset);
    vexo::store_f32(rdram, actor + brain::goal_heading, heading);

    abi::call(rdram, ctx, obj_kind_value_b, {obj});
    const float r = vexo::fpr_f32(ctx, 0);
    const float goal_height = f32(rdram, actor + brain::goal_height);
    const float probe_x = position.x + r * math::call_sinf(rdram, ctx, heading);
    const float probe_z = position.z + r * math::call_cosf(rdram, ctx, heading);
    abi::call(rdram, ctx, obj_steer_angle,
              {obj, math::bits(probe_x), math::bits(goal_height), math::bits(probe_z), p,
               vexo::load_u32(rdram, steer_scale)});
    const float angle = vexo::fpr_f32(ctx, 0);

    math::Vec3 q = math::load_vec3(rdram, from);
    q.y = goal_height;
    fill_record(rdram, ctx, block + aim::pair_target, p, angle, q, position);
}

// a2 the point to flee, a3 the output point: v0 1 when a neighbour of the actor's current
// node lies beyond the actor, seen from the point, through a link usable from there; the
// farthest from the point is chosen and becomes the goal and the next node.
GAME_FUNCTION(actor_waypoint_pick) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t flee = vexo::arg_u32(ctx, 2);
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    if (vexo::load_s32(rdram, ng::holder + ng::node_count) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const math::Vec3 b = math::load_vec3(rdram, obj + object::position);
    const math::Vec3 q = math::load_vec3(rdram, flee);
    const float away_x = b.x - q.x, away_z = b.z - q.z;

    constexpr std::uint32_t list_bytes = 4 * ng::neighbour_capacity;
    abi::StackFrame frame(ctx, 2 * list_bytes);
    const std::uint32_t neighbours = frame.at(0);
    const std::uint32_t links = frame.at(list_bytes);
    const std::int16_t current = vexo::load_s16(rdram, actor + brain::current_node);
    const auto n = static_cast<std::int32_t>(abi::call(
        rdram, ctx, path_node_neighbours,
        {ng::holder, static_cast<std::uint32_t>(static_cast<std::int32_t>(current)), neighbours, links}));
    if (n == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }

    float best = f32(rdram, least_waypoint_distance);
    std::int32_t choice = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t link =
            abi::call(rdram, ctx, objb_array_elem_at8, {ng::holder, vexo::load_u32(rdram, links + 4 * i)});
        const std::uint8_t kind = vexo::load_u8(rdram, link + ng::link::kind);
        const bool usable = kind == link_both_ways ||
                            (kind == link_from_first_end && vexo::load_s16(rdram, link + ng::link::node_a) == current);
        if (!usable) continue;
        const std::uint32_t neighbour = vexo::load_u32(rdram, neighbours + 4 * i);
        const std::uint32_t node = abi::call(rdram, ctx, objb_array_elem, {ng::holder, neighbour});
        const math::Vec3 p = math::load_vec3(rdram, node + ng::node::position);
        if ((p.x - b.x) * away_x + (p.z - b.z) * away_z > 0.0f) {
            abi::call(rdram, ctx, math_vec3_dist_sq, {flee, node});
            const float s = vexo::fpr_f32(ctx, 0);
            if (s > best) {
                best = s;
                choice = static_cast<std::int32_t>(neighbour);
            }
        }
    }

    if (choice != -1) {
        vexo::store_u16(rdram, actor + brain::next_node, static_cast<std::uint16_t>(choice));
        vexo::store_u16(rdram, actor + brain::goal_node, static_cast<std::uint16_t>(choice));
        const std::uint32_t node = abi::call(rdram, ctx, objb_array_elem, {ng::holder, static_cast<std::uint32_t>(choice)});
        math::store_vec3(rdram, out, math::load_vec3(rdram, node + ng::node::position));
        vexo::return_s32(ctx, 1);
        return;
    }
    math::store_vec3(rdram, out, b);
    vexo::store_u16(rdram, actor + brain::goal_node, static_cast<std::uint16_t>(current));
    vexo::store_u16(rdram, actor + brain::next_node, static_cast<std::uint16_t>(current));
    vexo::return_s32(ctx, 0);
}

// a2 a float for the distance or 0: v0 1 when the pursued record is within the reach of an
// actor of the first variant (by its kind's reach, wider while attacking, plus the pursued
// record's own radius). Other variants, and every actor while there is no pursued record,
// never reach it and report the unmeasured distance.
GAME_FUNCTION(actor_target_in_range) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t distance_out = vexo::arg_u32(ctx, 2);
    const std::uint32_t p = pursued(rdram, ctx);
    std::int32_t result = 0;
    float distance = f32(rdram, unmeasured_distance);
    if (p != 0 && static_cast<std::int32_t>(abi::call(rdram, ctx, actor_get_b187, {obj, actor})) == 0) {
        const math::Vec3 a = math::load_vec3(rdram, p + object::position);
        const math::Vec3 b = math::load_vec3(rdram, obj + object::position);
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        distance = math::call_sqrtf(rdram, ctx, dx * dx + dy * dy + dz * dz);
        const float reach = kind_reach(rdram, vexo::load_u32(rdram, obj + object::type_record));
        const bool attacking = vexo::load_s8(rdram, actor + brain::current_id) == attack_state;
        const float k = f32(rdram, attacking ? attack_reach_scale : reach_scale);
        const std::uint32_t p_sub = vexo::load_u32(rdram, p + object::type_record);
        if (distance < k * reach + f32(rdram, p_sub + type_record::value_b)) result = 1;
    }
    if (distance_out != 0) vexo::store_f32(rdram, distance_out, distance);
    vexo::return_s32(ctx, result);
}

}  // namespace game
