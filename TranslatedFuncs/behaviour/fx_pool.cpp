// The effect element pool: taking an element from the free list onto an active list, the
// end sequence that returns it, the draw list and the searches over the active lists. A list
// class comes from effect data; one that names none of the three active lists is refused
// before any list is touched.

#include <cstdint>

#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_end_sequence.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace el = effect::element;
namespace fxs = effect::system;
namespace il = intrusive_list;
using abi::call;

// Types that are never ended to make room.
bool protected_type(std::uint16_t type) {
    switch (type) {
        case 5: case 23: case 48: case 49: case 50: case 57: case 4004: return true;
        default: return false;
    }
}

constexpr std::uint32_t definition_flags_mark_bit = 8;  // byte +0x12 of the definition
constexpr std::uint32_t light_pool = effect::globals::light_pool;
constexpr std::uint32_t node_manager = effect::globals::drawing_record;
constexpr std::uint32_t ended_flags_cleared = ~(el::flag_collected | el::flag_reactions);
constexpr std::uint32_t parameters_list_class = 0x08;  // s8 in the definition's parameters record

std::uint32_t active_list(std::uint32_t system, std::uint32_t k) { return system + fxs::active_lists + k * il::size; }

bool known_class(std::int32_t list_class) {
    return list_class >= 0 && list_class < static_cast<std::int32_t>(fxs::active_list_count);
}

void make_room(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t list_class) {
    if (!known_class(static_cast<std::int32_t>(list_class))) return;
    for (std::uint32_t k = 0; k <= list_class; ++k) {
        const std::uint32_t oldest = vexo::load_u32(rdram, active_list(system, k) + il::tail);
        if (oldest != 0 && !protected_type(vexo::load_u16(rdram, oldest + el::effect_id))) {
            call(rdram, ctx, fx_helper_b, {system, oldest});
            return;
        }
    }
}

bool free_list_empty(const std::uint8_t* rdram, std::uint32_t system) {
    return vexo::load_u32(rdram, system + fxs::free_list + il::head) == 0;
}

bool still_live(const std::uint8_t* rdram, std::uint32_t e) {
    const std::int16_t lifetime = vexo::load_s16(rdram, e + el::lifetime);
    return static_cast<float>(lifetime) > vexo::load_f32(rdram, e + el::age) && lifetime != 1 &&
           (vexo::load_u32(rdram, e + el::flags) & el::flag_taken) == 0;
}

// Calls `match` for every live element of the definition's class created by `creator`,
// from the head, until it returns true. Without a definition (0) the creator alone decides,
// on all three lists in order; a definition whose class names no list has no elements.
template <typename Match>
void each_owned(const std::uint8_t* rdram, std::uint32_t system, std::uint32_t creator, std::uint32_t def, Match match) {
    std::int32_t first = 0, last = static_cast<std::int32_t>(fxs::active_list_count) - 1;
    if (def != 0) {
        const std::uint32_t params = vexo::load_u32(rdram, def + effect::entry::parameters);
        first = last = vexo::load_s8(rdram, params + parameters_list_class);
        if (!known_class(first)) return;
    }
    for (std::int32_t k = first; k <= last; ++k) {
        const std::uint32_t list = active_list(system, static_cast<std::uint32_t>(k));
        for (std::uint32_t e = vexo::load_u32(rdram, list + il::head); e != 0;
             e = vexo::load_u32(rdram, e + el::pool_next)) {
            if (vexo::load_u32(rdram, e + el::emitter) != creator) continue;
            if (def != 0 && vexo::load_u32(rdram, e + el::definition) != def) continue;
            if (still_live(rdram, e) && match(e)) return;
        }
    }
}

}  // namespace

