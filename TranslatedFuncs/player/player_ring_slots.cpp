// Slot functions of the item ring: the kind slots, which request their kind and then show
// the next kind of their group, and the slot whose use depends on the character type.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "item_ring_records.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;
namespace rr = ring_record;

constexpr std::uint32_t kind_image = 0x12;  // u16 of the kind descriptor

// Bits of a character's kind mask this choice looks at.
constexpr std::uint32_t mask_base_kinds = 0x1;
constexpr std::uint32_t mask_second_base = 0x4;
constexpr std::int32_t base_kind_a = 0, base_kind_b = 2, base_kind_c = 4;

// Alpha factors of a kind slot (cartridge floats).
constexpr std::uint32_t alpha_current_group = 0x800FD688;
constexpr std::uint32_t alpha_not_owned = 0x800FD68C;
constexpr std::uint32_t alpha_counted = 0x800FD690;
constexpr std::uint32_t alpha_uncounted = 0x800FD694;
constexpr std::uint32_t alpha_special_off = 0x800FD6D0;
constexpr std::uint32_t alpha_special_on = 0x800FD6D4;

// The character-type slot.
constexpr std::uint8_t type_kind_slot = 1, type_toggle = 2, type_counter = 3;
constexpr std::int32_t special_kind = 25;
constexpr std::int32_t special_kind_image = 174;
constexpr std::int32_t toggle_image = 2045;
constexpr std::uint32_t toggle_key = 1807;
constexpr std::uint32_t special_counter = 0x11E4;  // s32 of the player record, 0 to 2
constexpr std::uint32_t matched_slot = 0x11C8;     // s32 of the player record
// Game address of ring_slot_kind_select, which the slot of character type 1 calls.
constexpr std::uint32_t kind_select_address = 0x002C51A8;

bool owned(const std::uint8_t* rdram, std::uint32_t player, std::int32_t kind) {
    return load_u8(rdram, player + bigrec::owned + static_cast<std::uint32_t>(kind)) != 0;
}

bool valid_kind(std::int32_t kind) { return kind >= 0 && kind < type_desc::type_ids; }

std::uint32_t descriptor(const std::uint8_t* rdram, std::int32_t kind) {
    return load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(kind)));
}

// The head of a kind's group; -1 for a kind outside the descriptor table.
std::int32_t group_of(const std::uint8_t* rdram, std::int32_t kind) {
    if (!valid_kind(kind)) return -1;
    return load_s32(rdram, descriptor(rdram, kind) + type_desc::group);
}

}  // namespace

// a0 slot, a1 player record: the kind the slot shows next, its alpha and, when the slot
// shows the current kind's group, the player's matched slot.
GAME_FUNCTION(ring_slot_choose_kind) {
    const std::uint32_t slot = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    store_u32(rdram, slot + rr::slot_enabled, 1);
    const std::int32_t current = load_s32(rdram, player + bigrec::cur_kind);
    const std::int32_t current_group = current == -1 ? -1 : group_of(rdram, current);
    const bool multiplayer = load_u32(rdram, player::mode_word) != 0;
    const std::uint32_t masks = abi::call(rdram, ctx, find_record28, {load_u8(rdram, player + bigrec::char_type)});
    const std::uint32_t mask = load_u32(rdram, masks + (multiplayer ? record28::mask_multi : record28::mask_single));

    const std::int32_t shown = load_s32(rdram, slot + rr::slot_value);
    const std::int32_t u = group_of(rdram, shown);
    const bool base = u == base_kind_a || u == base_kind_b || u == base_kind_c;
    const bool both_owned = owned(rdram, player, base_kind_a) && owned(rdram, player, base_kind_b);
    std::int32_t group;
    if (!base || multiplayer)
        group = u;
    else if ((mask & mask_base_kinds) == 0)
        group = base_kind_b;
    else if ((mask & mask_second_base) == 0 || !owned(rdram, player, base_kind_b))
        group = base_kind_a;
    else if (!owned(rdram, player, base_kind_a))
        group = base_kind_b;
    else
        group = current_group == base_kind_b ? base_kind_b : base_kind_a;

    std::int32_t next;
    if (group == current_group) {
        next = static_cast<std::int32_t>(
            abi::call(rdram, ctx, bigrec_next_usable_type, {player, static_cast<std::uint32_t>(current)}));
        if (next == -1) next = base && both_owned ? (group == base_kind_a ? base_kind_b : base_kind_a) : group;
        store_u32(rdram, slot + rr::slot_alpha, load_u32(rdram, alpha_current_group));
        store_u32(rdram, player + matched_slot, load_u32(rdram, slot + rr::slot_index));
    } else if (!valid_kind(group) || !owned(rdram, player, group)) {
        next = group;
        store_u32(rdram, slot + rr::slot_alpha, load_u32(rdram, alpha_not_owned));
    } else {
        const std::uint32_t counted =
            abi::call(rdram, ctx, obj_type_short, {player, static_cast<std::uint32_t>(shown)});
        const std::int32_t kept =
            vexo::load_s8(rdram, player + bigrec::slot_kind + 4 * static_cast<std::uint32_t>(group));
        next = kept == -1 ? group : kept;
        store_u32(rdram, slot + rr::slot_alpha, load_u32(rdram, counted != 0 ? alpha_counted : alpha_uncounted));
    }
    if (!valid_kind(next)) return;
    store_u32(rdram, slot + rr::slot_value, static_cast<std::uint32_t>(next));
    store_u32(rdram, slot + rr::slot_image, vexo::load_u16(rdram, descriptor(rdram, next) + kind_image));
}

