// The computer player's turning and movement output: it turns the owner's heading toward a point
// and writes the turn, look, strafe and forward inputs the controller reader writes for a
// player, so that the player-side movement code moves the owner. Also the look-input store and
// the owner type's rates scaled by the record's skill.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/type_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;

// Turning.
constexpr std::uint32_t wrap_above = 0x800FC848;          // f32: an angle above it is brought down by
constexpr std::uint32_t wrap_down_by = 0x800FC84C;        // f32
constexpr std::uint32_t wrap_below = 0x800FC850;          // f32: an angle below it is brought up by
constexpr std::uint32_t wrap_up_by = 0x800FC854;          // f32
constexpr std::uint32_t full_turn_negative = 0x800FC858;  // f32: turn input for a negative angle
constexpr std::uint32_t full_turn_positive = 0x800FC85C;  // f32
constexpr std::uint32_t fine_turn_limit = 0x800FC860;     // f32, times the caller's factor
constexpr std::uint32_t coarse_step = 0x800FC868;         // f64, times the skill's turn rate
constexpr std::uint32_t look_scale = 0x800FC8A0;          // f32
constexpr std::uint32_t look_input_factor = 0x800FC8BC;   // f32

// Turn input bands: an angle beyond a band's limit (the first for positive angles, the second for
// negative ones) gives the full turn input times the band's share.
struct TurnBand {
    std::uint32_t positive_limit;
    std::uint32_t negative_limit;
    std::uint32_t share;  // 0: the full turn input
};
constexpr TurnBand turn_bands[] = {
    {0x800FC874, 0x800FC870, 0},
    {0x800FC87C, 0x800FC878, 0x800FC880},
    {0x800FC888, 0x800FC884, 0x800FC88C},
    {0x800FC894, 0x800FC890, 0x800FC898},
};
constexpr std::uint32_t last_band_share = 0x800FC89C;

// The constants of one movement routine.
struct MoveConstants {
    std::uint32_t turn_distance;         // f32: in free motion, turn only beyond it
    std::uint32_t facing_negative;       // f32: largest negative angle that counts as facing
    std::uint32_t facing_positive;       // f32
    std::uint32_t facing_forward;        // f32: forward input when facing in free motion
    std::uint32_t heading_offset;        // f32: added to the heading for the forward direction
    std::uint32_t length;                // f32: the corrected vector's length (toward the aim only)
    std::uint32_t climb_forward;         // f32
    std::uint32_t state15_down_forward;  // f32: the steer point lies lower than the owner
    std::uint32_t state15_forward;       // f32
};
constexpr MoveConstants toward_steer{0x800FC800, 0x800FC804, 0x800FC808, 0x800FC80C, 0x800FC814,
                                     0,          0x800FC818, 0x800FC81C, 0x800FC820};
constexpr MoveConstants toward_aim{0x800FC824, 0x800FC828, 0x800FC82C, 0x800FC830, 0x800FC834,
                                   0x800FC838, 0x800FC83C, 0x800FC840, 0x800FC844};

// While the world is in this state the coarse heading step is left out.
constexpr std::uint32_t world_state = 0x801660F4;
constexpr std::int32_t world_state_no_coarse_step = 3;

constexpr std::int32_t state_no_turn = 33;
constexpr std::int32_t state_ladder = 15;
constexpr std::uint32_t flag_free_motion = 0x1000;
constexpr std::uint32_t flags_climbing = 0x3000;

constexpr float movement_turn_factor = 2.0f;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

std::uint32_t owner_of(const std::uint8_t* rdram, std::uint32_t record) {
    return load_u32(rdram, record + objb::owner);
}

float type_rate(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t field) {
    const std::uint32_t type = load_u32(rdram, owner_of(rdram, record) + bigrec::type_rec);
    return f32(rdram, type + field);
}

float skill_of(const std::uint8_t* rdram, std::uint32_t record) { return f32(rdram, record + objb::skill); }

