// The accessors the game's list walkers use: the first item is the head word, the next
// item the word at +4 of an item.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// Both bodies are shorter than the 12-byte redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_word_at_a0) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, vexo::arg_u32(ctx, 0)));
}

// a0 (the list head) is not read.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_word4_at_a1) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, vexo::arg_u32(ctx, 1) + 4));
}

}  // namespace game
