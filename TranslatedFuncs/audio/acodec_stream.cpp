// The sound code's view of a streamed sound: how many blocks the decoder has left, and
// ending the stream early.

#include "acodec_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// The bodies are shorter than the redirect the mod system writes over an entry.

// v0 = blocks left; 0 once the stream is exhausted.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(acodec_blocks_left) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, acodec::state_address + acodec::state::blocksLeft));
}

// The decoder delivers no further block.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(acodec_stop) {
    vexo::store_u32(rdram, acodec::state_address + acodec::state::blocksLeft, 0);
}

}  // namespace game
