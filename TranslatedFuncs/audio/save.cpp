// The save stage: interleaves the main bus into stereo and writes it to the output buffer.

#include "calls.hpp"
#include "commands.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

// a0 save stage.
GAME_FUNCTION(alSaveNew) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // dramout stays 0 until AL_FILTER_SET_DRAM supplies the output address.
    call(rdram, ctx, alFilterNew, {record, fn::alSavePull, fn::alSaveParam, save_type});
    vexo::store_u32(rdram, record + save::dramout, 0);
    vexo::store_u32(rdram, record + save::first, 1);
}

GAME_FUNCTION(alSaveParam) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t word = vexo::arg_u32(ctx, 2);
    // Only source and DRAM messages are handled. Every other id is ignored and, unlike in the
    // resampler, never forwarded.
    switch (vexo::arg_u32(ctx, 1)) {
    case AL_FILTER_SET_SOURCE: vexo::store_u32(rdram, record + filter::source, word); break;
    case AL_FILTER_SET_DRAM: vexo::store_u32(rdram, record + save::dramout, word); break;
    default: break;
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(alSavePull) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    // The main bus fills its left and right areas with count samples each. The remaining arguments
    // pass through unchanged.
    const std::uint32_t command =
        pull(rdram, ctx, vexo::load_u32(rdram, record + filter::source), vexo::arg_u32(ctx, 1), count,
             static_cast<std::int32_t>(vexo::arg_u32(ctx, 3)), vexo::stack_arg_u32(rdram, ctx, 0));
    CommandWriter out(rdram, command);
    // Example: count 160 interleaves 320 bytes per channel. The second buffer setting then writes
    // 640 bytes of stereo to dramout.
    out.put(cmd::set_buffer(0, 0, 2 * static_cast<std::uint32_t>(count)));
    out.put(cmd::interleave(dmem::main_left, dmem::main_right));
    out.put(cmd::set_buffer(0, 0, 4 * static_cast<std::uint32_t>(count)));
    out.put(cmd::save_buffer(vexo::load_u32(rdram, record + save::dramout)));
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

}  // namespace game
