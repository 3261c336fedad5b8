// The game's command layer over the peripheral interface: bus access, the host command
// service and the processor-control helpers that come with it.

#include "debug_bus.hpp"
#include "debug_monitor_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {

namespace {
constexpr std::uint32_t interrupt_enable = 1;

std::uint32_t status(const MipsContext* ctx) { return static_cast<std::uint32_t>(vexo::read_status_register(ctx)); }
}  // namespace

// v0 = the previous interrupt-enable bit of Status, which is cleared.
GAME_FUNCTION(picmd_disable_int) {
    const std::uint32_t previous = status(ctx);
    vexo::write_status_register(ctx, previous & ~interrupt_enable);
    vexo::return_s32(ctx, static_cast<std::int32_t>(previous & interrupt_enable));
}

// Status = a0. The body is a single tail call, shorter than the 12-byte redirect the mod
// system writes over an entry, so the entry gets padding of its own.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(picmd_set_status) {
    vexo::write_status_register(ctx, static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0]));
}

// Status |= a0.
GAME_FUNCTION(picmd_restore_int) { vexo::write_status_register(ctx, status(ctx) | vexo::arg_u32(ctx, 0)); }

GAME_FUNCTION(picmd_write_word) { picmd::bus_write_word(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

GAME_FUNCTION(picmd_read_word) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(picmd::bus_read_word(rdram, vexo::arg_u32(ctx, 0))));
}

// a0 count: counts the delay word up to it in memory.
GAME_FUNCTION(picmd_delay) {
    const std::int32_t count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    vexo::store_u32(rdram, picmd::delay_counter, 0);
    while (vexo::load_s32(rdram, picmd::delay_counter) < count)
        vexo::store_u32(rdram, picmd::delay_counter, vexo::load_u32(rdram, picmd::delay_counter) + 1);
}

// Stands where the TLB image would be read; the image keeps its contents.
GAME_FUNCTION(picmd_read_tlb) {}

GAME_FUNCTION(picmd_stub) {}
GAME_FUNCTION(picmd_stub_b) {}
GAME_FUNCTION(picmd_stub_c) {}

}  // namespace game
