// Feeds arbitrary bytes to the resource cache's unpacking of a loaded block: the input is
// what a load from the cartridge left in a heap block (a packed block of either method,
// or a plain one), and the load's job replaces it by its unpacked copy. The job must end,
// leave the request with a whole block or none, and leave no sanitizer report.

#include <cstddef>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "loader_sandbox.hpp"
#include "vexo/memory.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    loader_fuzz::Sandbox& sandbox = loader_fuzz::Sandbox::instance();
    std::uint8_t* const rdram = sandbox.rdram();
    sandbox.run([&](MipsContext* ctx) {
        const std::uint32_t request = sandbox.loaded_request(ctx, {data, size});
        if (request == 0) return;
        game::abi::call(rdram, ctx, game::res_callback, {0, request});
        const std::uint32_t header = vexo::load_u32(rdram, request);
        if (header == 0) return;
        const std::uint32_t mem = vexo::load_u32(rdram, header);
        const std::uint32_t bytes = vexo::load_u32(rdram, header + 4);
        loader_fuzz::require(mem >= loader_fuzz::heap_start && std::uint64_t{mem} + bytes <= loader_fuzz::heap_end,
                             "the unpacked block lies outside the heap");
    });
    return 0;
}
