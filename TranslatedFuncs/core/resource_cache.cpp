// Look-ups and loads of the resource cache: an item is found by key in the hash table, or
// loaded from the cartridge (blocking, or queued for the manager thread), optionally
// through a job that turns the loaded data into the final block.

#include "../support/abi.hpp"
#include "cache_calls.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "list_records.hpp"
#include "manager_records.hpp"
#include "queue_lock.hpp"
#include "request_records.hpp"
#include "resource_hash.hpp"
#include "service_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using queue_lock::ManagerLock;
namespace req = res_request;
namespace block = heap::block;
namespace flag = heap::flag;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

void return_u32(MipsContext* ctx, std::uint32_t value) { vexo::return_s32(ctx, static_cast<std::int32_t>(value)); }

// A request on the loading list for the key, at least `size` bytes (any size for 0).
bool already_loading(const std::uint8_t* rdram, std::uint32_t key, std::uint32_t size) {
    for (std::uint32_t r = word(rdram, res_request::loading_list + intrusive_list::head); r != 0;
         r = word(rdram, r + req::next)) {
        if (word(rdram, r + req::key) == key && word(rdram, r + req::size) >= size) return true;
    }
    return false;
}

// Takes the manager lock. A cached item of at least `size` bytes is marked held and its
// header returned with the lock released; otherwise 0, with the lock still held.
std::uint32_t lock_and_find(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t key, std::uint32_t size) {
    queue_lock::take(rdram, ctx, heap::manager_lock);
    const std::uint32_t r = resource_hash::lookup(rdram, key);
    if (r == 0 || word(rdram, r + req::size) < size) return 0;
    const std::uint32_t h = word(rdram, r + req::header);
    cache::mark_held(rdram, h);
    queue_lock::release(rdram, ctx, heap::manager_lock);
    return h;
}

// A request record for a new load of the key; none while a queued load of it is on its
// way, unless this load blocks.
std::uint32_t request_for(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t key, std::uint32_t size, bool sync) {
    return sync || !already_loading(rdram, key, size) ? call(rdram, ctx, res_request_new, {}) : 0;
}

bool loads_forced_sync(const std::uint8_t* rdram) { return word(rdram, heap::sync_load_frames) != 0; }

// The header of the block a load lands in, with its memory; 0 (and the request released)
// when there is no header or no memory.
std::uint32_t new_load_block(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint32_t size,
                             std::uint32_t flags) {
    const std::uint32_t h = call(rdram, ctx, mem_header_new, {flags});
    if (h != 0) {
        cache::set_flags(rdram, h, flag::held);
        const std::uint32_t from_top = (flags >> flag::from_top_shift) & 1;
        if (const std::uint32_t m = call(rdram, ctx, mem_get_memory, {size, from_top}); m != 0) {
            vexo::store_u32(rdram, h + block::mem, m);
            vexo::store_u32(rdram, h + block::size, size);
            cache::set_flags(rdram, h, flags);
            call(rdram, ctx, mem_link_movable, {h});
            vexo::store_u32(rdram, r + req::header, h);
            return h;
        }
        vexo::store_u32(rdram, h + block::mem, 0);
        cache::clear_flags(rdram, h, flag::held);
        call(rdram, ctx, mem_header_release, {h});
    }
    vexo::store_u32(rdram, r + req::header, 0);
    call(rdram, ctx, res_request_release, {r});
    return 0;
}

std::uint32_t finish_sync(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    const std::uint32_t kept = call(rdram, ctx, res_finish_request, {r, 0});
    if (kept == 0) return 0;
    const std::uint32_t h = word(rdram, kept + req::header);
    if (kept != r) cache::set_flags(rdram, h, flag::held);
    return h;
}

void add_state(std::uint8_t* rdram, std::uint32_t r, std::uint32_t bits) {
    vexo::store_u32(rdram, r + req::state, word(rdram, r + req::state) | bits);
}

}  // namespace

// a0 key, a1 cartridge address, a2 size, a3 flags; stack: job argument, job function (0
// none), ignored, synchronous flag. v0 = the block header, or 0 (always 0 for a queued
// load; the caller asks again on a later frame).
GAME_FUNCTION(res_get) {
    const std::uint32_t key = vexo::arg_u32(ctx, 0);
    const std::uint32_t cart = vexo::arg_u32(ctx, 1);
    std::uint32_t size = vexo::arg_u32(ctx, 2);
    const std::uint32_t flags = vexo::arg_u32(ctx, 3);
    const std::uint32_t job_argument = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t job_function = vexo::stack_arg_u32(rdram, ctx, 1);
    const bool has_job = job_function != 0;

    if (const std::uint32_t hit = lock_and_find(rdram, ctx, key, size); hit != 0) {
        return_u32(ctx, hit);
        return;
    }
    const bool sync = vexo::stack_arg_u32(rdram, ctx, 3) != 0 || loads_forced_sync(rdram);
    const std::uint32_t r = request_for(rdram, ctx, key, size, sync);
    const std::uint32_t block_flags = has_job ? (flags & req::job_block_caller_bits) | req::job_block_flags : flags;
    if (r != 0) vexo::store_u32(rdram, r + req::second_input, 0);
    const std::uint32_t h = r != 0 ? new_load_block(rdram, ctx, r, size, block_flags) : 0;
    if (h == 0) {
        queue_lock::release(rdram, ctx, heap::manager_lock);
        return_u32(ctx, 0);
        return;
    }
    size += size & 1;
    vexo::store_u32(rdram, r + req::key, key);
    vexo::store_u32(rdram, r + req::size, size);
    vexo::store_u32(rdram, r + req::job_function, job_function);
    vexo::store_u32(rdram, r + req::caller_flags, flags);
    vexo::store_u32(rdram, r + req::job_argument, job_argument);
    cache::move_to_back(rdram, ctx, res_request::resident_list, res_request::loading_list, r);
    const std::uint32_t mem = word(rdram, h + block::mem);

    if (!sync) {
        add_state(rdram, r,
                  has_job ? req::transfer_queued | req::job_pending | req::job_after_transfer : req::transfer_queued);
        if (has_job) call(rdram, ctx, res_job_count_inc, {});
        call(rdram, ctx, res_set_busy, {1});
        queue_lock::release(rdram, ctx, heap::manager_lock);
        call(rdram, ctx, pi_dma_read_async, {pi::service_address, cart, size, mem, manager::request_queue, r, 0});
        return_u32(ctx, 0);
        return;
    }
    if (has_job) {
        add_state(rdram, r, req::job_pending);
        call(rdram, ctx, res_job_count_inc, {});
    }
    queue_lock::release(rdram, ctx, heap::manager_lock);
    call(rdram, ctx, pi_dma_read, {pi::service_address, cart, size, mem});
    if (has_job) call(rdram, ctx, job_call, {job::service_address, r});
    std::uint32_t result = 0;
    {
        ManagerLock lock(rdram, ctx);
        if (has_job) vexo::store_u32(rdram, r + req::state, word(rdram, r + req::state) & ~req::job_pending);
        result = finish_sync(rdram, ctx, r);
    }
    return_u32(ctx, result);
}

