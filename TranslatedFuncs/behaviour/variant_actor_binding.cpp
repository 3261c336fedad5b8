// The variant actor's frame hook and its holders: it takes hold of the watched object when
// that is its second target, binds to and unbinds from a holder record, draws tinted, is
// handed over to the holder of an effect element and counts down while handed over.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/hit_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t draw_mode = 0x80103A50;
constexpr std::uint32_t tint = 0x80103A54;  // five floats
constexpr std::uint32_t draw_mode_tinted = 6;

constexpr std::uint32_t set_word160_at = 0x002A1464;
constexpr std::uint32_t draw_handler = 0x00296F1C;
constexpr std::uint32_t transform_handler = 0x00297544;

constexpr std::uint32_t state_flag_no_hold = 0x1000;
constexpr std::int32_t held_kind = 5;
constexpr std::int8_t countdown_reload = 15;
constexpr std::uint32_t state_holding = 21, state_bound = 10, state_unbound = 45;
constexpr std::uint32_t state_handed = 35, state_dropped = 6;
constexpr std::int8_t state_tinted_fade = 62;

constexpr std::uint32_t object_flags_bound = 0x30000;
constexpr std::uint32_t object_flag_follows = 0x20000000;
constexpr std::uint32_t object_flag_rides = 0x10000;

// Holder record of the binding pair.
constexpr std::uint32_t holder_scene_index = 0xF78;
constexpr std::uint32_t holder_floats = 0xF94;  // three, exchanged with the object's +0x50

// Effect element.
constexpr std::uint32_t element_flags = 0x5C;
constexpr std::uint32_t element_flag_holdable = 0x100;
constexpr std::uint16_t element_id_thrown = 49;

// Object fields of the hand-over (actor +0x1D8 and +0x1DC).
constexpr std::uint32_t handed_element = object::carried_element;
constexpr std::uint32_t handed_holder = object::word_320;
constexpr std::uint32_t hand_over_countdown = 0x358;  // f32
constexpr std::uint32_t shrinking = 0x1DC;            // actor offset, f32

constexpr std::uint32_t hand_over_time = 0x800FBDC0;
constexpr std::uint32_t holder_hold_value = 0x800FBDD8;
constexpr std::uint32_t shrink_step = 0x800FBDC8, shrink_floor = 0x800FBDD0;  // f64
constexpr std::uint32_t tint_0 = 0x800FBDDC, tint_1 = 0x800FBDE0, tint_3 = 0x800FBDE4;
constexpr std::uint32_t fade_rate = 0x800FBDE8, fade_base = 0x800FBDEC;
constexpr std::uint32_t pulse_rate = 0x800FBDF0, pulse_base = 0x800FBDF4, pulse_scale = 0x800FBDF8;

void copy_words(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) store_u32(rdram, to + 4 * i, load_u32(rdram, from + 4 * i));
}

void set_scene(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t index) {
    const auto anim =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, actor + brain::anim_id)));
    abi::call(rdram, ctx, scene_helper_b, {world::record, obj, index, anim});
}

void change_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t set, std::uint32_t clear) {
    store_u32(rdram, obj + object::flags, (load_u32(rdram, obj + object::flags) | set) & ~clear);
}

}  // namespace

// a0 object, a1 actor, a2 state entry (unread).
GAME_FUNCTION(actor_frame_hook_a) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t watched = load_u32(rdram, hit::chosen);
    if (load_u32(rdram, actor + brain::hit_points) == 0 || watched == 0) return;

    if ((load_u32(rdram, actor + brain::entry_flags) & state_flag_no_hold) == 0 &&
        watched == load_u32(rdram, actor + brain::word_88) &&
        vexo::load_s32(rdram, load_u32(rdram, watched + object::type_record)) == held_kind) {
        store_u32(rdram, actor + brain::linked_actor_object, watched);
        abi::call_at(rdram, ctx, set_word160_at, {watched, watched + object::brain, obj});
        start_state(rdram, ctx, obj, actor, state_holding);
        return;
    }

    const std::uint32_t at = actor + brain::byte_11c;
    const std::int8_t count = vexo::load_s8(rdram, at);
    if (count <= 0) {
        vexo::store_u8(rdram, at, static_cast<std::uint8_t>(countdown_reload));
        return;
    }
    const float left = static_cast<float>(count) - load_f32(rdram, math::frame_time_factor);
    const auto stored = static_cast<std::int8_t>(math::truncate_word(left));
    vexo::store_u8(rdram, at, static_cast<std::uint8_t>(stored <= 0 ? 0 : stored));
}

// a0 object, a1 actor, a2 holder record.
GAME_FUNCTION(actor_bind_to_record) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t holder = vexo::arg_u32(ctx, 2);
    store_u32(rdram, actor + brain::linked_actor_object, 0);
    change_flags(rdram, obj, object_flags_bound, 0);
    store_u32(rdram, actor + brain::draw_routine, draw_handler);
    store_u32(rdram, actor + brain::run_routine, transform_handler);
    copy_words(rdram, obj + object::scale, holder + holder_floats, 3);
    change_flags(rdram, obj, object_flag_follows, 0);
    start_state(rdram, ctx, obj, actor, state_bound);
    set_scene(rdram, ctx, obj, actor, load_u32(rdram, holder + holder_scene_index));
}

