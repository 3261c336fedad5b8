#pragma once
// The words of the commands the injections write, and the fields of the RDP commands
// they read (coordinates in 10.2 fixed point).

#include <cstdint>

#include "lumora/interpreter/extended_commands.hpp"

namespace varkon::dl {

inline constexpr std::uint32_t extended_opcode = 0x64;

inline constexpr std::uint8_t op_set_scissor = 0xED;
inline constexpr std::uint8_t op_fill_rectangle = 0xF6;
inline constexpr std::uint8_t op_set_colour_image = 0xFF;

constexpr std::uint8_t opcode(std::uint32_t w0) { return static_cast<std::uint8_t>(w0 >> 24); }
constexpr std::uint32_t high_field(std::uint32_t word) { return (word >> 12) & 0xFFF; }
constexpr std::uint32_t low_field(std::uint32_t word) { return word & 0xFFF; }

// w0 of an extended command.
constexpr std::uint32_t extended(std::uint32_t number) { return extended_opcode << 24 | number; }

// The enable command: its opcode byte is the microcode's no-op.
constexpr std::uint32_t enable_w0(std::uint8_t noop_opcode) {
    return std::uint32_t{noop_opcode} << 24 | Lumora::ExtendedCommands::magic;
}
inline constexpr std::uint32_t enable_w1 = Lumora::ExtendedCommands::enableWord(extended_opcode);

inline constexpr std::uint32_t camera_cut_group_options = 2;

}  // namespace varkon::dl
