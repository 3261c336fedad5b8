// What kind of object a record is: kind tables, the kind value and its category, and the
// actor words behaviour code reads through these accessors.

#include <array>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_record_links.hpp"
#include "object_access.hpp"
#include "play_modes.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {

namespace {

namespace tr = type_record;

constexpr std::uint32_t entry_flags = 0x1C;  // in the record at object +0x1B0
// obj_flag2000_check answers 1 only while this bit is clear in the entry's flags word; a set bit
// makes it answer 0.
constexpr std::uint32_t entry_flag_blocking = 0x10000;
// Read as a float on player actors; any value above 0.0 makes player_dependent_category answer 13
// whatever the play mode.
constexpr std::uint32_t player_category_value = 0xCF8;  // f32 of a player-like record

// Indexed by the kind from kind_of: kind 2 gives 1, kind 3 gives 0; kinds 10 and up, and negative
// kinds turned unsigned, fall outside and give 0.
constexpr std::array<std::uint8_t, 10> kind_table9 = {0, 1, 1, 0, 0, 1, 0, 0, 1, 1};
// Kind 4 gives 0 and kind 5 gives 1; obj_kind_table_flag answers 1 for any kind outside these 15
// entries.
constexpr std::array<std::uint8_t, 15> kind_table_flag = {1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1};

// Only the class byte is tested, so an actor here is any record whose class is 1, whatever its
// flags.
bool is_actor(const std::uint8_t* rdram, std::uint32_t obj) {
    return object::class_of(rdram, obj) == object::class_actor;
}

bool is_player_actor(const std::uint8_t* rdram, std::uint32_t obj) {
    // flag_player covers both player bits, so either the body bit or the own bit is enough.
    return is_actor(rdram, obj) && (object::flags_of(rdram, obj) & object::flag_player) != 0;
}

std::int32_t actor_word(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t field) {
    // Non-actors read as 0 instead of a word from another class's layout, so the accessors below
    // answer 0 for them.
    return is_actor(rdram, obj) ? vexo::load_s32(rdram, obj + field) : 0;
}

// Class 1: its height value; others: the position's y.
float height_word(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_f32(rdram, obj + (is_actor(rdram, obj) ? object::height_value : object::position + 4));
}

std::int32_t kind_halfword(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    // Actors carry their own u16 type id; other classes pass their kind_id to scene_type_field
    // with the world record and take its answer.
    if (is_actor(rdram, obj)) return vexo::load_u16(rdram, obj + object::type_id);
    return static_cast<std::int32_t>(
        abi::call(rdram, ctx, scene_type_field, {world::record, vexo::load_u16(rdram, obj + object::kind_id)}));
}

// The kind values whose category depends on the player and the game mode.
std::int32_t player_dependent_category(std::uint8_t* rdram, std::uint32_t obj) {
    constexpr std::int32_t special = 13;
    constexpr std::int32_t multiplayer = 4;
    // Only player actors can take this early answer; all other objects fall through to the mode
    // test.
    if (is_player_actor(rdram, obj) && vexo::load_f32(rdram, obj + player_category_value) > 0.0f) return special;
    // One-player mode gives 13 and any other mode gives 4.
    return play_mode::one_player(rdram) ? special : multiplayer;
}

std::int32_t category(std::uint8_t* rdram, std::uint32_t obj, std::int32_t c) {
    constexpr std::int32_t plain = 3;
    // Zero and negative kind values count as plain (3).
    if (c <= 0) return plain;
    if (c <= 20) {
        constexpr std::array<std::int32_t, 10> by_pair = {0, 1, 2, 3, -1, 5, 6, 7, 8, 13};
        // Values 1 to 20 go two to a slot: c = 7 gives (7 - 1) / 2 = 3 and so 3, c = 19 or 20
        // gives 13, and c = 9 or 10 reach the -1 slot.
        const std::int32_t value = by_pair[(c - 1) / 2];
        // The -1 slot marks the pair 9 and 10 as player dependent.
        return value < 0 ? player_dependent_category(rdram, obj) : value;
    }
    // Above 20 only the listed values differ from plain; 1615 gives 2.
    switch (c) {
        case 100:
        case 102:
        case 1120:
        case 1121:
        case 1123:
        case 1124:
        case 1126:
            return player_dependent_category(rdram, obj);
        case 1615:
            return 2;
        default:
            return plain;
    }
}

}  // namespace

// Byte +3 = 255, bytes +1, +2 and +6 = 0; v0 = -1.
GAME_FUNCTION(rec_reset_bytes) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    vexo::store_u8(rdram, record + object::type_byte_16, 0xFF);
    vexo::store_u8(rdram, record + object::type_byte_12, 0);
    vexo::store_u8(rdram, record + object::type_byte_14, 0);
    vexo::store_u8(rdram, record + object::byte_06, 0);
    vexo::return_s32(ctx, -1);
}

// Three routines that answer 0; their bodies are shorter than the mod redirect.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_zero_a) { vexo::return_s32(ctx, 0); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_zero_b) { vexo::return_s32(ctx, 0); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_zero_c) { vexo::return_s32(ctx, 0); }

