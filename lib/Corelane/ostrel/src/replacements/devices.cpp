// Replacements of the console library's audio-interface and controller functions.

#include "ostrel/audio.hpp"
#include "ostrel/controllers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::arg_u32;
using vexo::return_s32;

// Returns the requested frequency itself, zero-extended into the return register.
GAME_FUNCTION(osAiSetFrequency) {
    const std::uint32_t frequency = arg_u32(ctx, 0);
    ostrel::set_audio_frequency(frequency);
    vexo::return_u32_zero_extended(ctx, frequency);
}

GAME_FUNCTION(osAiSetNextBuffer) {
    ostrel::queue_audio_buffer(rdram, arg_u32(ctx, 0), arg_u32(ctx, 1));
    // Always reports success to the game.
    return_s32(ctx, 0);
}

// The pattern is gathered in a local byte and written to the game address in argument 1 after
// init_controllers returns, whatever its result.
GAME_FUNCTION(osContInit) {
    std::uint8_t pattern = 0;
    const std::int32_t result = ostrel::init_controllers(rdram, arg_u32(ctx, 0), &pattern, arg_u32(ctx, 2));
    vexo::store_u8(rdram, arg_u32(ctx, 1), pattern);
    return_s32(ctx, result);
}

GAME_FUNCTION(osContStartReadData) { return_s32(ctx, ostrel::start_controller_read(arg_u32(ctx, 0))); }

// Pad data is collected into a host array with one entry per controller port, then written to the
// game address in argument 0.
GAME_FUNCTION(osContGetReadData) {
    ostrel::ControllerPad pads[ostrel::controller_ports];
    ostrel::get_controller_read_data(pads);
    ostrel::store_controller_read_data(rdram, arg_u32(ctx, 0), pads);
}

GAME_FUNCTION(osContStartQuery) { return_s32(ctx, ostrel::start_controller_query(arg_u32(ctx, 0))); }

GAME_FUNCTION(osContGetQuery) { ostrel::get_controller_status(rdram, arg_u32(ctx, 0)); }

GAME_FUNCTION(osMotorStart) { return_s32(ctx, ostrel::start_motor(rdram, arg_u32(ctx, 0))); }

GAME_FUNCTION(osMotorStop) { return_s32(ctx, ostrel::stop_motor(rdram, arg_u32(ctx, 0))); }

}  // namespace game
