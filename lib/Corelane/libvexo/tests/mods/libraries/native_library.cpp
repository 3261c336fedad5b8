// A native library of a mod. UTIL_API_VERSION sets its "vexo_api_version" (none without
// it); its functions write a mark into v0.
#include <cstdint>

#include "vexo/mips_context.hpp"

extern "C" {

#ifdef UTIL_API_VERSION
__attribute__((visibility("default"))) std::uint32_t vexo_api_version = UTIL_API_VERSION;
#endif

__attribute__((visibility("default"))) void init(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] = 0x1417; }
__attribute__((visibility("default"))) void step(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] += 1; }
}