// a0 slot, a1 player record: requests the slot's kind when the player owns it and may
// switch now; v0 1 when accepted.
GAME_FUNCTION(ring_slot_kind_select) {
    const std::uint32_t slot = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    const std::int32_t kind = load_s32(rdram, slot + rr::slot_value);
    if (!valid_kind(kind) || !owned(rdram, player, kind) || load_f32(rdram, player + bigrec::kind_time) > 0.0f)
        return vexo::return_s32(ctx, 0);
    store_u32(rdram, player + bigrec::restored_type, static_cast<std::uint32_t>(kind));
    abi::call(rdram, ctx, ring_slot_choose_kind, {slot, player});
    vexo::return_s32(ctx, 1);
}

// a0 slot, a1 player record: the init function of the character-type slot.
GAME_FUNCTION(ring_slot_init_special) {
    const std::uint32_t slot = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    store_u32(rdram, slot + rr::slot_enabled, 1);
    switch (load_u8(rdram, player + bigrec::char_type)) {
        case type_kind_slot:
            store_u32(rdram, slot + rr::slot_image, special_kind_image);
            store_u32(rdram, slot + rr::slot_value, special_kind);
            store_u32(rdram, slot + rr::slot_select, kind_select_address);
            store_u32(rdram, slot + rr::slot_enabled,
                      static_cast<std::uint32_t>(vexo::load_s8(rdram, player + bigrec::owned + special_kind)));
            break;
        case type_toggle:
            store_u32(rdram, slot + rr::slot_enabled,
                      abi::call(rdram, ctx, bigrec_counter_nibble, {player, toggle_key}) != 0 ? 1 : 0);
            break;
        case type_counter: {
            const std::int32_t j = load_s32(rdram, player + special_counter);
            if (j == 0 || j == 1) store_u32(rdram, slot + rr::slot_image, toggle_image);
            if (j == 2) store_u32(rdram, slot + rr::slot_image, special_kind_image);
            break;
        }
        default:
            break;
    }
    store_u32(rdram, slot + rr::slot_alpha,
              load_u32(rdram, load_u32(rdram, slot + rr::slot_enabled) != 0 ? alpha_special_on : alpha_special_off));
}

// a0 slot, a1 player record: the character type's action; v0 = 1.
GAME_FUNCTION(ring_slot_select_special) {
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    switch (load_u8(rdram, player + bigrec::char_type)) {
        case type_toggle:
            abi::call(rdram, ctx, player_toggle_mode, {player, player});
            break;
        case type_counter: {
            const std::int32_t j = load_s32(rdram, player + special_counter);
            if (j == 0 || j == 1) {
                abi::call(rdram, ctx, player_toggle_mode, {player, player});
                store_u32(rdram, player + special_counter, static_cast<std::uint32_t>(j + 1));
            } else if (j == 2) {
                store_u32(rdram, player + bigrec::restored_type, special_kind);
                store_u32(rdram, player + special_counter, 0);
            }
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, 1);
}

}  // namespace game
