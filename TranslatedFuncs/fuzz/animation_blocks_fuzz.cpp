// Feeds arbitrary bytes to the decoding of a loaded animation block: the input is what a
// load from the cartridge left in a heap block, and the load's job (the animation
// callback) replaces it by its decoded form or releases it. The job must end and leave no
// sanitizer report.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "loader_sandbox.hpp"
#include "vexo/memory.hpp"

namespace {

// The requests of animation blocks carry these caller flags.
constexpr std::uint32_t animation_request_flags = 4;
constexpr std::uint32_t request_caller_flags = 0x1C;

// The decoder's constants, as the cartridge's data section holds them.
void put_decoder_constants(std::uint8_t* rdram) {
    const std::pair<std::uint32_t, float> constants[] = {
        {0x800F99A8, 1.0f},  {0x800F99BC, 7.0f},        {0x800F99C8, -1.0f}, {0x800F99CC, 1.0f},
        {0x800F99D0, 1.0f / 3.0f}, {0x800F99D4, 0.5f}, {0x800F99E0, 1.0f},  {0x800F99E4, 0.0f},
        {0x800F9A08, 0.5f},  {0x800FA3D4, 1.0f},
    };
    for (const auto& [addr, value] : constants) vexo::store_f32(rdram, addr, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    loader_fuzz::Sandbox& sandbox = loader_fuzz::Sandbox::instance();
    std::uint8_t* const rdram = sandbox.rdram();
    static const bool constants_put = (put_decoder_constants(rdram), true);
    (void)constants_put;
    sandbox.run([&](MipsContext* ctx) {
        const std::uint32_t request = sandbox.loaded_request(ctx, {data, size});
        if (request == 0) return;
        vexo::store_u32(rdram, request + request_caller_flags, animation_request_flags);
        game::abi::call(rdram, ctx, game::anim_stream_callback, {0, request});
    });
    return 0;
}
