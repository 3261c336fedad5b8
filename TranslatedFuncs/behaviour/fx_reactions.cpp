// How an element reacts when it ends and when it touches the level: the event, follow-up effect
// and sound of its reaction-table row, then the contact's own aftermath.

#include "../support/abi.hpp"
#include "../world/type_records.hpp"
#include "fx_element_access.hpp"
#include "fx_element_records.hpp"
#include "fx_end_sequence.hpp"
#include "fx_reaction_rows.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_u32;
namespace el = effect::element;
namespace rx = effect::reaction;
namespace contact = effect::contact;
using effect::access::effect_id;
using effect::access::response;
using effect::access::set_flags;
using effect::access::type_kind;

constexpr std::uint16_t id_final_draw = 5000;
constexpr std::uint16_t follow_up_on_actor = 2223;
constexpr std::int32_t contact_d1_facing = -3;
constexpr std::int32_t contact_d2_facing = -2;
constexpr std::int32_t surface_facing = -5;
constexpr std::int32_t surface_code_a = 7;
constexpr std::int32_t surface_code_b = 8;

std::uint32_t definition_flags(const std::uint8_t* rdram, std::uint32_t element) {
    return load_u32(rdram, load_u32(rdram, element + el::definition) + effect::entry::flags);
}

// Each reaction of the row runs on its own; the event goes to the element itself.
void react_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t row, std::uint32_t point,
              std::int32_t facing) {
    const rx::Row r = rx::read_row(rdram, element, row);
    const math::Vec3 at = math::load_vec3(rdram, point);
    if (r.event != rx::none) rx::send_event(rdram, ctx, element, element, r.event, at, r.event_word_a, r.event_word_b);
    if (r.follow_up != rx::none) rx::spawn_at_contact(rdram, ctx, element, r.follow_up, at, facing);
    if (r.sound != rx::none) rx::play_sound(rdram, ctx, r.sound, at);
}

void damp_angle_rates(std::uint8_t* rdram, std::uint32_t element) {
    const float damping = vexo::load_f32(rdram, element + rx::angle_rate_damping);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t at = element + el::angle_rates + 4 * i;
        vexo::store_f32(rdram, at, vexo::load_f32(rdram, at) * damping);
    }
}

// Contact D: the reactions at its point, then the damping, the flag and the removal by the
// third response code.
void hit_contact_d(std::uint8_t* rdram, MipsContext* ctx, std::int32_t facing) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    react_at(rdram, ctx, element, rx::row_contact, contact::d_point, facing);
    damp_angle_rates(rdram, element);
    set_flags(rdram, element, rx::flag_surface_or_d_reacted);
    if (response(rdram, element, 2) == rx::response_remove) rx::remove_element(rdram, ctx, element);
}

// The end follow-up of a bolt-like element that rides on an actor is the actor's hit effect.
std::uint16_t end_follow_up(const std::uint8_t* rdram, std::uint32_t element, std::uint16_t follow_up) {
    if ((load_u32(rdram, element + el::flags) & el::flag_rides_target) == 0) return follow_up;
    const std::uint32_t target = load_u32(rdram, element + el::target);
    if (target == 0) return follow_up;
    const std::int32_t kind = type_kind(rdram, target);
    if (kind != type_record::kind_player_body && kind != type_record::kind_actor) return follow_up;
    switch (effect_id(rdram, element)) {
        case 46:
        case 48:
        case 49:
        case 50:
        case 4019:
            return follow_up_on_actor;
        default:
            return follow_up;
    }
}

}  // namespace

// a0 element: the end reactions (the surface row while on a surface), and the last drawing of
// the models of a kind-5000 element.
GAME_FUNCTION(fx_element_end) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const bool on_surface = call(rdram, ctx, fx_element_alt_slots, {element}) == 1;
    const rx::Row r = rx::read_row(rdram, element, on_surface ? rx::row_end_on_surface : rx::row_end);
    const math::Vec3 at = math::load_vec3(rdram, element + el::position);
    if (r.event != rx::none) rx::send_event(rdram, ctx, element, element, r.event, at, r.event_word_a, r.event_word_b);
    if (r.follow_up != rx::none) {
        const auto facing = static_cast<std::int8_t>(vexo::load_u8(rdram, element + el::facing));
        call(rdram, ctx, fx_spawn_from_element,
             {element, end_follow_up(rdram, element, r.follow_up), static_cast<std::uint32_t>(facing), rx::follow_up_flag});
    }
    if (r.sound != rx::none) rx::play_sound(rdram, ctx, r.sound, at);
    if (effect_id(rdram, element) == id_final_draw) effect::pool::release_attachments(rdram, ctx, element);
}

// a0 element: contact C reacts once per element when its definition asks for it.
GAME_FUNCTION(fx_element_hit_contact_c) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const bool reacted = (load_u32(rdram, element + el::flags) & rx::flag_contact_c_reacted) != 0;
    if (!(reacted && (definition_flags(rdram, element) & rx::def_contact_c_once) != 0))
        react_at(rdram, ctx, element, rx::row_contact, contact::c_point, vexo::load_s32(rdram, contact::c_facing));
    damp_angle_rates(rdram, element);
    set_flags(rdram, element, rx::flag_contact_c_reacted);
    if (response(rdram, element, 1) == rx::response_remove) rx::remove_element(rdram, ctx, element);
}

// a0 element: contact D of kind 1.
GAME_FUNCTION(fx_element_hit_contact_d1) { hit_contact_d(rdram, ctx, contact_d1_facing); }

// a0 element: contact D of any other kind.
GAME_FUNCTION(fx_element_hit_contact_d2) { hit_contact_d(rdram, ctx, contact_d2_facing); }

// a0 element: the surface contact, with rows of their own for surface codes 7 and 8.
GAME_FUNCTION(fx_element_hit_surface) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const std::int32_t code = vexo::load_s32(rdram, contact::surface_code);
    const std::uint32_t row =
        code == surface_code_a || code == surface_code_b ? static_cast<std::uint32_t>(code) : rx::row_surface;
    react_at(rdram, ctx, element, row, contact::surface_point, surface_facing);
    set_flags(rdram, element, rx::flag_surface_or_d_reacted);
    if ((definition_flags(rdram, element) & rx::def_surface_removes) != 0) rx::remove_element(rdram, ctx, element);
}

// a0 element: v0 its owner record.
GAME_FUNCTION(fx_element_owner) { vexo::return_s32(ctx, vexo::load_s32(rdram, vexo::arg_u32(ctx, 0) + el::owner)); }

}  // namespace game
