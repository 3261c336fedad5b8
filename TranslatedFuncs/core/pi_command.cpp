// The game's command layer over the peripheral interface: bus access, the host command
// service and the processor-control helpers that come with it.

#include "game/functions.hpp"
#include "vexo/runtime.hpp"

namespace game {

// Status = a0. The body is a single tail call, shorter than the 12-byte redirect the mod
// system writes over an entry, so the entry gets padding of its own.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(picmd_set_status) {
    vexo::write_status_register(ctx, static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0]));
}

}  // namespace game
