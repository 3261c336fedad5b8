// A copy of an OSTask with its buffer addresses made physical.

#include <cstddef>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "ostrel/records/task.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {
using ostrel::OSTask;
constexpr std::uint32_t task_copy = 0x801758D0;
constexpr std::uint32_t task_size = sizeof(OSTask);
// The fields that hold addresses; the output size is given by address too.
constexpr std::uint32_t address_fields[] = {
    offsetof(OSTask, ucode),       offsetof(OSTask, ucode_data),       offsetof(OSTask, dram_stack),
    offsetof(OSTask, output_buff), offsetof(OSTask, output_buff_size), offsetof(OSTask, data_ptr),
    offsetof(OSTask, yield_data_ptr)};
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
