// The carry types of a large record: their type records, the count each draws on, the
// cap of a kind, the maximum health and the search of the remembered notice values.

#include <cstdint>

#include "../support/abi.hpp"
#include "carry_type_records.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_records.hpp"
#include "play_modes.hpp"
#include "type_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace ct = carry_type;

constexpr std::int32_t no_kind = -1;
constexpr std::uint32_t health_percentage = 0x80124EA8;  // s32

std::uint32_t type_info(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id) {
    return abi::call(rdram, ctx, obj_type_info, {id});
}

// The kind a type counts on, -1 when it has no type record or no kind.
std::int32_t kind_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id) {
    const std::uint32_t info = type_info(rdram, ctx, id);
    return info == 0 ? no_kind : vexo::load_s8(rdram, info + ct::info_kind);
}

}  // namespace

// a0 type id; v0 (and v1) the type record or 0, a0 the descriptor.
GAME_FUNCTION(obj_type_info) {
    const std::uint32_t id = vexo::arg_u32(ctx, 0);
    // Only the ids 0 to 26 have descriptors: -1, the current type of a player without an
    // item, would follow the word in front of the table.
    if (id >= ct::type_ids) {
        vexo::return_s32(ctx, 0);
        ctx->gpr[vexo::reg::v1] = 0;
        return;
    }
    const std::uint32_t descriptor = vexo::load_u32(rdram, ct::descriptors + 4 * id);
    std::uint32_t info = 0;
    if (!play_mode::one_player(rdram)) info = vexo::load_u32(rdram, descriptor + ct::multiplayer_info);
    if (info == 0) info = vexo::load_u32(rdram, descriptor + ct::single_player_info);
    vexo::return_s32(ctx, static_cast<std::int32_t>(info));
    ctx->gpr[vexo::reg::v1] = ctx->gpr[vexo::reg::v0];
    ctx->gpr[vexo::reg::a0] = vexo::sign_extend(descriptor);
}

// a1 type id; v0 its kind, -1 none.
GAME_FUNCTION(obj_type_kind_byte) { vexo::return_s32(ctx, kind_of(rdram, ctx, vexo::arg_u32(ctx, 1))); }

// a0 large record, a1 type id; v0 the count of the type's kind, -1 when it has none.
GAME_FUNCTION(obj_type_short) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t kind = kind_of(rdram, ctx, vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, kind == no_kind ? no_kind
                                          : vexo::load_s16(rdram, record + bigrec::kind_counts +
                                                                      2 * static_cast<std::uint32_t>(kind)));
}

// a0 large record, a1 kind, a2 non-zero: only owned types count. v0 the cap of the kind.
GAME_FUNCTION(rec_kind_cap) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t kind = vexo::arg_u32(ctx, 1);
    const bool owned_only = vexo::arg_u32(ctx, 2) != 0;
    std::int32_t cap = 0;
    if (kind < ct::kinds && !play_mode::one_player(rdram)) {
        const std::uint32_t base =
            vexo::load_u32(rdram, ct::kind_table + ct::kind_entry_size * kind + ct::kind_multiplayer_cap);
        cap = static_cast<std::int32_t>(abi::call(rdram, ctx, mode_scaled_int, {base}));
    } else if (kind < ct::kinds) {
        for (std::uint32_t id = 0; id < ct::type_ids; ++id) {
            if (owned_only && vexo::load_u8(rdram, record + bigrec::owned_flags + id) == 0) continue;
            const std::uint32_t info = type_info(rdram, ctx, id);
            if (info != 0 && vexo::load_s8(rdram, info + ct::info_kind) == static_cast<std::int32_t>(kind))
                cap = vexo::load_s16(rdram, info + ct::info_cap);
        }
    }
    vexo::return_s32(ctx, cap);
}

// a0 large record; v0 its maximum health.
GAME_FUNCTION(obj_scaled_value) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (play_mode::one_player(rdram)) {
        vexo::return_s32(ctx, vexo::load_s16(rdram, record + bigrec::max_health_single));
        return;
    }
    const std::uint32_t type = vexo::load_u32(rdram, record + object::type_record);
    const std::uint32_t product =
        vexo::load_u32(rdram, type + type_record::hit_points) * vexo::load_u32(rdram, health_percentage);
    vexo::return_s32(ctx, static_cast<std::int32_t>(product / 100));
}

}  // namespace game
