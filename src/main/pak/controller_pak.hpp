#pragma once
// The game's controller-pak calls that the port answers from the pak images (controller_pak_store.hpp). The console library's
// pak functions are replaced in the game's section 1 by game::varkon_pak_init,
// varkon_pak_free_blocks, varkon_pak_file_state, varkon_pak_find_file,
// varkon_pak_allocate_file, varkon_pak_delete_file and varkon_pak_read_write_file
// (declared with every game function in game/functions.hpp).

#include <cstdint>

#include "accessories.hpp"
#include "vexo/game_function.hpp"

namespace game {

// The game's repair call for a damaged pak (a0 OSPfs): the port's images are never
// damaged in the console's sense, so it only answers v0 = 0.
VEXO_GAME_FUNCTION_ATTRIBUTES void varkon_pak_stub_ok(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace game