float call_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::initializer_list<std::uint32_t> args) {
    abi::call(rdram, ctx, function, args);
    return vexo::fpr_f32(ctx, 0);
}

float atan2_of(std::uint8_t* rdram, MipsContext* ctx, float y, float x) {
    vexo::set_fpr_f32(ctx, 12, y);
    vexo::set_fpr_f32(ctx, 14, x);
    abi::call(rdram, ctx, math_fatan2, {});
    return vexo::fpr_f32(ctx, 0);
}

float turn_toward(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t point) {
    return call_f0(rdram, ctx, objb_turn_toward, {record, point, math::bits(movement_turn_factor), math::bits(0.0f)});
}

void set_look(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, float value) {
    abi::call(rdram, ctx, objb_set_look, {record, math::bits(value)});
}

// What both movement routines work from: the way to the steer point, the owner's forward and
// right directions, and the direction across the line from the current node to the steer point.
struct Geometry {
    Vec3 way;
    float distance;
    float pitch;
    Vec3 forward;
    Vec3 right;
    Vec3 across;
};

Geometry geometry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t heading_offset) {
    const std::uint32_t owner = owner_of(rdram, record);
    const Vec3 steer = math::load_vec3(rdram, record + objb::steer_point);
    const Vec3 at = math::load_vec3(rdram, owner + bigrec::pos);
    Geometry g{};
    g.way = {steer.x - at.x, steer.y - at.y, steer.z - at.z};
    g.distance = math::call_sqrtf(rdram, ctx, (g.way.x * g.way.x + g.way.y * g.way.y) + g.way.z * g.way.z);
    g.pitch = atan2_of(rdram, ctx, g.way.y, math::call_sqrtf(rdram, ctx, g.way.x * g.way.x + g.way.z * g.way.z));

    const float heading = f32(rdram, owner + bigrec::heading) + f32(rdram, heading_offset);
    g.forward = {math::call_sinf(rdram, ctx, heading), 0.0f, math::call_cosf(rdram, ctx, heading)};
    g.right = {g.forward.z, 0.0f, -g.forward.x};

    const std::uint32_t node =
        abi::call(rdram, ctx, objb_array_elem, {nav_graph::holder, load_u32(rdram, record + objb::cur_node)});
    const Vec3 node_at = math::load_vec3(rdram, node + nav_graph::node::position);
    const Vec3 line = {node_at.x - steer.x, node_at.y - steer.y, node_at.z - steer.z};
    const float across = atan2_of(rdram, ctx, line.x, -line.z);
    g.across = {math::call_cosf(rdram, ctx, across), 0.0f, math::call_sinf(rdram, ctx, across)};
    return g;
}

float dot(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

Vec3 scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// Facing, in free motion: the signed angle r lies inside the routine's facing limits.
bool facing(const std::uint8_t* rdram, const MoveConstants& c, float r) {
    return r >= 0.0f ? r < f32(rdram, c.facing_positive) : -r < f32(rdram, c.facing_negative);
}

// The rules both routines end with: the ladder state's forward input and the hold.
void ladder_and_hold(std::uint8_t* rdram, std::uint32_t record, const MoveConstants& c) {
    const std::uint32_t owner = owner_of(rdram, record);
    if (load_s32(rdram, owner + bigrec::player_state) == state_ladder) {
        const bool lower = f32(rdram, record + objb::steer_point + 4) < f32(rdram, owner + bigrec::pos + 4);
        store_f32(rdram, owner + bigrec::forward_input, f32(rdram, lower ? c.state15_down_forward : c.state15_forward));
    }
    if (load_s32(rdram, record + objb::hold) != 0) {
        store_f32(rdram, owner + bigrec::strafe_input, 0.0f);
        store_f32(rdram, owner + bigrec::forward_input, 0.0f);
    }
}

float turn_input(const std::uint8_t* rdram, float angle, float full) {
    const float magnitude = std::fabs(angle);
    for (const TurnBand& band : turn_bands) {
        if (magnitude > f32(rdram, angle >= 0.0f ? band.positive_limit : band.negative_limit))
            return band.share == 0 ? full : full * f32(rdram, band.share);
    }
    return full * f32(rdram, last_band_share);
}

}  // namespace

