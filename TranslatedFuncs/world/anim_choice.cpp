// Choosing an animation evenly among the masked candidates an object's model has, and
// spawning objects from trigger lists, once per flag bit or on every call.

#include <initializer_list>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "weighted_choice_records.hpp"

namespace game {
namespace {

// Masked choice lists and trigger lists: 8-byte entries {s32 mask, s32 value}.
constexpr std::uint32_t entry_size = 8;
constexpr std::uint32_t entry_value = 4;
constexpr std::int32_t masked_end = -1;
constexpr std::int32_t group_break = 0;
constexpr std::uint32_t candidate_weight = 10;
constexpr std::int32_t not_in_model = -1;

constexpr std::uint32_t first_trigger_list = 0x8010A158;
constexpr std::uint32_t second_trigger_list = 0x8010A230;

// Ranges of the random spawn parameter (f32 pairs).
constexpr std::uint32_t first_list_range = 0x800FCF80;
constexpr std::uint32_t second_list_range = 0x800FCF88;
constexpr std::uint32_t given_list_range = 0x800FCFAC;

// The spawn request.
constexpr std::uint32_t spawner = 0x8014FCA8;
constexpr std::uint32_t spawn_value_11 = 0x800F9380;  // f32
constexpr std::uint32_t spawn_words = 17;
constexpr std::uint16_t unvectored_type_a = 3031;
constexpr std::uint16_t unvectored_type_b = 3034;
namespace spawn {
constexpr std::uint32_t type_id = 0;
constexpr std::uint32_t vector = 1;
constexpr std::uint32_t position = 4;
constexpr std::uint32_t floor = 7;
constexpr std::uint32_t parameter = 8;
constexpr std::uint32_t word_10 = 10;
constexpr std::uint32_t value_11 = 11;
constexpr std::uint32_t word_12 = 12;
constexpr std::uint32_t tail_vector = 14;
}  // namespace spawn

std::int32_t mask_at(const std::uint8_t* rdram, std::uint32_t entry) { return vexo::load_s32(rdram, entry); }
std::uint32_t value_of(const std::uint8_t* rdram, std::uint32_t entry) {
    return vexo::load_u32(rdram, entry + entry_value);
}

bool model_has(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t id) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, obj_anim_pick, {obj, id, 0xFFFFFFFF})) != not_in_model;
}

std::uint32_t low_half(std::uint32_t value) { return value & 0xFFFF; }

std::uint32_t masked_choice(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t list,
                            std::uint32_t mask) {
    abi::StackFrame frame(ctx, wchoice::size);
    const std::uint32_t queue = frame.at(0);
    abi::call(rdram, ctx, wchoice_clear, {queue});
    const std::uint32_t fallback = value_of(rdram, list);
    for (std::uint32_t e = list; mask_at(rdram, e) != masked_end; e += entry_size) {
        const std::int32_t m = mask_at(rdram, e);
        if (m == group_break) {
            if (vexo::load_s16(rdram, queue + wchoice::count) != 0) break;
            continue;
        }
        if ((static_cast<std::uint32_t>(m) & mask) == 0) continue;
        if (model_has(rdram, ctx, obj, value_of(rdram, e)))
            abi::call(rdram, ctx, wchoice_add, {queue, low_half(value_of(rdram, e)), candidate_weight});
    }
    if (vexo::load_s16(rdram, queue + wchoice::count) == 0)
        abi::call(rdram, ctx, wchoice_add, {queue, low_half(fallback), candidate_weight});
    const auto chosen = static_cast<std::int16_t>(abi::call(rdram, ctx, wchoice_pick, {queue}));
    const auto chosen_word = static_cast<std::uint32_t>(static_cast<std::int32_t>(chosen));
    return model_has(rdram, ctx, obj, chosen_word) ? chosen_word : fallback;
}

float random_between(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t range) {
    vexo::set_fpr_f32(ctx, 12, vexo::load_f32(rdram, range));
    vexo::set_fpr_f32(ctx, 14, vexo::load_f32(rdram, range + 4));
    math_rand_range(rdram, ctx);
    return vexo::fpr_f32(ctx, 0);
}

// Spawns the type of every entry whose mask shares a bit with `mask`, up to a mask of 0.
void spawn_from(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t list, std::uint32_t mask,
                std::uint32_t range) {
    for (std::uint32_t e = list; mask_at(rdram, e) != 0; e += entry_size) {
        if ((static_cast<std::uint32_t>(mask_at(rdram, e)) & mask) == 0) continue;
        const float parameter = random_between(rdram, ctx, range);
        const math::Vec3 p = math::load_vec3(rdram, obj + object::position);
        abi::call(rdram, ctx, obj_spawn_at,
                  {obj, math::bits(p.x), math::bits(p.y), math::bits(p.z), value_of(rdram, e), math::bits(parameter)});
    }
}

}  // namespace

// a2 masked choice list, a3 mask: v0 the chosen animation id.
GAME_FUNCTION(obj_scan_masked_list) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(masked_choice(rdram, ctx, vexo::arg_u32(ctx, 0),
                                                                  vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3))));
}

// a1 flags word, a2 bits, a3 mask of the first list, stack +0x10 mask of the second.
GAME_FUNCTION(obj_flag_trigger) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t flags_at = vexo::arg_u32(ctx, 1);
    const std::uint32_t bits = vexo::arg_u32(ctx, 2);
    const std::uint32_t second_mask = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t flags = vexo::load_u32(rdram, flags_at);
    if ((flags & bits) != 0) return;
    vexo::store_u32(rdram, flags_at, flags | bits);
    spawn_from(rdram, ctx, obj, first_trigger_list, vexo::arg_u32(ctx, 3), first_list_range);
    spawn_from(rdram, ctx, obj, second_trigger_list, second_mask, second_list_range);
}

// a2 mask, a3 trigger list.
GAME_FUNCTION(obj_trigger_list) {
    spawn_from(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 3), vexo::arg_u32(ctx, 2), given_list_range);
}

// a1-a3 the position (float bits), stack +0x10 the type id, +0x14 the float parameter.
GAME_FUNCTION(obj_spawn_at) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t type_id = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t parameter = vexo::stack_arg_u32(rdram, ctx, 1);
    // The record lives in the game's stack; the words the game leaves unwritten keep what
    // the stack held there.
    abi::StackFrame frame(ctx, spawn_words * 4);
    auto word = [&](std::uint32_t n) { return frame.at(4 * n); };
    vexo::store_u32(rdram, word(spawn::type_id), type_id);
    if (type_id != unvectored_type_a && type_id != unvectored_type_b)
        math::store_vec3(rdram, word(spawn::vector), {0.0f, 0.0f, 0.0f});
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u32(rdram, word(spawn::position + i), vexo::arg_u32(ctx, 1 + i));
    vexo::store_u32(rdram, word(spawn::floor), vexo::load_u32(rdram, obj + object::floor_ref));
    vexo::store_u32(rdram, word(spawn::parameter), parameter);
    vexo::store_u32(rdram, word(spawn::word_10), 0);
    vexo::store_u32(rdram, word(spawn::value_11), vexo::load_u32(rdram, spawn_value_11));
    vexo::store_u32(rdram, word(spawn::word_12), 0);
    math::store_vec3(rdram, word(spawn::tail_vector), {0.0f, 0.0f, 0.0f});
    auto w = [&](std::uint32_t n) { return vexo::load_u32(rdram, word(n)); };
    abi::call(rdram, ctx, objpool_spawn,
              {spawner, 0, w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7), w(8), w(9), w(10), w(11), w(12), w(13),
               w(14), w(15), w(16)});
}

}  // namespace game
