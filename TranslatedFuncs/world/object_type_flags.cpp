// Yes/no accessors of an object's type flags. Each answers with the masked bit itself
// (0x20, not 1) and 0 for the kinds it does not cover.

#include "game/functions.hpp"
#include "object_access.hpp"
#include "play_modes.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace tr = type_record;

std::uint32_t type_word(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t field) {
    return vexo::load_u32(rdram, object::type_of(rdram, obj) + field);
}

// Word +0x18 of the type record, for actors and kind 4.
void return_actor_flag(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mask) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::int32_t kind = object::kind_of(rdram, obj);
    const bool covered = kind == 1 || kind == 4;
    vexo::return_s32(ctx, covered ? static_cast<std::int32_t>(type_word(rdram, obj, tr::kind_flags) & mask) : 0);
}

// Word +0x18 of the type record, for actors only.
void return_kind1_type_flag(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mask) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const bool covered = object::kind_of(rdram, obj) == 1;
    vexo::return_s32(ctx, covered ? static_cast<std::int32_t>(type_word(rdram, obj, tr::kind_flags) & mask) : 0);
}

// Word +0x50 of an actor's type record.
void return_kind1_flag(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mask) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const bool covered = object::kind_of(rdram, obj) == 1;
    vexo::return_s32(ctx, covered ? static_cast<std::int32_t>(type_word(rdram, obj, tr::kind1_flags) & mask) : 0);
}

// A dead actor (hit points not above 0) always answers 1; a living one by its bit.
bool kind1_check(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t mask) {
    return object::is_dead(rdram, obj) || (type_word(rdram, obj, tr::kind1_flags) & mask) != 0;
}

void return_kind1_check(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mask) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, object::kind_of(rdram, obj) == 1 && kind1_check(rdram, obj, mask) ? 1 : 0);
}

}  // namespace

GAME_FUNCTION(obj_typeflag_20) { return_actor_flag(rdram, ctx, 0x20); }
GAME_FUNCTION(obj_typeflag_40) { return_actor_flag(rdram, ctx, 0x40); }
GAME_FUNCTION(obj_typeflag_1) { return_kind1_type_flag(rdram, ctx, 0x1); }
GAME_FUNCTION(obj_typeflag_2) { return_kind1_type_flag(rdram, ctx, 0x2); }
GAME_FUNCTION(obj_typeflag_80) { return_actor_flag(rdram, ctx, 0x80); }
GAME_FUNCTION(obj_typeflag_100) { return_actor_flag(rdram, ctx, 0x100); }
GAME_FUNCTION(obj_typeflag_200) { return_kind1_type_flag(rdram, ctx, 0x200); }
GAME_FUNCTION(obj_typeflag_10) { return_actor_flag(rdram, ctx, 0x10); }

// Kind 11 only: always 1 in the one-player game, else its bit 0x1.
GAME_FUNCTION(obj_kind11_flag1) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    std::uint32_t result = 0;
    if (object::kind_of(rdram, obj) == tr::kind_player_body) {
        result = play_mode::one_player(rdram) ? 1 : type_word(rdram, obj, tr::kind_flags) & 0x1;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

GAME_FUNCTION(obj_kind1_flag1) { return_kind1_flag(rdram, ctx, 0x1); }
GAME_FUNCTION(obj_kind1_flag8) { return_kind1_flag(rdram, ctx, 0x8); }
GAME_FUNCTION(obj_kind1_flag1000) { return_kind1_flag(rdram, ctx, 0x1000); }
GAME_FUNCTION(obj_kind1_flag20) { return_kind1_flag(rdram, ctx, 0x20); }
GAME_FUNCTION(obj_kind1_flag200) { return_kind1_flag(rdram, ctx, 0x200); }
GAME_FUNCTION(obj_kind1_flag400) { return_kind1_flag(rdram, ctx, 0x400); }
GAME_FUNCTION(obj_kind1_flag2000) { return_kind1_flag(rdram, ctx, 0x2000); }
GAME_FUNCTION(obj_kind1_flag4000) { return_kind1_flag(rdram, ctx, 0x4000); }

// As the other checks, and kind 11 answers 1 as well.
GAME_FUNCTION(obj_kind1_check_2) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::int32_t kind = object::kind_of(rdram, obj);
    const bool yes = kind == tr::kind_player_body || (kind == 1 && kind1_check(rdram, obj, 0x2));
    vexo::return_s32(ctx, yes ? 1 : 0);
}

GAME_FUNCTION(obj_kind1_check_184) { return_kind1_check(rdram, ctx, 0x4); }
GAME_FUNCTION(obj_kind1_check_800) { return_kind1_check(rdram, ctx, 0x800); }
GAME_FUNCTION(obj_kind1_check_10) { return_kind1_check(rdram, ctx, 0x10); }

// Bit 2 of the type record's flags word, as 0 or 1.
GAME_FUNCTION(obj_type_bit2) {
    vexo::return_s32(ctx, static_cast<std::int32_t>((type_word(rdram, vexo::arg_u32(ctx, 0), tr::flags) >> 2) & 1));
}

GAME_FUNCTION(obj_is_kind1) { vexo::return_s32(ctx, object::kind_of(rdram, vexo::arg_u32(ctx, 0)) == 1 ? 1 : 0); }

// Class 1: bit 0x1 of the flags word.
GAME_FUNCTION(obj_kind1_flag114_1) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const bool actor = object::class_of(rdram, obj) == object::class_actor;
    vexo::return_s32(ctx, actor ? static_cast<std::int32_t>(object::flags_of(rdram, obj) & 1) : 0);
}

}  // namespace game