// a0 record, a1 address of a point, a2 limit factor and a3 angle offset (float bits): turns the
// owner toward the point and sets its turn and look inputs; f0 the angle still to turn.
GAME_FUNCTION(objb_turn_toward) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    const float factor = math::float_arg(ctx, 2);
    const float offset = math::float_arg(ctx, 3);
    const std::uint32_t owner = owner_of(rdram, record);

    float angle = call_f0(rdram, ctx, obj_angle_to_point,
                          {owner, load_u32(rdram, point), load_u32(rdram, point + 4), load_u32(rdram, point + 8)}) +
                  offset;
    if (angle > f32(rdram, wrap_above))
        angle = angle - f32(rdram, wrap_down_by);
    else if (angle < f32(rdram, wrap_below))
        angle = angle + f32(rdram, wrap_up_by);
    const float full = f32(rdram, angle > 0.0f ? full_turn_positive : full_turn_negative);

    if (load_s32(rdram, owner + bigrec::player_state) != state_no_turn) {
        const std::uint32_t heading = owner + bigrec::heading;
        if (std::fabs(angle) <= f32(rdram, fine_turn_limit) * factor) {
            // Close enough to turn the rest at once; the turn input keeps its last value.
            store_f32(rdram, heading,
                      f32(rdram, heading) + angle * call_f0(rdram, ctx, objb_skill_turn_rate, {record}));
        } else {
            if (load_s32(rdram, world_state) != world_state_no_coarse_step) {
                const double rate = call_f0(rdram, ctx, objb_skill_turn_rate, {record});
                const float step =
                    static_cast<float>(static_cast<double>(angle) * (load_f64(rdram, coarse_step) * rate));
                store_f32(rdram, heading, f32(rdram, heading) + step);
                angle = angle - step;
            }
            store_f32(rdram, owner + bigrec::turn_input, turn_input(rdram, angle, full));
        }
    }

    const float aim = f32(rdram, record + objb::aim_elev) + f32(rdram, record + objb::aim_pitch);
    set_look(rdram, ctx, record, aim * f32(rdram, look_scale));
    math::return_f32(ctx, angle);
}

// a0 record: inputs that carry the owner toward the steer point.
GAME_FUNCTION(objb_move_toward) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (load_s32(rdram, record + objb::no_goal) != 0) return;
    const MoveConstants& c = toward_steer;
    const std::uint32_t owner = owner_of(rdram, record);
    const Geometry g = geometry(rdram, ctx, record, c.heading_offset);
    const std::uint32_t flags = load_u32(rdram, owner + bigrec::move_flags);
    const std::uint32_t steer = record + objb::steer_point;

    if ((flags & flag_free_motion) != 0) {
        if (g.distance > f32(rdram, c.turn_distance) && facing(rdram, c, turn_toward(rdram, ctx, record, steer)))
            store_f32(rdram, owner + bigrec::forward_input, f32(rdram, c.facing_forward));
    } else {
        turn_toward(rdram, ctx, record, steer);
        const float direction = atan2_of(rdram, ctx, g.way.z, g.way.x);
        const Vec3 way = {math::call_cosf(rdram, ctx, direction), 0.0f, math::call_sinf(rdram, ctx, direction)};
        store_f32(rdram, owner + bigrec::forward_input, dot(g.forward, way));
        const Vec3 sideways = scaled(g.across, dot(way, g.across));
        store_f32(rdram, owner + bigrec::strafe_input, dot(sideways, g.right));
    }

    if (load_s32(rdram, record + objb::climb_link) != 0 && (flags & flags_climbing) != 0) {
        set_look(rdram, ctx, record, g.pitch);
        store_f32(rdram, owner + bigrec::forward_input, f32(rdram, c.climb_forward));
    }
    ladder_and_hold(rdram, record, c);
}