namespace effect::pool {

// Steps 3 and 4 of the end sequence.
void release_attachments(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e) {
    if (vexo::load_u8(rdram, e + el::model_count) != 0) {
        call(rdram, ctx, fx_element_refresh_matrix, {e});
        const std::uint32_t def = vexo::load_u32(rdram, e + el::definition);
        call(rdram, ctx, draw3d_trail_detach_owner,
             {node_manager, e, vexo::load_u8(rdram, def + effect::entry::mode_mask) & definition_flags_mark_bit});
    }
    const std::uint32_t light = vexo::load_u32(rdram, e + el::light);
    if (light != 0) {
        call(rdram, ctx, fx_element_release, {light_pool, light});
        vexo::store_u32(rdram, e + el::light, 0);
    }
}

void end_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t e) {
    std::uint32_t flags = vexo::load_u32(rdram, e + el::flags);
    if ((flags & el::flag_reactions) == 0 || (flags & el::flag_never_ended) != 0) return;
    call(rdram, ctx, fx_element_finish, {e});
    release_attachments(rdram, ctx, e);
    const std::uint32_t counter = vexo::load_u32(rdram, e + el::shared_counter);
    if (counter != 0) vexo::store_u32(rdram, counter, vexo::load_u32(rdram, counter) - 1);
    flags = vexo::load_u32(rdram, e + el::flags) & ended_flags_cleared;
    vexo::store_u32(rdram, e + el::flags, flags);
    call(rdram, ctx, list_remove, {vexo::load_u32(rdram, e + el::active_list), e});
    vexo::store_u32(rdram, e + el::active_list, 0);
    call(rdram, ctx, list_push_front, {system + fxs::free_list, e});
    if ((flags & el::flag_on_draw_list) != 0) call(rdram, ctx, list_remove, {system + fxs::draw_list, e});
}

}  // namespace effect::pool

// a0 system, a1 list class (low byte): v0 the new element, or 0 when no room could be made
// or the class names no active list.
GAME_FUNCTION(fx_element_alloc) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t list_class = vexo::arg_u32(ctx, 1) & 0xFF;
    if (!known_class(static_cast<std::int32_t>(list_class))) {
        vexo::return_s32(ctx, 0);
        return;
    }
    if (free_list_empty(rdram, system)) make_room(rdram, ctx, system, list_class);
    if (free_list_empty(rdram, system)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t e = vexo::load_u32(rdram, system + fxs::free_list + il::head);
    const std::uint32_t list = active_list(system, list_class);
    call(rdram, ctx, list_remove, {system + fxs::free_list, e});
    call(rdram, ctx, list_push_front, {list, e});
    vexo::store_u32(rdram, e + el::active_list, list);
    vexo::store_u32(rdram, e + el::draw_next, 0);
    vexo::store_u32(rdram, e + el::draw_prev, 0);
    vexo::store_u32(rdram, e + el::flags, el::flag_reactions);
    vexo::return_s32(ctx, static_cast<std::int32_t>(e));
}

GAME_FUNCTION(fx_make_room) { make_room(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1) & 0xFF); }

// a0 system, a1 element: ends a live element unless it is marked never to end.
GAME_FUNCTION(fx_helper_b) {
    effect::pool::end_element(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
}

GAME_FUNCTION(fx_end_all) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    for (std::uint32_t k = 0; k < fxs::active_list_count; ++k) {
        std::uint32_t e = vexo::load_u32(rdram, active_list(system, k) + il::head);
        while (e != 0) {
            const std::uint32_t next = vexo::load_u32(rdram, e + el::pool_next);
            effect::pool::end_element(rdram, ctx, system, e);
            e = next;
        }
    }
}

GAME_FUNCTION(fx_element_detach) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, fx_helper_b, {fxs::address, e});
    call(rdram, ctx, fx_helper_a, {e});
}

GAME_FUNCTION(fx_element_release_attachments) { effect::pool::release_attachments(rdram, ctx, vexo::arg_u32(ctx, 0)); }

GAME_FUNCTION(fx_element_init) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    vexo::store_u8(rdram, e + el::kind, el::kind_element);
    vexo::store_u32(rdram, e + el::type_record, effect::globals::element_type_record);
    vexo::store_u32(rdram, e + el::flags, 0);
    vexo::store_u32(rdram, e + el::loop_sound, 0);
    vexo::store_u32(rdram, e + el::active_list, 0);
    vexo::return_s32(ctx, el::kind_element);
}

