// The game's TLB-entry routine. The TLB-mapped ranges are made accessible outside the
// game code, so entering an entry has nothing to do.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"

namespace game {

// a0 entry index, a1 page mask, a2 virtual address, a3 even physical address; stack:
// odd physical address (-1 none), address-space id.
GAME_FUNCTION(tlb_map_entry) {}

}  // namespace game
