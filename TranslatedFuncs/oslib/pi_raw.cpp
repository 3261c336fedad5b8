// Raw PI access for a device handle (OSPiHandle): DMA and single device words. Nothing in
// this system reaches them: the runtime serves the cartridge, and the PI registers read
// idle.

#include "../support/abi.hpp"
#include "device_registers.hpp"
#include "game/functions.hpp"
#include "ostrel/records/pi_handle.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t direction_write = 1;  // RAM to device
constexpr std::uint32_t physical_mask = 0x1FFFFFFF;

std::uint32_t device_address(const std::uint8_t* rdram, std::uint32_t handle, std::uint32_t offset) {
    return vexo::load_u32(rdram, handle + ostrel::os_pi_handle::base_address) | offset;
}

}  // namespace

// a0 handle, a1 direction, a2 device offset, a3 RAM address, sp+0x10 size; v0 = 0.
GAME_FUNCTION(func_002EE310) {
    const std::uint32_t handle = vexo::arg_u32(ctx, 0);
    const std::uint32_t direction = vexo::arg_u32(ctx, 1);
    const std::uint32_t size = vexo::stack_arg_u32(rdram, ctx, 0);
    devices::wait_for_pi(rdram);
    devices::set_pi_timing(rdram, handle);
    const std::uint32_t ram = abi::call(rdram, ctx, game::osVirtualToPhysical, {vexo::arg_u32(ctx, 3)});
    devices::write_register(rdram, devices::pi_dram_address, ram);
    devices::write_register(rdram, devices::pi_cart_address,
                            device_address(rdram, handle, vexo::arg_u32(ctx, 2)) & physical_mask);
    devices::write_register(rdram, direction == direction_write ? devices::pi_read_length : devices::pi_write_length,
                            size - 1);
    vexo::return_s32(ctx, 0);
}

// Reads one device word into the word at a2.
GAME_FUNCTION(func_002EFEA0) {
    const std::uint32_t handle = vexo::arg_u32(ctx, 0);
    devices::wait_for_pi(rdram);
    devices::set_pi_timing(rdram, handle);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 2),
                    devices::read_register(rdram, device_address(rdram, handle, vexo::arg_u32(ctx, 1))));
    vexo::return_s32(ctx, 0);
}

// Writes the word in a2 to the device.
GAME_FUNCTION(func_002F0090) {
    const std::uint32_t handle = vexo::arg_u32(ctx, 0);
    devices::wait_for_pi(rdram);
    devices::set_pi_timing(rdram, handle);
    devices::write_register(rdram, device_address(rdram, handle, vexo::arg_u32(ctx, 1)), vexo::arg_u32(ctx, 2));
    vexo::return_s32(ctx, 0);
}

}  // namespace game
