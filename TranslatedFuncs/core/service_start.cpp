// Start-up of the game's service threads: the heap is sized and cleared, then the job,
// cartridge DMA, transfer and memory manager threads start in that order.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "service_records.hpp"
#include "vexo/game_function.hpp"

namespace game {

GAME_FUNCTION(start_service_threads) {
    using abi::call;
    namespace st = service_threads;
    const std::uint32_t memory = call(rdram, ctx, util_mem_size, {});
    const std::uint32_t end = memory == st::small_memory ? st::small_memory_end : (st::kseg0 | memory);
    const std::uint32_t heap_size = end - st::heap_start;
    call(rdram, ctx, memset, {st::heap_start, 0, heap_size});
    call(rdram, ctx, mem_init, {heap::heap_region, st::heap_start, heap_size});
    call(rdram, ctx, job_start_thread, {job::service_address, st::job_id});
    call(rdram, ctx, pi_start_thread, {pi::service_address, st::pi_id});
    call(rdram, ctx, xfer_start_threads, {0, 0});
    call(rdram, ctx, res_start_manager, {st::manager_id});
}

}  // namespace game
