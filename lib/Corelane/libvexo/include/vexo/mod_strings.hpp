#pragma once
// NUL-terminated strings passed between mod code and the runtime through RDRAM, in the
// byte order of translated code.

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// The bytes from the game address up to the first 0 byte. Reading stops at the end of
// committed RDRAM (0xA0000000); an address outside 0x80000000-0x9FFFFFFF reads as "".
std::string read_mod_string(const std::uint8_t* rdram, std::uint32_t address);

// Copies the text and a terminating 0 into a new mod-heap block of (size rounded down to
// 16) + 16 bytes; the block's game address, or 0 when the heap has no room.
std::uint32_t copy_to_mod_heap(std::uint8_t* rdram, std::string_view text);

}  // namespace vexo
