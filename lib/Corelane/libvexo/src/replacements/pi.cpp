// Replacements of the console library's cartridge and PI functions.

#include "ostrel/records/pi_handle.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/pi.hpp"

namespace game {

GAME_FUNCTION(osCartRomInit) {
    namespace field = ostrel::os_pi_handle;
    constexpr std::uint32_t handle = vexo::cartridge_handle_address;
    vexo::store_u8(rdram, handle + field::type, 0);
    vexo::store_u8(rdram, handle + field::domain, 0);
    vexo::store_u32(rdram, handle + field::base_address, 0xB0000000);
    vexo::return_s32(ctx, static_cast<std::int32_t>(handle));
}

GAME_FUNCTION(osCreatePiManager) {}

// a0 (message block) and a1 (priority) are not needed: transfers finish at once.
GAME_FUNCTION(osPiStartDma) {
    const std::uint32_t direction = vexo::arg_u32(ctx, 2);
    const std::uint32_t physical_address = (vexo::arg_u32(ctx, 3) & 0x0FFFFFFF) | 0x10000000;
    const std::uint32_t rdram_address = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t size = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t queue = vexo::stack_arg_u32(rdram, ctx, 2);
    vexo::do_dma(rdram, queue, static_cast<std::int32_t>(rdram_address), physical_address, size, direction);
    vexo::return_s32(ctx, 0);
}

}  // namespace game