GAME_FUNCTION(obj_kind_table9) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    std::int32_t result = 0;
    // Player actors answer 1 before the table is read.
    if (is_player_actor(rdram, obj)) {
        result = 1;
    } else {
        const auto kind = static_cast<std::uint32_t>(object::kind_of(rdram, obj));
        result = kind < kind_table9.size() ? kind_table9[kind] : 0;
    }
    vexo::return_s32(ctx, result);
}

// Kinds outside the table, negative ones too (the test is unsigned), answer 1.
GAME_FUNCTION(obj_kind_table_flag) {
    const auto kind = static_cast<std::uint32_t>(object::kind_of(rdram, vexo::arg_u32(ctx, 0)));
    vexo::return_s32(ctx, kind < kind_table_flag.size() ? kind_table_flag[kind] : 1);
}

// Class 1 with flag 0x2000: 1 while its current entry lacks bit 0x10000.
GAME_FUNCTION(obj_flag2000_check) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    std::int32_t result = 0;
    // flag_shown is the 0x2000 bit; non-actors and actors without it answer 0.
    if (is_actor(rdram, obj) && (object::flags_of(rdram, obj) & object::flag_shown) != 0) {
        const std::uint32_t entry = vexo::load_u32(rdram, obj + object::current_entry);
        // A null current entry also leaves the answer 0.
        if (entry != 0) result = (vexo::load_u32(rdram, entry + entry_flags) & entry_flag_blocking) == 0 ? 1 : 0;
    }
    vexo::return_s32(ctx, result);
}

GAME_FUNCTION(obj_kind_test_b) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::int32_t kind = object::kind_of(rdram, obj);
    std::int32_t result = 0;
    // Negative kinds also take this branch and answer 0, since only 1 and 5 match.
    if (kind <= 5) {
        result = kind == 1 || kind == 5 ? 1 : 0;
    } else if (kind == tr::kind_player_body) {
        // A player body answers 1 when it has a linked object; otherwise float_helper_1257
        // decides. Any other kind above 5 answers 0.
        if (large_record::linked_object_of_player(rdram, obj) != 0)
            result = 1;
        else
            result = abi::call(rdram, ctx, float_helper_1257, {obj}) != 0 ? 1 : 0;
    }
    vexo::return_s32(ctx, result);
}

// Unlike obj_kind1_link34, this returns the platform word without checking the mode bits.
GAME_FUNCTION(obj_kind1_link) { vexo::return_s32(ctx, actor_word(rdram, vexo::arg_u32(ctx, 0), object::platform)); }

GAME_FUNCTION(obj_kind1_low_bits) {
    // Only the low three mode bits are returned; non-actors give 0.
    vexo::return_s32(ctx, actor_word(rdram, vexo::arg_u32(ctx, 0), object::mode_bits) & 7);
}

GAME_FUNCTION(obj_kind1_low_bits_b) {
    vexo::return_s32(ctx, actor_word(rdram, vexo::arg_u32(ctx, 0), object::mode_bits) & 7);
}

// The height goes back in float register 0, the float return register.
GAME_FUNCTION(obj_kind1_word_40) { vexo::set_fpr_f32(ctx, 0, height_word(rdram, vexo::arg_u32(ctx, 0))); }

GAME_FUNCTION(obj_kind1_word_40_b) { vexo::set_fpr_f32(ctx, 0, height_word(rdram, vexo::arg_u32(ctx, 0))); }

// The platform an actor stands on: set only while mode bits 0-1 say it rides one.
GAME_FUNCTION(obj_kind1_link34) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::int32_t platform = actor_word(rdram, obj, object::platform);
    // For non-actors both words read as 0, so the answer is 0.
    const bool riding = (actor_word(rdram, obj, object::mode_bits) & 3) != 0;
    vexo::return_s32(ctx, platform != 0 && riding ? platform : 0);
}

GAME_FUNCTION(obj_kind_halfword) { vexo::return_s32(ctx, kind_halfword(rdram, ctx, vexo::arg_u32(ctx, 0))); }

// Class 1: its word +0x3C, else -1; a1 keeps the same value.
GAME_FUNCTION(obj_kind1_word_3c) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::int32_t value = is_actor(rdram, obj) ? vexo::load_s32(rdram, obj + object::value_3c) : -1;
    // a1 gets the same value sign-extended to the register width, so callers reading either a1 or
    // v0 see it.
    ctx->gpr[vexo::reg::a1] = vexo::sign_extend(static_cast<std::uint32_t>(value));
    vexo::return_s32(ctx, value);
}

GAME_FUNCTION(obj_kind_category) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // The kind value comes through the game function obj_kind_halfword and is then mapped by
    // category.
    const auto value = static_cast<std::int32_t>(abi::call(rdram, ctx, obj_kind_halfword, {obj}));
    vexo::return_s32(ctx, category(rdram, obj, value));
}

}  // namespace game
