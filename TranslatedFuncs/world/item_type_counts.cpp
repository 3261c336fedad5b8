// The type record of a carry type and the count a large record holds of its kind.

#include <cstdint>

#include "../gfx/front_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t type_entries = 0x8010BAC8;  // one address per carry type id
constexpr std::uint32_t entry_info = 0x28;
constexpr std::uint32_t entry_mode_info = 0x2C;  // used in the multi-player modes when set
constexpr std::uint32_t kind_counts = 0xB18;     // s16 per kind
constexpr std::int32_t no_kind = -1;

}  // namespace

// a0 carry type id; v0 its type record (kind byte at +0) or 0, also for a type without entry.
GAME_FUNCTION(obj_type_info) {
    const std::uint32_t entry = vexo::load_u32(rdram, type_entries + 4 * vexo::arg_u32(ctx, 0));
    if (entry == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t mode_info = vexo::load_u32(rdram, entry + entry_mode_info);
    const bool multi_player = vexo::load_u32(rdram, front_records::game_mode_word) != 0;
    const std::uint32_t info = multi_player && mode_info != 0 ? mode_info : vexo::load_u32(rdram, entry + entry_info);
    vexo::return_s32(ctx, static_cast<std::int32_t>(info));
}

// a0 large record, a1 carry type id; v0 the count of the type's kind, -1 without a kind.
GAME_FUNCTION(obj_type_short) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t info = abi::call(rdram, ctx, obj_type_info, {vexo::arg_u32(ctx, 1)});
    const std::int32_t kind = info == 0 ? no_kind : vexo::load_s8(rdram, info);
    const std::int32_t count =
        kind == no_kind ? no_kind : vexo::load_s16(rdram, record + kind_counts + 2 * static_cast<std::uint32_t>(kind));
    vexo::return_s32(ctx, count);
}

}  // namespace game
