// The kinds a player may own, filled from the character's 28-byte record, and the player's
// list of pending ids with the mask of the ids that are done.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/play_modes.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_s8;
using vexo::load_u32;
using vexo::store_u32;
using vexo::store_u8;

namespace td = type_desc;

constexpr std::int16_t least_count = 5;
constexpr std::uint32_t slot_stride = 4;

constexpr std::uint32_t pending_slots = 8;
constexpr std::int8_t free_slot = -1;
constexpr std::int32_t marked_id_limit = 96;
constexpr std::int32_t shared_id = 1;             // the same id as 2 for characters of type 2
constexpr std::uint8_t shared_id_type = 2;
constexpr std::int32_t group_id = 13;             // brings 14, 15 and 16 with it
constexpr std::int32_t first_silent_id = 14;
constexpr std::int32_t last_silent_id = 16;

struct DefaultKinds {
    std::int32_t k1, k2, k3;
    bool has(std::int32_t k) const { return k == k1 || k == k2 || k == k3; }
};

DefaultKinds default_kinds(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    const bool single = play_mode::one_player(rdram);
    const std::uint32_t masks = abi::call(rdram, ctx, find_record28, {vexo::load_u8(rdram, record + bigrec::char_type)});
    const std::uint32_t m = load_u32(rdram, masks + (single ? record28::mask_single : record28::mask_multi));
    std::int32_t k1 = td::no_type;
    if (m & 0x10)
        k1 = 4;
    else if (m & 0x1)
        k1 = 0;
    else if (m & 0x4)
        k1 = 2;
    else if (m & 0x4000000)
        k1 = 26;
    const bool first_and_third = (m & 0x5) == 0x5;
    return {k1, first_and_third ? 2 : (single ? 5 : k1), first_and_third ? 5 : k1};
}

std::int32_t same_id(const std::uint8_t* rdram, std::uint32_t record, std::int32_t id) {
    return id == shared_id && vexo::load_u8(rdram, record + bigrec::char_type) == shared_id_type ? 2 : id;
}

std::uint32_t slot_at(std::uint32_t record, std::uint32_t i) { return record + bigrec::pending_ids + i; }

// The mask word that holds an id below 96, and the id's bit in it.
std::uint32_t mask_word(std::uint32_t record, std::int32_t id) {
    return record + bigrec::marked_ids + (id < 32 ? 0 : (id < 64 ? 4 : 8));
}
std::uint32_t mask_bit(std::int32_t id) { return 1u << (static_cast<std::uint32_t>(id) & 31); }

bool marked(const std::uint8_t* rdram, std::uint32_t record, std::int32_t id) {
    return (load_u32(rdram, mask_word(record, id)) & mask_bit(id)) != 0;
}

bool pending(const std::uint8_t* rdram, std::uint32_t record, std::int32_t id) {
    for (std::uint32_t i = 0; i < pending_slots; ++i)
        if (load_s8(rdram, slot_at(record, i)) == id) return true;
    return false;
}

}  // namespace

// In the one-player game: the kinds the character's mask enables, its default kinds, and
// at least five of each count group these kinds use. Other modes leave the record as it is.
GAME_FUNCTION(bigrec_kinds_init) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const DefaultKinds k = default_kinds(rdram, ctx, record);
    if (!play_mode::one_player(rdram)) return;
    for (std::int32_t kind = 0; kind < td::type_ids; ++kind) {
        const auto index = static_cast<std::uint32_t>(kind);
        const bool enabled = k.has(kind) || abi::call(rdram, ctx, obj_id_enabled, {record, index}) != 0;
        store_u8(rdram, record + bigrec::owned + index, enabled ? 1 : 0);
        const std::uint32_t info = abi::call(rdram, ctx, obj_type_info, {index});
        if (info == 0) continue;
        // The group comes from cartridge data: one outside the record's 13 counts has none.
        const std::int32_t group = load_s8(rdram, info + td::info_kind);
        if (group < 0 || group >= static_cast<std::int32_t>(td::kinds)) continue;
        const std::uint32_t count_at = record + bigrec::counts + 2 * static_cast<std::uint32_t>(group);
        if (vexo::load_s16(rdram, count_at) <= least_count - 1) vexo::store_u16(rdram, count_at, least_count);
    }
}

// Only the default kinds enabled, the first of them made current, in every mode.
GAME_FUNCTION(bigrec_kinds_reset) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const DefaultKinds k = default_kinds(rdram, ctx, record);
    for (std::int32_t kind = 0; kind < td::type_ids; ++kind)
        store_u8(rdram, record + bigrec::owned + static_cast<std::uint32_t>(kind), k.has(kind) ? 1 : 0);
    const auto k1 = static_cast<std::uint32_t>(k.k1);
    store_u32(rdram, record + bigrec::cur_kind, k1);
    store_u32(rdram, record + bigrec::default_kind, k1);
    store_u32(rdram, record + bigrec::default_kind_copy, k1);
    store_u32(rdram, record + bigrec::restored_type, k1);
    if (k.k1 == td::no_type) return;
    const std::uint32_t descriptor = load_u32(rdram, td::descriptor_slot(k1));
    if (descriptor == 0) return;
    // The slot number comes from cartridge data: only the record's 27 slots are written.
    const std::uint32_t slot = load_u32(rdram, descriptor + td::group);
    if (slot >= static_cast<std::uint32_t>(td::type_ids)) return;
    store_u8(rdram, record + bigrec::slot_kind + slot_stride * slot, static_cast<std::uint8_t>(k.k1));
}

// a0 player record, a1 id: a pending id becomes done, with a notice, and leaves the list.
GAME_FUNCTION(bigrec_queue_notice) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t id = same_id(rdram, record, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
    std::uint32_t found = pending_slots;
    for (std::uint32_t i = 0; i < pending_slots && found == pending_slots; ++i)
        if (load_s8(rdram, slot_at(record, i)) == id) found = i;
    if (found == pending_slots) return;
    if (id >= marked_id_limit || marked(rdram, record, id)) return;
    store_u32(rdram, mask_word(record, id), load_u32(rdram, mask_word(record, id)) | mask_bit(id));
    abi::call(rdram, ctx, hud_notice_push, {record, static_cast<std::uint32_t>(id)});
    for (std::uint32_t j = found; j + 1 < pending_slots; ++j) {
        store_u8(rdram, slot_at(record, j), vexo::load_u8(rdram, slot_at(record, j + 1)));
        vexo::store_u8(rdram, slot_at(record, j + 1), static_cast<std::uint8_t>(free_slot));
    }
}

// a0 player record, a1 id: the id becomes pending unless it is pending or done already;
// id 13 brings 14, 15 and 16 with it, which arrive without a notice.
GAME_FUNCTION(bigrec_pending_add) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t id = same_id(rdram, record, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
    const bool known = pending(rdram, record, id) || (id < marked_id_limit && marked(rdram, record, id));
    if (!known) {
        for (std::uint32_t i = 0; i < pending_slots; ++i) {
            if (load_s8(rdram, slot_at(record, i)) != free_slot) continue;
            vexo::store_u8(rdram, slot_at(record, i), static_cast<std::uint8_t>(id));
            if (id < first_silent_id || id > last_silent_id)
                abi::call(rdram, ctx, hud_notice_push, {record, static_cast<std::uint32_t>(id)});
            break;
        }
    }
    if (id == group_id)
        for (std::int32_t extra = first_silent_id; extra <= last_silent_id; ++extra)
            abi::call(rdram, ctx, bigrec_pending_add, {record, static_cast<std::uint32_t>(extra)});
}

}  // namespace game