// a0 object, a1 actor, a2 holder record or 0. Without a holder the object is only unlinked
// and unmarked: there is no record to hand the floats back to.
GAME_FUNCTION(actor_unbind_from_record) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t holder = vexo::arg_u32(ctx, 2);
    store_u32(rdram, actor + brain::linked_actor_object, holder);
    if (holder != 0) {
        abi::call_at(rdram, ctx, set_word160_at, {holder, holder + object::brain, obj});
        copy_words(rdram, holder + holder_floats, obj + object::scale, 3);
    }
    change_flags(rdram, obj, 0, object_flag_follows);
    if (holder != 0) set_scene(rdram, ctx, obj, actor, load_u32(rdram, holder + holder_scene_index) + 1);
    start_state(rdram, ctx, obj, actor, state_unbound);
}

// a0 object, a1 actor: the object is no longer drawn.
GAME_FUNCTION(actor_unbind_handlers) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    change_flags(rdram, obj, 0, object_flags_bound);
    store_u32(rdram, actor + brain::draw_routine, 0);
}

// a0 object, a1 actor, a2 draw context, a3 passed on: the object's raised model under the
// tint, its own model kept.
GAME_FUNCTION(actor_draw_tinted) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t draw_context = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    store_u32(rdram, draw_mode, draw_mode_tinted);

    const float time = load_f32(rdram, actor + brain::entry_time);
    const float last =
        vexo::load_s8(rdram, actor + brain::current_id) == state_tinted_fade
            ? load_f32(rdram, fade_base) - time * load_f32(rdram, fade_rate)
            : (load_f32(rdram, pulse_base) - time * load_f32(rdram, pulse_rate)) * load_f32(rdram, pulse_scale);
    store_u32(rdram, tint + 0x0, load_u32(rdram, tint_0));
    store_u32(rdram, tint + 0x4, load_u32(rdram, tint_1));
    store_u32(rdram, tint + 0x8, load_u32(rdram, tint_1));
    store_u32(rdram, tint + 0xC, load_u32(rdram, tint_3));
    store_f32(rdram, tint + 0x10, last);
    store_u32(rdram, draw_context + 0x04, 0);

    const std::uint32_t own = load_u32(rdram, obj + object::matrix_word);
    store_u32(rdram, obj + object::matrix_word, load_u32(rdram, obj + object::raised_node_matrices));
    abi::call(rdram, ctx, s0_1311, {obj, actor, draw_context, a3});
    store_u32(rdram, obj + object::matrix_word, own);
    store_u32(rdram, draw_mode, 0);
}

// a0 object A, a1 effect element B, a2 flag C: A goes to the holder of B when B can be held.
GAME_FUNCTION(actor_give_to_holder) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t element = vexo::arg_u32(ctx, 1);
    const std::uint32_t flag = vexo::arg_u32(ctx, 2);
    const std::uint32_t holder = abi::call(rdram, ctx, fx_element_owner, {element});
    if ((load_u32(rdram, element + element_flags) & element_flag_holdable) == 0) return;
    store_u32(rdram, obj + handed_element, element);
    store_u32(rdram, obj + handed_holder, holder);
    abi::call(rdram, ctx, bigrec_link_15ac, {holder, obj, flag});
    if (flag != 0) {
        change_flags(rdram, obj, 0, object_flag_rides);
        start_state(rdram, ctx, obj, obj + object::brain, state_handed);
    } else {
        store_u32(rdram, obj + hand_over_countdown, load_u32(rdram, hand_over_time));
        start_state(rdram, ctx, obj, obj + object::brain, state_dropped);
    }
}

// a0 object.
GAME_FUNCTION(actor_held_countdown) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t element = load_u32(rdram, obj + handed_element);
    if (element == 0 || vexo::load_s8(rdram, obj + object::current_entry_id) == static_cast<std::int8_t>(state_handed))
        return;
    const std::uint32_t at = obj + hand_over_countdown;
    if (load_f32(rdram, at) > 0.0f) {
        store_u32(rdram, load_u32(rdram, element + object::owner) + bigrec::float_db0,
                  load_u32(rdram, holder_hold_value));
        store_f32(rdram, at, load_f32(rdram, at) - load_f32(rdram, math::frame_time_factor));
    }
    if (load_f32(rdram, at) <= 0.0f && vexo::load_u16(rdram, element + object::kind_id) == element_id_thrown)
        abi::call(rdram, ctx, obj_destroy, {obj});
}

// a1 actor: v0 = the first large record.
GAME_FUNCTION(actor_shrink_1dc) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const double lowered = static_cast<double>(load_f32(rdram, actor + shrinking)) - vexo::load_f64(rdram, shrink_step);
    const double floor = vexo::load_f64(rdram, shrink_floor);
    store_f32(rdram, actor + shrinking, static_cast<float>(lowered >= floor ? lowered : floor));
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, obj_get_34, {bigrec::holder})));
}

}  // namespace game
