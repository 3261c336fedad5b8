// The memory manager thread: builds the manager record and finishes the resource cache's
// asynchronous work. Its queue carries request records (a finished transfer or job) and
// the frame users 0 and 1 (the RSP is done with that half of the display list).

#include "../support/abi.hpp"
#include "cache_calls.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "manager_records.hpp"
#include "os_calls.hpp"
#include "queue_lock.hpp"
#include "request_records.hpp"
#include "service_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using queue_lock::ManagerLock;
namespace req = res_request;

constexpr std::uint32_t thread_entry = 0x00240374;  // res_manager_thread
constexpr std::uint32_t default_header_count = 1024;
constexpr std::uint32_t large_header_count = 2048;
constexpr std::uint32_t large_memory = 0x400000;

std::uint32_t region_alloc(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t size) {
    return call(rdram, ctx, mem_region_alloc, {heap::heap_region, size});
}

void store_pair(std::uint8_t* rdram, std::uint32_t first, std::uint32_t value) {
    vexo::store_u32(rdram, first, value);
    vexo::store_u32(rdram, first + 4, value);
}

// Header pool: every header free, all of them on the free-header stack.
void fill_header_pool(std::uint8_t* rdram, std::uint32_t count) {
    const std::uint32_t headers = vexo::load_u32(rdram, heap::header_array);
    const std::uint32_t stack = vexo::load_u32(rdram, heap::free_header_stack);
    vexo::store_u32(rdram, heap::free_header_count, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t header = headers + heap::block::record_size * i;
        vexo::store_u32(rdram, header + heap::block::flags, 0);
        vexo::store_u32(rdram, stack + 4 * i, header);
        vexo::store_u32(rdram, heap::free_header_count, i + 1);
    }
}

void init_request_lists(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t count) {
    for (std::uint32_t list : {res_request::free_list, res_request::resident_list, res_request::loading_list}) {
        call(rdram, ctx, list_init, {list, res_request::prev, res_request::next});
    }
    const std::uint32_t requests = vexo::load_u32(rdram, manager::request_array);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t r = requests + req::record_size * i;
        vexo::store_u32(rdram, r + req::state, 0);
        call(rdram, ctx, list_push_back, {res_request::free_list, r});
    }
}

// A full job queue after a transfer: the load is dropped and the key stays absent.
void drop_load(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    ManagerLock lock(rdram, ctx);
    cache::move_to_front(rdram, ctx, res_request::loading_list, res_request::resident_list, r);
    const std::uint32_t header = vexo::load_u32(rdram, r + req::header);
    call(rdram, ctx, mem_unlink_request, {header});
    cache::free_block(rdram, ctx, header);
    call(rdram, ctx, res_request_release, {r});
}

void clear_state(std::uint8_t* rdram, std::uint32_t r, std::uint32_t bits) {
    vexo::store_u32(rdram, r + req::state, vexo::load_u32(rdram, r + req::state) & ~bits);
}

}  // namespace

// a0 thread id: the lock, the header pool, the request records and lists, the hash table
// and the queues, then the thread.
GAME_FUNCTION(res_start_manager) {
    const std::uint32_t id = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, lock_init, {heap::manager_lock});
    queue_lock::take(rdram, ctx, heap::manager_lock);
    const std::uint32_t count =
        call(rdram, ctx, util_mem_size, {}) > large_memory ? large_header_count : default_header_count;
    vexo::store_u32(rdram, heap::header_count, count);
    vexo::store_u32(rdram, heap::header_array, region_alloc(rdram, ctx, count * heap::block::record_size));
    vexo::store_u32(rdram, heap::free_header_stack, region_alloc(rdram, ctx, count * 4));
    vexo::store_u32(rdram, manager::request_array, region_alloc(rdram, ctx, count * req::record_size));
    os::create_queue(rdram, ctx, manager::release_queue, manager::release_queue_slot, 1);

    store_pair(rdram, manager::frame_pending, 0);
    call(rdram, ctx, list_init, {heap::movable_list, heap::block::prev, heap::block::next});
    fill_header_pool(rdram, count);
    store_pair(rdram, manager::frame_valid, 1);
    vexo::store_u32(rdram, manager::current_frame_user, 0xFFFFFFFF);
    store_pair(rdram, manager::frame_active, 0);
    for (std::uint32_t word : {heap::compact_cursor, heap::sync_load_frames, heap::frame_clock,
                               heap::loads_in_flight, manager::pending_jobs}) {
        vexo::store_u32(rdram, word, 0);
    }
    init_request_lists(rdram, ctx, count);
    call(rdram, ctx, res_hash_init, {count});
    os::create_queue(rdram, ctx, manager::request_queue, manager::request_queue_slots, manager::request_queue_capacity);
    queue_lock::release(rdram, ctx, heap::manager_lock);

    call(rdram, ctx, memset, {manager::stack, id & 0xFF, manager::stack_size});
    os::create_and_start_thread(rdram, ctx, manager::thread, id, thread_entry, 0, manager::stack + manager::stack_size,
                                vexo::load_s32(rdram, manager::manager_priority));
}

// For ever: a frame-user message releases a purge waiting for that user; a request record
// goes on to the job thread when a job follows its transfer, else its load is completed.
GAME_FUNCTION(res_manager_thread) {
    abi::StackFrame frame(ctx, 8);
    for (;;) {
        os::receive(rdram, ctx, manager::request_queue, frame.at(0));
        const std::uint32_t message = vexo::load_u32(rdram, frame.at(0));
        if (message < manager::frame_user_count) {
            ManagerLock lock(rdram, ctx);
            call(rdram, ctx, frame_user_release, {message});
            continue;
        }
        const std::uint32_t r = message;
        clear_state(rdram, r, req::transfer_queued);
        if ((vexo::load_u32(rdram, r + req::state) & req::job_after_transfer) != 0) {
            clear_state(rdram, r, req::job_after_transfer);
            if (call(rdram, ctx, job_post, {job::service_address, r, manager::request_queue}) != 1) {
                drop_load(rdram, ctx, r);
            }
            continue;
        }
        clear_state(rdram, r, req::job_pending);
        ManagerLock lock(rdram, ctx);
        call(rdram, ctx, res_finish_request, {r, 1});
    }
}

}  // namespace game
