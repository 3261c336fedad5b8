#pragma once
// The game's controller-pak calls that the port answers from the pak images (controller_pak_store.hpp). The console library's
// pak functions are replaced in the game's section 1 by game::varkon_pak_init,
// varkon_pak_free_blocks, varkon_pak_file_state, varkon_pak_find_file,
// varkon_pak_allocate_file, varkon_pak_delete_file and varkon_pak_read_write_file
// (declared with every game function in game/functions.hpp).

#include <cstdint>

// The repair call of a damaged pak, game::varkon_pak_stub_ok, is in accessories.hpp: the
// game's save layer calls it, and it lies below the game code.
#include "accessories.hpp"