// Elements of one definition stay together on the draw list; a new definition goes to the
// front or the back as its flags say.
GAME_FUNCTION(fx_draw_list_insert) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t e = vexo::arg_u32(ctx, 1);
    const std::uint32_t list = system + fxs::draw_list;
    const std::uint32_t def = vexo::load_u32(rdram, e + el::definition);
    std::uint32_t same = vexo::load_u32(rdram, list + il::head);
    while (same != 0 && vexo::load_u32(rdram, same + el::definition) != def) same = vexo::load_u32(rdram, same + el::draw_next);
    if (same != 0) {
        call(rdram, ctx, list_insert_before, {list, same, e});
    } else if ((vexo::load_u32(rdram, def + effect::entry::flags) & effect::entry::flag_draw_front) != 0) {
        call(rdram, ctx, list_push_front, {list, e});
    } else {
        call(rdram, ctx, list_push_back, {list, e});
    }
    vexo::store_u32(rdram, e + el::flags, vexo::load_u32(rdram, e + el::flags) | el::flag_on_draw_list);
}

// a1 owner, a2..a3 the range of type ids (unsigned 16-bit): v0 the first match or 0.
GAME_FUNCTION(fx_find_in_range) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = vexo::arg_u32(ctx, 1);
    const std::uint16_t lowest = static_cast<std::uint16_t>(vexo::arg_u32(ctx, 2));
    const std::uint16_t highest = static_cast<std::uint16_t>(vexo::arg_u32(ctx, 3));
    for (std::uint32_t k = 0; k < fxs::active_list_count; ++k) {
        for (std::uint32_t e = vexo::load_u32(rdram, active_list(system, k) + il::head); e != 0;
             e = vexo::load_u32(rdram, e + el::pool_next)) {
            const std::uint16_t type = vexo::load_u16(rdram, e + el::effect_id);
            if (type >= lowest && type <= highest && vexo::load_u32(rdram, e + el::owner) == owner) {
                vexo::return_s32(ctx, static_cast<std::int32_t>(e));
                return;
            }
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(fx_find_by_owner) {
    std::uint32_t found = 0;
    each_owned(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), [&](std::uint32_t e) {
        found = e;
        return true;
    });
    vexo::return_s32(ctx, static_cast<std::int32_t>(found));
}

GAME_FUNCTION(fx_count_by_owner) {
    std::int32_t count = 0;
    each_owned(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), [&](std::uint32_t) {
        ++count;
        return false;
    });
    vexo::return_s32(ctx, count);
}

GAME_FUNCTION(fx_sys_field_10468) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + fxs::last_created)));
}

// a1 sound id: keeps the element's sound when it already plays that id.
GAME_FUNCTION(fx_element_play_sound) {
    constexpr std::uint32_t node_sound_id = 0x0C;
    constexpr std::uint32_t node_channel = 0x08;
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t sound = vexo::arg_u32(ctx, 1);
    const std::uint32_t node = vexo::load_u32(rdram, e + el::loop_sound);
    if (node != 0) {
        if (vexo::load_u32(rdram, node + node_sound_id) == sound && vexo::load_s32(rdram, node + node_channel) != -1) return;
        call(rdram, ctx, fx_helper_a, {e});
    }
    const std::uint32_t state = call(rdram, ctx, snd_state_addr, {});
    const std::uint32_t added = call(rdram, ctx, snd_list_add, {state, sound, e + el::position, e + el::position, 0xFFFFFFFFu});
    vexo::store_u32(rdram, e + el::loop_sound, added);
}

GAME_FUNCTION(fx_helper_a) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t node = vexo::load_u32(rdram, e + el::loop_sound);
    if (node == 0) return;
    const std::uint32_t state = call(rdram, ctx, snd_state_addr, {});
    call(rdram, ctx, snd_list_remove, {state, node});
    vexo::store_u32(rdram, e + el::loop_sound, 0);
}

}  // namespace game
