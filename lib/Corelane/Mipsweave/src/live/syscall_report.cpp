/*
 * Handles a syscall in translated mod code by showing an error that names its address, then ending
 * the process.
 */
#include <cinttypes>
#include <cstdio>

#include "mipsweave/live_generator.hpp"
#include "ostrel/errors.hpp"

namespace Mipsweave {

void report_syscall(std::uint8_t*, MipsContext*, std::uint32_t vram) {
    char text[96];
    std::snprintf(text, sizeof(text), "Syscall at 0x%08" PRIX32 " in translated mod code", vram);
    ostrel::show_error(text);
    ostrel::fatal_exit(__FILE__, __LINE__, __func__, 1);
}

}  // namespace Mipsweave
