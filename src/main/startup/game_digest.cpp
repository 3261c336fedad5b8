/*
 * Supplies the supported cartridge digest from the build definition, or 0 with a false flag when
 * the build gives none.
 */
#include "game_entry.hpp"

namespace varkon {

#ifdef VEXO_GAME_DIGEST
std::uint64_t supported_rom_digest() { return VEXO_GAME_DIGEST; }
bool has_supported_rom_digest() { return true; }
#else
std::uint64_t supported_rom_digest() { return 0; }
bool has_supported_rom_digest() { return false; }
#endif

}  // namespace varkon
