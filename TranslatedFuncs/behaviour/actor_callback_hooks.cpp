// Handlers of the callback group that hand on to other routines: the third-hook dispatcher,
// a draw handler of two model passes, forwarders, and the empty handlers that state entries
// and handler words name where they need a routine that does nothing.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {
namespace {

constexpr std::uint32_t frame_slot_index = 0x80104E6C;  // 0 or 1
constexpr std::uint32_t draw_element_size = 24;
// A routine of the variant actor's locomotion, reached by its game address.
constexpr std::uint32_t actor_helper_d_address = 0x00298D20;

// Draw-context record: the two words the model draws take first.
constexpr std::uint32_t context_word_c = 0xC;
constexpr std::uint32_t context_word_10 = 0x10;
// Third-hook record: two halves the object keeps as floats for the hook.
constexpr std::uint32_t hook_half_c = 0xC;
constexpr std::uint32_t hook_half_e = 0xE;

std::uint32_t draw_element(const std::uint8_t* rdram, std::uint32_t obj) {
    return obj + object::init_blocks + draw_element_size * vexo::load_u32(rdram, frame_slot_index);
}

}  // namespace

// a2 the record the hook receives.
GAME_FUNCTION(actor_call_hook_15c) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t record = vexo::arg_u32(ctx, 2);
    const std::uint32_t hook = vexo::load_u32(rdram, actor + brain::word_15c);
    if (hook == 0) return;
    vexo::store_f32(rdram, obj + object::hook_record_c,
                    static_cast<float>(vexo::load_u16(rdram, record + hook_half_c)));
    vexo::store_f32(rdram, obj + object::hook_record_e,
                    static_cast<float>(vexo::load_u16(rdram, record + hook_half_e)));
    abi::call_at(rdram, ctx, hook, {obj, actor, record});
}

// a2 the draw-context record of the display-list composition.
GAME_FUNCTION(actor_draw_model_pair) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t context = vexo::arg_u32(ctx, 2);
    const auto last =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, obj + object::type_byte_16)));
    abi::call(rdram, ctx, gfx_draw_model_b,
              {vexo::load_u32(rdram, context + context_word_c), vexo::load_u32(rdram, context + context_word_10), obj,
               vexo::load_u32(rdram, obj + object::matrix_word), 1, draw_element(rdram, obj), 0, last});
    abi::call(rdram, ctx, gfx_draw_model_fx,
              {vexo::load_u32(rdram, context + context_word_c), vexo::load_u32(rdram, context + context_word_10),
               vexo::load_u32(rdram, obj + object::matrix_word), 1, draw_element(rdram, obj), 0, last});
}

GAME_FUNCTION(actor_rec_find_a2) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, current_rec_find_entry2,
                                                              {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2)})));
}

GAME_FUNCTION(actor_rec_find_a0) {
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, current_rec_find_entry2, {0, vexo::arg_u32(ctx, 0)})));
}

// The caller's arguments go on untouched.
GAME_FUNCTION(actor_helper_d_call) { vexo::lookup_function(actor_helper_d_address)(rdram, ctx); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_0029A548) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_0029A590) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_0029B670) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_0029BF0C) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_0029BF4C) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_0029C080) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_0029C250) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_0029D7EC) {}

}  // namespace game
