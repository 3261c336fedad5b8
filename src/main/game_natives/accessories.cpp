/*
 * Reports a controller pak on channel 0 and nothing on the other channels. The game's rumble
 * initialisation is answered from that report, and its pak repair call is answered with success.
 */
#include "accessories.hpp"

#include "ostrel/controllers.hpp"
#include "ostrel/records/controller_pak.hpp"
#include "vexo/native_args.hpp"

namespace varkon {

std::int32_t pak_accessory_kind(std::int32_t channel) {
    return channel == 0 ? accessory_controller_pak : accessory_none;
}

void varkon_motor_init(std::uint8_t* rdram, MipsContext* ctx) {
    const auto channel = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    switch (pak_accessory_kind(channel)) {
        case accessory_none:
            vexo::return_s32(ctx, ostrel::pfs_result::no_pak);
            break;
        case accessory_controller_pak:
            vexo::return_s32(ctx, ostrel::pfs_result::wrong_device);
            break;
        case accessory_rumble_pak:
            // The queue (a0), pfs (a1) and channel are passed to the runtime's init, and its
            // result becomes v0.
            vexo::return_s32(ctx, ostrel::init_motor(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), channel));
            break;
        default:
            break;
    }
}

}  // namespace varkon

namespace game {

// The pak argument is ignored; v0 is ok on every call.
VEXO_GAME_FUNCTION_ATTRIBUTES void varkon_pak_stub_ok(std::uint8_t*, MipsContext* ctx) {
    vexo::return_s32(ctx, ostrel::pfs_result::ok);
}

}  // namespace game
