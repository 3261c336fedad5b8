#pragma once
// The entry points translated code calls directly: Status register access, the function
// lookup behind indirect calls, the two traps and the FPU control/status register.

#include <cstdint>

#include "vexo/function_map.hpp"
#include "vexo/mips_context.hpp"

namespace vexo {

// Status bit 26 (FR) selects the 64-bit FPU register mode.
inline constexpr std::uint32_t status_fr_bit = 0x04000000u;

std::int64_t read_status_register(const MipsContext* ctx);
void write_status_register(MipsContext* ctx, std::uint32_t value);

// Puts a context in the 64-bit FPU mode without touching the Status word.
void set_fpu_64bit_mode(MipsContext* ctx);

// Says that no function is registered at addr and ends the program with status 1.
[[noreturn]] void function_not_found(std::uint32_t addr);

// The function registered at exactly this game address. An unknown address ends the
// program with status 1. Inline: every indirect call of the game goes through it.
inline MipsFunction lookup_function(std::uint32_t addr) {
    const MipsFunction function = overlays::find_function(addr);
    if (function == nullptr) [[unlikely]] {
        function_not_found(addr);
    }
    return function;
}

// A jump-table index past the end of its table.
[[noreturn]] void switch_case_out_of_bounds(const char* function_name, std::uint32_t jump_addr, std::uint32_t table_addr);

// A MIPS break instruction (the game's guarded divisions reach it on a zero divisor).
[[noreturn]] void break_encountered(std::uint32_t addr);

// What a game function that is not built yet does when it is called: says which one and
// ends the program with status 1.
[[noreturn]] void missing_game_function(const char* name, std::uint32_t addr);

// The FPU control/status register is not kept: the host rounding mode stands for its
// rounding field (0 nearest, 1 toward zero, 2 toward +inf, 3 toward -inf).
std::uint32_t read_fpu_control_status();
void write_fpu_control_status(std::uint32_t value);

}  // namespace vexo
