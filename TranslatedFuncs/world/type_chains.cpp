// Types enabled for a player by its 28-byte record's mask, the walk along the type chain to
// the next enabled or usable type, and the default types a mask gives.

#include "../support/abi.hpp"
#include "chain_walks.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "play_modes.hpp"
#include "type_descriptors.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace td = type_desc;
using vexo::load_u32;

std::uint32_t enabled_mask(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record_id) {
    const std::uint32_t masks = abi::call(rdram, ctx, find_record28, {record_id});
    return load_u32(rdram, masks + (play_mode::one_player(rdram) ? record28::mask_single : record28::mask_multi));
}

std::uint32_t player_record_id(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_u8(rdram, record + bigrec::char_type);
}

bool enabled(std::uint32_t mask, std::int32_t id) { return (mask >> (static_cast<std::uint32_t>(id) & 31)) & 1; }

std::int32_t next_in_chain(const std::uint8_t* rdram, std::int32_t id) {
    return vexo::load_s32(rdram, load_u32(rdram, td::descriptor_slot(static_cast<std::uint32_t>(id))) + td::next);
}

std::int32_t next_enabled(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record_id, std::int32_t start) {
    const std::uint32_t mask = enabled_mask(rdram, ctx, record_id);
    std::int32_t id = next_in_chain(rdram, start);
    for (std::int32_t step = 0; id != td::no_type && step < chain_step_limit; ++step) {
        if (enabled(mask, id)) return id;
        id = next_in_chain(rdram, id);
    }
    return td::no_type;
}

// Owned, and either without a count or with a count left.
bool usable(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t id) {
    if (vexo::load_u8(rdram, record + bigrec::owned + static_cast<std::uint32_t>(id)) == 0) return false;
    const std::uint32_t info = abi::call(rdram, ctx, obj_type_info, {static_cast<std::uint32_t>(id)});
    const std::int32_t kind = info == 0 ? td::no_kind : vexo::load_s8(rdram, info + td::info_kind);
    if (kind == td::no_kind) return true;
    return vexo::load_s16(rdram, record + bigrec::counts + 2 * static_cast<std::uint32_t>(kind)) != 0;
}

std::int32_t default_from_mask(std::uint32_t mask) {
    if (mask & 0x10) return 4;
    if (mask & 0x1) return 0;
    if (mask & 0x4) return 2;
    if (mask & 0x4000000) return 26;
    return td::no_type;
}

constexpr std::uint32_t first_and_third = 0x5;

}  // namespace

// a0 28-byte record id, a1 start type: v0 the first type after it along the chain that the
// record enables, -1 at the chain's end.
GAME_FUNCTION(rec28_next_enabled_id) {
    vexo::return_s32(ctx,
                     next_enabled(rdram, ctx, vexo::arg_u32(ctx, 0), static_cast<std::int32_t>(vexo::arg_u32(ctx, 1))));
}

// a0 large record, a1 start type: as above for the record's own 28-byte record.
GAME_FUNCTION(obj_next_enabled_id) {
    const std::uint32_t record_id = player_record_id(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t start = vexo::arg_u32(ctx, 1);
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, rec28_next_enabled_id, {record_id, start})));
}

// a0 large record, a1 type id: v0 1 when the record's mask enables it.
GAME_FUNCTION(obj_id_enabled) {
    const auto id = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t mask = enabled_mask(rdram, ctx, player_record_id(rdram, vexo::arg_u32(ctx, 0)));
    vexo::return_s32(ctx, enabled(mask, id) ? 1 : 0);
}

// a0 large record, a1 start type: v0 the next enabled type the record owns and can use,
// -1 when the chain ends or keeps offering unusable types.
GAME_FUNCTION(bigrec_next_usable_type) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t record_id = player_record_id(rdram, record);
    std::uint32_t id = vexo::arg_u32(ctx, 1);
    for (std::int32_t step = 0; step < chain_step_limit; ++step) {
        id = abi::call(rdram, ctx, rec28_next_enabled_id, {record_id, id});
        const auto type = static_cast<std::int32_t>(id);
        if (type == td::no_type || usable(rdram, ctx, record, type)) {
            vexo::return_s32(ctx, type);
            return;
        }
    }
    vexo::return_s32(ctx, td::no_type);
}

GAME_FUNCTION(obj_default_enabled_id) {
    vexo::return_s32(ctx, default_from_mask(enabled_mask(rdram, ctx, player_record_id(rdram, vexo::arg_u32(ctx, 0)))));
}

// v0 2 when types 0 and 2 are both enabled, 5 in the one-player game, else the default.
GAME_FUNCTION(obj_default_id_a) {
    const std::uint32_t record_id = player_record_id(rdram, vexo::arg_u32(ctx, 0));
    if ((enabled_mask(rdram, ctx, record_id) & first_and_third) == first_and_third) {
        vexo::return_s32(ctx, 2);
        return;
    }
    if (play_mode::one_player(rdram)) {
        vexo::return_s32(ctx, 5);
        return;
    }
    vexo::return_s32(ctx, default_from_mask(enabled_mask(rdram, ctx, record_id)));
}

// v0 5 when types 0 and 2 are both enabled, else the default.
GAME_FUNCTION(obj_default_id_b) {
    const std::uint32_t mask = enabled_mask(rdram, ctx, player_record_id(rdram, vexo::arg_u32(ctx, 0)));
    vexo::return_s32(ctx, (mask & first_and_third) == first_and_third ? 5 : default_from_mask(mask));
}

}  // namespace game
