// The job thread: runs a game function named by a request record, then answers the
// record on the reply queue it names. Clients wait for the answer with the thread's
// priority raised (job_call), queue the job and go on (job_post), or push the thread
// through its queue (job_drain).

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "os_calls.hpp"
#include "request_records.hpp"
#include "service_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using abi::call_at;

namespace reply = os::reply_frame;

std::int32_t priority_word(const std::uint8_t* rdram, std::uint32_t word) { return vexo::load_s32(rdram, word); }

}  // namespace

// a0 service, a1 thread id.
GAME_FUNCTION(job_start_thread) {
    const std::uint32_t service = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    os::create_queue(rdram, ctx, service + job::request_queue, service + job::request_slots,
                     job::request_queue_capacity);
    call(rdram, ctx, memset, {service + job::stack, id & 0xFF, job::stack_size});
    os::create_and_start_thread(rdram, ctx, service + job::thread, id, job::thread_entry, service,
                                service + job::stack_top, priority_word(rdram, job::normal_priority_word));
}

// a0 service: for ever, runs the job function with a0 = its argument and a1 = the job,
// counts the job finished and sends the job to its reply queue.
GAME_FUNCTION(job_thread) {
    const std::uint32_t service = vexo::arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, 8);
    for (;;) {
        os::receive(rdram, ctx, service + job::request_queue, frame.at(0));
        const std::uint32_t request = vexo::load_u32(rdram, frame.at(0));
        vexo::store_u32(rdram, service + job::start_stamp, vexo::load_u32(rdram, job::frame_counter));
        call_at(rdram, ctx, vexo::load_u32(rdram, request + res_request::job_function),
                {vexo::load_u32(rdram, request + res_request::job_argument), request});
        call(rdram, ctx, res_job_count_dec, {});
        os::send(rdram, ctx, vexo::load_u32(rdram, request + res_request::reply_queue), request, os::block);
    }
}

// a0 service, a1 job: runs it ahead of the queued jobs and waits for it; v0 = 1. The
// raised priority is lowered by the scheduler two retraces later.
GAME_FUNCTION(job_call) {
    const std::uint32_t service = vexo::arg_u32(ctx, 0);
    const std::uint32_t request = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, reply::size);
    const std::uint32_t reply_queue = frame.at(reply::queue);
    os::create_queue(rdram, ctx, reply_queue, frame.at(reply::slot), 1);
    vexo::store_u32(rdram, request + res_request::reply_queue, reply_queue);
    vexo::store_u32(rdram, job::raised_retraces, job::raised_retrace_count);
    os::set_thread_priority(rdram, ctx, service + job::thread, priority_word(rdram, job::raised_priority_word));
    call(rdram, ctx, res_set_busy, {1});
    os::jam(rdram, ctx, service + job::request_queue, request, os::block);
    os::receive(rdram, ctx, reply_queue, frame.at(reply::message));
    vexo::return_s32(ctx, 1);
}

// a0 service, a1 job, a2 reply queue; v0 = 1 queued, 0 when the queue is full (the
// pending-job count the caller added is taken back).
GAME_FUNCTION(job_post) {
    const std::uint32_t service = vexo::arg_u32(ctx, 0);
    const std::uint32_t request = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, request + res_request::reply_queue, vexo::arg_u32(ctx, 2));
    if (os::send(rdram, ctx, service + job::request_queue, request, os::no_block) == -1) {
        call(rdram, ctx, res_job_count_dec, {});
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, 1);
}

// a0 service: lets the job thread run ahead while jobs are queued, then puts its normal
// priority back.
GAME_FUNCTION(job_drain) {
    const std::uint32_t service = vexo::arg_u32(ctx, 0);
    while (vexo::load_u32(rdram, service + job::request_queue + os::mesg_queue_valid_count) != 0) {
        os::set_thread_priority(rdram, ctx, service + job::thread, priority_word(rdram, job::raised_priority_word));
    }
    os::set_thread_priority(rdram, ctx, service + job::thread, priority_word(rdram, job::normal_priority_word));
}

}  // namespace game