// a0 record: the same, facing the target while moving (strafing), with the trigger control.
GAME_FUNCTION(objb_move_toward_aim) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const MoveConstants& c = toward_aim;
    const std::uint32_t owner = owner_of(rdram, record);
    const std::uint32_t steer = record + objb::steer_point;
    // A target record that names no player record has nothing to face or shoot at.
    const std::uint32_t target = load_u32(rdram, record + objb::target);
    const std::uint32_t target_player = target == 0 ? 0 : load_u32(rdram, target + bigrec::self);
    const bool on_special_link = load_s32(rdram, record + objb::special_link8) != 0 ||
                                 load_s32(rdram, record + objb::special_link4) != 0 ||
                                 load_s32(rdram, record + objb::link_step) != 0;
    if (target_player == 0 || on_special_link) {
        turn_toward(rdram, ctx, record, steer);
    } else {
        turn_toward(rdram, ctx, record, target_player + bigrec::pos);
        abi::call(rdram, ctx, objb_trigger_update, {record});
    }
    if (load_s32(rdram, record + objb::no_goal) != 0) return;

    const Geometry g = geometry(rdram, ctx, record, c.heading_offset);
    const std::uint32_t flags = load_u32(rdram, owner + bigrec::move_flags);
    if ((flags & flag_free_motion) != 0) {
        if (g.distance > f32(rdram, c.turn_distance) && facing(rdram, c, turn_toward(rdram, ctx, record, steer)))
            store_f32(rdram, owner + bigrec::forward_input, f32(rdram, c.facing_forward));
    } else {
        // The flat way to the steer point, with its share across the node line counted twice.
        const Vec3 flat = {g.way.x, 0.0f, g.way.z};
        const Vec3 across = scaled(g.across, dot(flat, g.across));
        Vec3 move = {flat.x + across.x, flat.y + across.y, flat.z + across.z};
        const float length = math::call_sqrtf(rdram, ctx, dot(move, move));
        if (length != 0.0f) move = scaled(move, f32(rdram, c.length) / length);
        store_f32(rdram, owner + bigrec::forward_input, dot(move, g.forward));
        store_f32(rdram, owner + bigrec::strafe_input, dot(move, g.right));
    }

    if ((flags & flags_climbing) != 0 &&
        (load_s32(rdram, record + objb::climb_link) != 0 || (flags & flag_free_motion) != 0)) {
        set_look(rdram, ctx, record, g.pitch);
        store_f32(rdram, owner + bigrec::forward_input, f32(rdram, c.climb_forward));
    }
    ladder_and_hold(rdram, record, c);
}

// a0 record, a1 value (float bits): the owner's look input.
GAME_FUNCTION(objb_set_look) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const float value = math::float_arg(ctx, 1) * f32(rdram, look_input_factor);
    if (record != 0) store_f32(rdram, owner_of(rdram, record) + bigrec::look_input, -value);
}

GAME_FUNCTION(objb_skill_turn_rate) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    math::return_f32(ctx, skill_of(rdram, record) * type_rate(rdram, record, type_record::kind11_turn_rate));
}

GAME_FUNCTION(objb_skill_param_2c) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    math::return_f32(ctx, skill_of(rdram, record) * type_rate(rdram, record, type_record::kind11_goal_caution));
}

GAME_FUNCTION(objb_skill_sq_param_38) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const float skill = skill_of(rdram, record);
    math::return_f32(ctx, (skill * skill) * type_rate(rdram, record, type_record::kind11_engage_speed));
}

GAME_FUNCTION(objb_skill_param_34) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    math::return_f32(ctx, skill_of(rdram, record) * type_rate(rdram, record, type_record::kind11_awareness));
}

}  // namespace game
