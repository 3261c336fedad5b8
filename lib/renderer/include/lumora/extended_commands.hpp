#pragma once
// The interpreter's extended display-list commands.
//
// An enable command carries `extended_command_marker` in the low 24 bits of w0 (its
// opcode byte is the microcode's no-op) and, in w1, `extended_enable_flag` in the top 4
// bits and the opcode chosen for extended commands in the low 8 bits. From then on a
// command with that opcode byte is extended command number (w0 & 0xFFFFFF).

#include <cstdint>

namespace lumora {

// "LUM" in ASCII: a value no no-op command of the game's microcodes carries by accident.
inline constexpr std::uint32_t extended_command_marker = 0x4C554D;
inline constexpr std::uint32_t extended_enable_flag = 0x10000000;
inline constexpr std::uint32_t extended_enable_flag_mask = 0xF0000000;

// Numbers 0 to extended_command_count - 1 are dispatched; larger ones are ignored.
inline constexpr std::uint32_t extended_command_count = 53;

namespace extended {
inline constexpr std::uint32_t set_scissor = 0x05;      // 16 bytes: scissor from its words, with alignment
inline constexpr std::uint32_t matrix_group = 0x0C;     // 16 bytes: w1 id, third word option bits
inline constexpr std::uint32_t push_scissor = 0x17;     // 8 bytes: at most 16 levels
inline constexpr std::uint32_t pop_scissor = 0x18;      // 8 bytes: never below the first level
inline constexpr std::uint32_t rect_align_flag = 0x34;  // 8 bytes: low 8 bits of w1
}  // namespace extended

}  // namespace lumora
