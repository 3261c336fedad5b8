// What the callback group asks of an object's class, its sub-record (object word +0x18) and
// its variants: class tests, the sub-record's values, the variant masks, the animation the
// variants pick and the sub-record's own sound.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "actor_variants.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// obj_class_test answers 1 for objects with this type id, but only when their state byte is not
// one of the five cases that answer 1 on their own.
constexpr std::uint16_t class_test_type_id = 700;
// State tables of the types that `actor_type_not_listed` names.
constexpr std::uint32_t listed_state_tables[] = {0x80107FC0, 0x80108040, 0x801080C0};
// When the actor's held_id (the previous state) equals this value, obj_sub_half7e_plus returns the
// sub-record half plus 1.
constexpr std::int8_t state_with_extra_value = 54;
// A sub-record offset: obj_sub_word20 returns its word, and in actor_pick_by_variant a nonzero
// word is returned as the animation with no selector called.
constexpr std::uint32_t sub_word_20 = 0x20;
// The number of variant bytes from brain::state_bytes; every variant loop in this file walks
// exactly this many.
constexpr std::uint32_t variant_count = 3;

// Each getter reads through this word (object word +0x18) and then adds its own offset to it.
std::uint32_t sub_record(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u32(rdram, obj + object::type_record);
}

// Signed half `n` of the six the getters answer (+0x7E + 2n).
void return_value_half(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t n) {
    // For example, n = 3 reads +0x84, the half that obj_sub_half84 answers. The half is
    // sign-extended, so a stored 0xFFFF comes back as -1.
    vexo::return_s32(
        ctx, vexo::load_s16(rdram, sub_record(rdram, vexo::arg_u32(ctx, 0)) + type_record::value_halves + 2 * n));
}

}  // namespace

// The state byte is read signed, so a byte of 0x80 or more is negative and falls to the type-id
// test.
GAME_FUNCTION(obj_class_test) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    switch (vexo::load_s8(rdram, obj + object::state_bytes)) {
        case 9:
        case 10:
        case 11:
        case 13:
        case 15:
            vexo::return_s32(ctx, 1);
            return;
        default:
            vexo::return_s32(ctx, vexo::load_u16(rdram, obj + object::type_id) == class_test_type_id ? 1 : 0);
    }
}

// Only argument 1, the actor, is read. Its behaviour table word is compared with the three listed
// tables: a match returns 0, any other table returns 1.
GAME_FUNCTION(actor_type_not_listed) {
    const std::uint32_t table = vexo::load_u32(rdram, vexo::arg_u32(ctx, 1) + brain::behaviour_table);
    for (const std::uint32_t listed : listed_state_tables) {
        if (table == listed) {
            vexo::return_s32(ctx, 0);
            return;
        }
    }
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(obj_sub_word20) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, sub_record(rdram, vexo::arg_u32(ctx, 0)) + sub_word_20));
}

// Example: with a stored half of 5, a previous state of 54 returns 6 and any other previous state
// returns 5.
GAME_FUNCTION(obj_sub_half7e_plus) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int32_t value =
        vexo::load_s16(rdram, sub_record(rdram, vexo::arg_u32(ctx, 0)) + type_record::value_halves);
    vexo::return_s32(ctx, vexo::load_s8(rdram, actor + brain::held_id) == state_with_extra_value ? value + 1 : value);
}

// The half at n = 0 (+0x7E) is answered only by obj_sub_half7e_plus. These five getters pass n = 1
// to 5 and so read +0x80 to +0x88.
GAME_FUNCTION(obj_sub_half80) { return_value_half(rdram, ctx, 1); }
GAME_FUNCTION(obj_sub_half82) { return_value_half(rdram, ctx, 2); }
GAME_FUNCTION(obj_sub_half84) { return_value_half(rdram, ctx, 3); }
GAME_FUNCTION(obj_sub_half86) { return_value_half(rdram, ctx, 4); }
GAME_FUNCTION(obj_sub_half88) { return_value_half(rdram, ctx, 5); }

// Only the no-variants bit is cleared in the sub-record's flags word, and every other bit is kept.
// No return value is set.
GAME_FUNCTION(obj_clear_sub_bit400) {
    const std::uint32_t at = sub_record(rdram, vexo::arg_u32(ctx, 0)) + type_record::flags;
    vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) & ~actor_variant::sub_flag_no_variants);
}

// A nonzero variant byte becomes 1 and a zero byte stays 0, so {2, 0, 5} becomes {1, 0, 1}. The
// result is 1 in every case.
GAME_FUNCTION(actor_variant_flags_to_1) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < variant_count; ++i) {
        if (vexo::load_u8(rdram, actor + brain::state_bytes + i) != 0)
            vexo::store_u8(rdram, actor + brain::state_bytes + i, 1);
    }
    vexo::return_s32(ctx, 1);
}

// 1 when a variant the actor has is named in the third of the sub-record's variant masks.
GAME_FUNCTION(actor_variant_mask_9c) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The masks are 16-bit halves, so +4 is the third one.
    const std::uint16_t mask = vexo::load_u16(rdram, sub_record(rdram, obj) + type_record::variant_masks + 4);
    for (std::uint32_t i = 0; i < variant_count; ++i) {
        // A variant counts only when its byte is nonzero and its bit is set in the mask. The first
        // such variant answers 1.
        if (vexo::load_u8(rdram, actor + brain::state_bytes + i) != 0 &&
            (mask & actor_variant::mask(static_cast<std::int32_t>(i))) != 0) {
            vexo::return_s32(ctx, 1);
            return;
        }
    }
    vexo::return_s32(ctx, 0);
}

// A sub-record word +0x20 names the animation outright; without one the first variant the
// actor has picks its selection list.
GAME_FUNCTION(actor_pick_by_variant) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int32_t named = vexo::load_s32(rdram, sub_record(rdram, obj) + sub_word_20);
    if (named != 0) {
        vexo::return_s32(ctx, named);
        return;
    }
    // The first variant takes precedence over the second. When only the third variant is set, or
    // none is, the default selector is used.
    MipsFunction selector = tabsel_entry_106ee0;
    if (vexo::load_u8(rdram, actor + brain::state_bytes) != 0) {
        selector = tabsel_entry_106e80;
    } else if (vexo::load_u8(rdram, actor + brain::state_bytes + 1) != 0) {
        selector = tabsel_entry_106eb0;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, selector, {obj, actor})));
}

// The sound id is the sub-record's half. An id of 0 means there is no sound: the call returns -1
// and no request is made.
GAME_FUNCTION(actor_play_type_sound) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint16_t id = vexo::load_u16(rdram, sub_record(rdram, obj) + type_record::type_sound);
    if (id == 0) {
        vexo::return_s32(ctx, -1);
        return;
    }
    // The id is sign-extended as a 16-bit value, so 0x8001 is passed as 0xFFFF8001.
    const auto signed_id = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(id)));
    // The position words are passed as raw float bits, followed by 0 and 0xFFFFFFFF. The request's
    // result is returned unchanged.
    const std::uint32_t result = abi::call(
        rdram, ctx, snd_req_server_a,
        {signed_id, vexo::load_u32(rdram, obj + object::position), vexo::load_u32(rdram, obj + object::position + 4),
         vexo::load_u32(rdram, obj + object::position + 8), 0, 0xFFFFFFFF});
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
