// Request records of the resource cache: taking and returning them, and completing a
// load, which decides between the new copy and one already resident.

#include "../support/abi.hpp"
#include "cache_calls.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "list_records.hpp"
#include "manager_records.hpp"
#include "os_calls.hpp"
#include "request_records.hpp"
#include "resource_hash.hpp"
#include "service_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
namespace req = res_request;
namespace block = heap::block;
namespace flag = heap::flag;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

std::uint32_t take_first_free(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t r = word(rdram, res_request::free_list + intrusive_list::head);
    if (r == 0) return 0;
    call(rdram, ctx, list_remove, {res_request::free_list, r});
    vexo::store_u32(rdram, r + req::state, req::taken);
    call(rdram, ctx, list_push_front, {res_request::resident_list, r});
    return r;
}

// A transfer on the DMA service that answers the manager.
bool manager_transfer_busy(const std::uint8_t* rdram) {
    for (std::uint32_t p = word(rdram, pi::service_address + pi::busy_list + intrusive_list::head); p != 0;
         p = word(rdram, p + pi::request::next)) {
        if (word(rdram, p + pi::request::reply_queue) == manager::request_queue) return true;
    }
    return false;
}

bool loads_in_flight(const std::uint8_t* rdram) {
    return word(rdram, manager::request_queue + os::mesg_queue_valid_count) != 0 ||
           word(rdram, manager::pending_jobs) != 0 || manager_transfer_busy(rdram);
}

}  // namespace

// v0 = a record taken from the free list onto the resident list, evicting cached blocks
// until one is free; 0 when nothing more can be evicted. Lock held.
GAME_FUNCTION(res_request_new) {
    std::uint32_t r = take_first_free(rdram, ctx);
    while (r == 0) {
        if (call(rdram, ctx, mem_evict_one, {}) == 0) break;
        r = take_first_free(rdram, ctx);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(r));
}

// v0 = a free record, or 0; never evicts.
GAME_FUNCTION(res_request_take) { vexo::return_s32(ctx, static_cast<std::int32_t>(take_first_free(rdram, ctx))); }

// a0 request: back to the free list. Lock held.
GAME_FUNCTION(res_request_release) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, list_remove, {res_request::resident_list, r});
    vexo::store_u32(rdram, r + req::state, 0);
    call(rdram, ctx, list_push_front, {res_request::free_list, r});
}

// v0 = 1 while asynchronous work may still come back to the manager.
GAME_FUNCTION(res_loads_in_flight) { vexo::return_s32(ctx, loads_in_flight(rdram) ? 1 : 0); }

// a0 request, a1 1 when the manager thread completes it; v0 = the request now cached under
// its key, or 0 when the load left no block. Of two copies of a key the larger stays.
// Lock held.
GAME_FUNCTION(res_finish_request) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t from_manager = vexo::arg_u32(ctx, 1);
    cache::move_to_front(rdram, ctx, res_request::loading_list, res_request::resident_list, r);
    if (!loads_in_flight(rdram)) call(rdram, ctx, res_set_busy, {0});

    const std::uint32_t header = word(rdram, r + req::header);
    if (header == 0) {
        call(rdram, ctx, res_request_release, {r});
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t key = word(rdram, r + req::key);
    const std::uint32_t resident = resource_hash::lookup(rdram, key);
    if (resident != 0) {
        if (vexo::load_s32(rdram, resident + req::size) >= vexo::load_s32(rdram, r + req::size)) {
            cache::free_block(rdram, ctx, header);
            call(rdram, ctx, res_request_release, {r});
            vexo::return_s32(ctx, static_cast<std::int32_t>(resident));
            return;
        }
        call(rdram, ctx, res_hash_remove, {word(rdram, resident + req::key)});
        const std::uint32_t old = word(rdram, resident + req::header);
        vexo::store_u32(rdram, old + block::request, 0);
        if ((word(rdram, old + block::flags) & flag::holds) == 0) cache::free_block(rdram, ctx, old);
        call(rdram, ctx, res_request_release, {resident});
    }
    call(rdram, ctx, res_hash_insert, {key, r});
    vexo::store_u32(rdram, header + block::request, r);
    if (from_manager != 0) cache::clear_flags(rdram, header, flag::held);
    vexo::return_s32(ctx, static_cast<std::int32_t>(r));
}

}  // namespace game
