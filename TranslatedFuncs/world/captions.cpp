// Caption lines of the current camera sequence.

#include "game/functions.hpp"
#include "sequence_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"

namespace game {

// No lines are left to draw.
GAME_FUNCTION(caption_clear) {
    const std::uint32_t record = vexo::load_u32(rdram, sequence::current_record);
    vexo::store_u32(rdram, record + sequence::caption_count, 0);
}

}  // namespace game
