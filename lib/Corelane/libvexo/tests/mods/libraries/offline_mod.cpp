// The offline-compiled code of a mod with four functions: the first exported as "entry",
// the others by index. Without OFFLINE_SECTION_ADDRESSES it lacks "section_addresses".
#include <cstdint>

#include "vexo/mips_context.hpp"

#define EXPORTED __attribute__((visibility("default")))

extern "C" {

EXPORTED std::uint32_t vexo_api_version = OFFLINE_API_VERSION;
EXPORTED MipsFunction imported_funcs[2];
EXPORTED MipsFunction reference_symbol_funcs[2];
EXPORTED std::uint32_t base_event_index;
EXPORTED void* vexo_trigger_event;
EXPORTED void* get_function;
EXPORTED void* cop0_status_write;
EXPORTED void* cop0_status_read;
EXPORTED void* switch_error;
EXPORTED void* do_break;
EXPORTED const std::int32_t* reference_section_addresses;
#ifdef OFFLINE_SECTION_ADDRESSES
EXPORTED std::int32_t section_addresses[2];
#endif

// Calls its first import.
EXPORTED void entry(std::uint8_t* rdram, MipsContext* ctx) { imported_funcs[0](rdram, ctx); }
EXPORTED void mod_func_1(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] = 1; }
EXPORTED void mod_func_2(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] = 2; }
EXPORTED void mod_func_3(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] = 3; }
}
