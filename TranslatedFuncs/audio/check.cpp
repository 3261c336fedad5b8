// The library's assertion routine: a failed check changes nothing.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"

namespace game {

// The body is empty, shorter than the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002E9E60) {}

}  // namespace game
