// An element that stops at an object contact: stuck at the contact point, attached to the hit
// part (carried in the part's frame from then on), and the links its hit makes on the object.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "fx_element_access.hpp"
#include "fx_element_records.hpp"
#include "fx_reaction_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using math::Vec3;
using vexo::load_u32;
namespace el = effect::element;
namespace rx = effect::reaction;
namespace contact = effect::contact;
namespace k = effect::reaction_constants;
using effect::access::effect_id;
using effect::access::is_player;
using effect::access::scaled_to;
using effect::access::set_flags;
using effect::access::type_kind;

constexpr std::uint32_t matrix_bytes = 64;
constexpr std::int8_t stuck_countdown = 127;
constexpr std::uint32_t falloff_level = 3;
constexpr std::int32_t kind_no_slide = 6;
constexpr std::uint32_t link_player_bolt = 8, link_player_beam = 16, link_bolt = 0x80, link_beam = 0x100;
constexpr std::uint16_t id_beam = 19;
constexpr std::int32_t type_code_a = 4, type_code_b = 1;

bool bolt(std::uint16_t id) { return id == 5 || id == 23 || id == 57; }

// Bolts that hit situations 2 and 5 slide when their impact starts; kind 23 falls faster.
void mark_slide(std::uint8_t* rdram, std::uint32_t element, std::int32_t situation, std::uint32_t gravity) {
    const std::uint16_t id = effect_id(rdram, element);
    if (!bolt(id) || (situation != 5 && situation != 2)) return;
    set_flags(rdram, element, rx::flag_slide_impact);
    if (id == 23) vexo::store_f32(rdram, element + el::gravity, vexo::load_f32(rdram, gravity));
}

}  // namespace

// a0 element, a1 situation: the element stops at the contact point, pushed a random way out
// along the contact vector.
GAME_FUNCTION(fx_element_stick_point) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const auto situation = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    set_flags(rdram, element, el::flag_stuck);
    const Vec3 v = math::load_vec3(rdram, contact::vector);
    math::store_vec3(rdram, element + el::position, math::load_vec3(rdram, contact::object_point));
    math::store_vec3(rdram, element + el::velocity, v);
    const Vec3 a = scaled_to(rdram, ctx, v, vexo::load_f32(rdram, k::stick_direction_length));
    math::store_vec3(rdram, element + el::direction, a);
    vexo::set_fpr_f32(ctx, 12, vexo::load_f32(rdram, k::stick_push_out));
    vexo::set_fpr_f32(ctx, 14, 0.0f);
    math_rand_range(rdram, ctx);
    const float out = vexo::fpr_f32(ctx, 0);
    const Vec3 p = math::load_vec3(rdram, element + el::position);
    math::store_vec3(rdram, element + el::position, {p.x + a.x * out, p.y + a.y * out, p.z + a.z * out});
    vexo::store_u8(rdram, element + el::part_index, static_cast<std::uint8_t>(stuck_countdown));
    set_flags(rdram, element, el::flag_impact);
    mark_slide(rdram, element, situation, k::stick_point_gravity);
}

// a0 element, a1 float matrix of the hit part or 0 (then the part's matrix is read), a2
// situation: the element rides on the part from now on, its contact point and velocity held
// in the part's frame.
GAME_FUNCTION(fx_element_stick_part) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    std::uint32_t part_matrix = vexo::arg_u32(ctx, 1);
    const auto situation = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t hit = load_u32(rdram, contact::object);
    const std::uint32_t part = load_u32(rdram, contact::part_index);

    abi::StackFrame frame(ctx, 2 * matrix_bytes + math::vec3_bytes);
    const std::uint32_t inverse = frame.at(0);
    const std::uint32_t local_velocity = frame.at(2 * matrix_bytes);
    if (part_matrix == 0) {
        part_matrix = frame.at(matrix_bytes);
        call(rdram, ctx, math_mtx_build_d,
             {part_matrix, load_u32(rdram, hit + object::matrix_word) + part * effect::hit_object::matrix_size});
    }
    call(rdram, ctx, math_mtx_build_a, {inverse, part_matrix});
    call(rdram, ctx, math_mtx_xform_point, {inverse, contact::object_point, element + el::local_position});
    const Vec3 v = scaled_to(rdram, ctx, math::load_vec3(rdram, contact::vector),
                             vexo::load_f32(rdram, k::local_velocity_length));
    math::store_vec3(rdram, local_velocity, v);
    call(rdram, ctx, math_mtx_rotate_vec, {inverse, local_velocity, element + el::velocity});

    vexo::store_u32(rdram, element + el::target, hit);
    set_flags(rdram, element, el::flag_rides_target);
    vexo::store_u8(rdram, element + el::part_index, static_cast<std::uint8_t>(part));
    vexo::store_u8(rdram, element + el::hit_byte, vexo::load_u8(rdram, contact::part_byte));
    if (type_kind(rdram, hit) == type_record::kind_actor) {
        const std::uint32_t owner = load_u32(rdram, element + el::owner);
        const std::uint32_t from = owner != 0 ? owner + object::position : contact::object_point;
        call(rdram, ctx, obj_falloff_max, {hit, hit + object::brain, from, falloff_level});
    }
    if (type_kind(rdram, hit) != kind_no_slide) mark_slide(rdram, element, situation, k::stick_part_gravity);
    const std::uint16_t id = effect_id(rdram, element);
    if (id == 48 || id == 49) vexo::store_f32(rdram, element + el::age, 0.0f);
}

// a0 element: the object it hit gets the links of a bolt or beam hit, those of the player's
// own shots when the owner is a player.
GAME_FUNCTION(fx_element_link_hit) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const std::uint32_t hit = load_u32(rdram, contact::object);
    if (hit == 0 || vexo::load_u8(rdram, hit + object::record_class) != object::class_actor) return;
    const std::uint16_t id = effect_id(rdram, element);
    std::uint32_t bolt_link = 0, beam_link = 0;
    if (is_player(rdram, load_u32(rdram, element + el::owner))) {
        bolt_link = link_player_bolt;
        beam_link = link_player_beam;
    } else {
        const std::int32_t code = vexo::load_s32(rdram, load_u32(rdram, element + el::type_record));
        if (code != type_code_a && code != type_code_b) return;
        bolt_link = link_bolt;
        beam_link = link_beam;
    }
    if (bolt(id)) call(rdram, ctx, objlink_spawn, {hit, bolt_link, element});
    if (id == id_beam) call(rdram, ctx, objlink_spawn, {hit, beam_link, element});
}

}  // namespace game
