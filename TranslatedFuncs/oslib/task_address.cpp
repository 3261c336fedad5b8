// A copy of an OSTask with its buffer addresses made physical.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {
constexpr std::uint32_t task_copy = 0x801758D0;
constexpr std::uint32_t task_size = 64;
// ucode, ucode data, stack, output buffer, output-size pointer, data, yield data.
constexpr std::uint32_t address_fields[] = {0x10, 0x18, 0x20, 0x28, 0x2C, 0x30, 0x38};
}  // namespace

GAME_FUNCTION(_VirtualToPhysicalTask) {
    abi::call(rdram, ctx, game::memcpy, {task_copy, vexo::arg_u32(ctx, 0), task_size});
    for (std::uint32_t field : address_fields) {
        const std::uint32_t addr = vexo::load_u32(rdram, task_copy + field);
        if (addr != 0) vexo::store_u32(rdram, task_copy + field, abi::call(rdram, ctx, game::osVirtualToPhysical, {addr}));
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(task_copy));
}

}  // namespace game
