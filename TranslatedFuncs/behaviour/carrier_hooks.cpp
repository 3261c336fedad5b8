// The hook the object world calls after it has moved an object that stands on a carrier:
// a0 the carrier, a1 the carried object. It does nothing; the padding lets a mod patch it.

#include "vexo/game_function.hpp"

namespace game {

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002B0244) {}

}  // namespace game
