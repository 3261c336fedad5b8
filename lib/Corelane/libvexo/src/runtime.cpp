/*
 * Helps the generated code with the MIPS context. It reads and writes the status register,
 * switches the FPU register layout when the FR bit changes, and maps the console's FPU rounding
 * field to the host's rounding mode and back. It also holds fatal diagnostics that print and end
 * the process with status 1.
 */
#include "vexo/runtime.hpp"

#include <cfenv>
#include <cstdio>

#include "platform/process.hpp"

namespace vexo {

std::int64_t read_status_register(const MipsContext* ctx) {
    // The 32-bit status is sign-extended to 64 bits.
    return static_cast<std::int32_t>(ctx->cop0_status);
}

void write_status_register(MipsContext* ctx, std::uint32_t value) {
    // The odd register base is recomputed only when FR changes. With FR clear, odd registers start
    // 4 bytes into fpr[0]; with FR set, they start 8 bytes in.
    if ((ctx->cop0_status ^ value) & status_fr_bit) {
        const unsigned fr = (value & status_fr_bit) ? 1 : 0;
        ctx->odd_fpr_base = reinterpret_cast<std::uint8_t*>(&ctx->fpr[0]) + 4 + 4 * fr;
        ctx->fpu_64bit_mode = static_cast<std::uint8_t>(fr);
    }
    ctx->cop0_status = value;
}

void set_fpu_64bit_mode(MipsContext* ctx) {
    // Sets the same layout as FR set, but leaves cop0_status unchanged.
    ctx->odd_fpr_base = reinterpret_cast<std::uint8_t*>(&ctx->fpr[0]) + 8;
    ctx->fpu_64bit_mode = 1;
}

void function_not_found(std::uint32_t addr) {
    std::fprintf(stderr, "Failed to find function at 0x%08X\n", addr);
    platform::exit_now(1);
}

void switch_case_out_of_bounds(const char* function_name, std::uint32_t jump_addr, std::uint32_t table_addr) {
    std::printf("Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", function_name, jump_addr,
                table_addr);
    platform::exit_now(1);
}

void break_encountered(std::uint32_t addr) {
    std::printf("Encountered break at original vram 0x%08X\n", addr);
    platform::exit_now(1);
}

void missing_game_function(const char* name, std::uint32_t addr) {
    std::fprintf(stderr, "Game function %s at 0x%08X is not built yet\n", name, addr);
    platform::exit_now(1);
}

namespace {
// Index: the console's rounding field.
constexpr int host_rounding_modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
}  // namespace

std::uint32_t read_fpu_control_status() {
    const int mode = std::fegetround();
    for (std::uint32_t field = 0; field < 4; ++field) {
        if (host_rounding_modes[field] == mode) return field;
    }
    // A host mode outside the four known ones reads as field 0.
    return 0;
}

void write_fpu_control_status(std::uint32_t value) {
    // Only the low two bits choose the mode; higher bits are ignored.
    std::fesetround(host_rounding_modes[value & 3]);
}

}  // namespace vexo