// a0 key; v0 = the cached block's header (marked held and stamped), or 0. Never loads.
GAME_FUNCTION(res_find) {
    const std::uint32_t key = vexo::arg_u32(ctx, 0);
    std::uint32_t h = 0;
    {
        ManagerLock lock(rdram, ctx);
        if (const std::uint32_t r = resource_hash::lookup(rdram, key); r != 0) {
            h = word(rdram, r + req::header);
            cache::mark_held(rdram, h);
        }
    }
    return_u32(ctx, h);
}

// a0 key: stamps the cached block, so eviction passes it over for a while.
GAME_FUNCTION(res_touch_key) {
    const std::uint32_t key = vexo::arg_u32(ctx, 0);
    ManagerLock lock(rdram, ctx);
    if (const std::uint32_t r = resource_hash::lookup(rdram, key); r != 0) {
        vexo::store_u32(rdram, word(rdram, r + req::header) + block::stamp, word(rdram, heap::frame_clock));
    }
}

// a0 key, a1 first input header, a2 second input header, a3 flags; stack: job argument,
// job function, ignored, synchronous flag. The job builds the item from the two blocks.
// v0 = the header, or 0 (always 0 when queued).
GAME_FUNCTION(res_get_derived) {
    const std::uint32_t key = vexo::arg_u32(ctx, 0);
    const std::uint32_t inputs[] = {vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)};
    const std::uint32_t flags = vexo::arg_u32(ctx, 3);
    const std::uint32_t job_argument = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t job_function = vexo::stack_arg_u32(rdram, ctx, 1);

    if (const std::uint32_t hit = lock_and_find(rdram, ctx, key, 0); hit != 0) {
        return_u32(ctx, hit);
        return;
    }
    const bool sync = vexo::stack_arg_u32(rdram, ctx, 3) != 0 || loads_forced_sync(rdram);
    const std::uint32_t r = request_for(rdram, ctx, key, 0, sync);
    if (r == 0) {
        queue_lock::release(rdram, ctx, heap::manager_lock);
        return_u32(ctx, 0);
        return;
    }
    vexo::store_u32(rdram, r + req::key, key);
    vexo::store_u32(rdram, r + req::size, 0);
    vexo::store_u32(rdram, r + req::job_argument, job_argument);
    vexo::store_u32(rdram, r + req::caller_flags, flags);
    vexo::store_u32(rdram, r + req::header, inputs[0]);
    vexo::store_u32(rdram, r + req::second_input, inputs[1]);
    vexo::store_u32(rdram, r + req::job_function, job_function);
    for (std::uint32_t input : inputs) {
        if (input != 0) cache::set_flags(rdram, input, flag::held);
    }
    cache::move_to_back(rdram, ctx, res_request::resident_list, res_request::loading_list, r);
    queue_lock::release(rdram, ctx, heap::manager_lock);

    if (sync) {
        vexo::store_u32(
            rdram, r + req::state,
            word(rdram, r + req::state) & ~(req::transfer_queued | req::job_pending | req::job_after_transfer));
        call(rdram, ctx, res_job_count_inc, {});
        call(rdram, ctx, job_call, {job::service_address, r});
        std::uint32_t h = 0;
        {
            ManagerLock lock(rdram, ctx);
            if (const std::uint32_t kept = call(rdram, ctx, res_finish_request, {r, 0}); kept != 0) {
                h = word(rdram, kept + req::header);
            }
        }
        return_u32(ctx, h);
        return;
    }
    call(rdram, ctx, res_job_count_inc, {});
    call(rdram, ctx, res_set_busy, {1});
    if (call(rdram, ctx, job_post, {job::service_address, r, manager::request_queue}) == 1) {
        return_u32(ctx, 0);
        return;
    }
    {
        ManagerLock lock(rdram, ctx);
        for (std::uint32_t input : inputs) {
            if (input != 0) cache::clear_flags(rdram, input, flag::held);
        }
        cache::move_to_front(rdram, ctx, res_request::loading_list, res_request::resident_list, r);
        call(rdram, ctx, res_request_release, {r});
    }
    return_u32(ctx, 0);
}

}  // namespace game
