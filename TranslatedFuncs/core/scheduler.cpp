// The game's scheduler thread: it owns the RSP and the RDP, runs the clients' graphics and
// audio tasks one at a time, tells its clients about retraces and the pre-reset, paces
// the display of finished frames and, on pre-reset, blanks the video after 20 retraces.

#include "../support/abi.hpp"
#include "console_time.hpp"
#include "game/functions.hpp"
#include "game_records.hpp"
#include "os_calls.hpp"
#include "ostrel/threads.hpp"
#include "sched_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
namespace F = frame_record;
namespace fw = frame_words;
using namespace sched;

// The thread receives the record address as its argument.
constexpr std::uint32_t thread_entry = 0x00281A10;  // sched_thread_main
constexpr std::uint32_t sched_on_dp_done_address = 0x00282330;  // where a zero ring size breaks
// Break address for the ring index division on the retrace path, so a zero frame buffer count is
// tied to this address rather than to the hand-off path.
constexpr std::uint32_t sched_on_retrace_address = 0x00281BAC;
constexpr std::uint32_t busy_queue = 2;  // messages waiting that hold back a retrace notice
// sched_on_retrace restores normal priority when the countdown goes from 1 to 0.
constexpr std::uint32_t job_raise_retraces = 2;
constexpr std::uint32_t all_interrupts_masked = 1;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }
void set(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value) { vexo::store_u32(rdram, addr, value); }
void increment(std::uint8_t* rdram, std::uint32_t addr) { set(rdram, addr, word(rdram, addr) + 1); }

std::uint32_t task_type(const std::uint8_t* rdram, std::uint32_t t) { return word(rdram, t + task_os_task); }
bool is_gfx(const std::uint8_t* rdram, std::uint32_t t) { return task_type(rdram, t) == type_gfx; }
bool has_flag(const std::uint8_t* rdram, std::uint32_t t, std::uint32_t flag) {
    return (word(rdram, t + task_flags) & flag) != 0;
}
bool has_state(const std::uint8_t* rdram, std::uint32_t t, std::uint32_t bits) {
    return (word(rdram, t + task_state) & bits) != 0;
}
void set_state(std::uint8_t* rdram, std::uint32_t t, std::uint32_t state) { set(rdram, t + task_state, state); }

void stamp(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at) {
    vexo::store_u64(rdram, at, console_time::now(rdram, ctx));
}

float interval_since(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t stamp_addr, std::uint32_t scale) {
    return console_time::scaled_nanoseconds(rdram, ctx, vexo::load_u64(rdram, stamp_addr), scale);
}

// The frame record drawing into a frame buffer; the first when none does.
std::uint32_t frame_of(const std::uint8_t* rdram, std::uint32_t frame_buffer) {
    // Searches F::max_count records spaced F::size apart from game_record::address and returns the
    // first match, so two records with the same frame buffer resolve to the lower index.
    for (std::uint32_t i = 0; i < F::max_count; ++i) {
        const std::uint32_t f = game_record::address + F::size * i;
        if (word(rdram, f + F::frame_buffer) == frame_buffer) return f;
    }
    return game_record::address;
}

// (index + 1) mod frame_buffer_count, e.g. index 2 with 3 buffers gives 0; the division goes
// through the ABI helper with break_address so a zero count is tied to that address.
std::uint32_t ring_next(const std::uint8_t* rdram, std::uint32_t index, std::uint32_t break_address) {
    return abi::div_u32(index + 1, word(rdram, fw::frame_buffer_count), break_address).remainder;
}

// Expects a non-empty graphics list; clearing the tail when the list empties lets the next append
// set the head again.
void pop_gfx_head(std::uint8_t* rdram, std::uint32_t rec) {
    const std::uint32_t next = word(rdram, word(rdram, rec + gfx_head) + task_next);
    set(rdram, rec + gfx_head, next);
    if (next == 0) set(rdram, rec + gfx_tail, 0);
}

void reply(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t) {
    os::send(rdram, ctx, word(rdram, t + task_reply_queue), word(rdram, t + task_reply_message), os::block);
}

// Starts what the free units can take.
void start_free_units(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec) {
    // A unit is free when no task is recorded for it, e.g. RSP busy and RDP idle gives avail_rdp
    // alone.
    const std::uint32_t avail = (word(rdram, rec + rsp_task) == 0 ? avail_rsp : 0) |
                                (word(rdram, rec + rdp_task) == 0 ? avail_rdp : 0);
    // Both slots start at 0 so a unit that sched_schedule leaves unassigned reaches
    // sched_task_start as 0.
    abi::StackFrame chosen(ctx, 8);
    set(rdram, chosen.at(0), 0);
    set(rdram, chosen.at(4), 0);
    // sched_schedule returns the units still free; the same value means nothing was chosen, so
    // nothing is started.
    if (call(rdram, ctx, sched_schedule, {rec, chosen.at(0), chosen.at(4), avail}) != avail) {
        call(rdram, ctx, sched_task_start, {rec, word(rdram, chosen.at(0)), word(rdram, chosen.at(4))});
    }
}

// The common start step: a pending audio task asks the running task to yield first.
void start_or_yield(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec) {
    // Yields only when audio is waiting and the RSP is busy; with the RSP free, scheduling hands
    // the audio task over itself, and sched_yield ignores a running task that is not graphics.
    if (word(rdram, rec + audio_pending) != 0 && word(rdram, rec + rsp_task) != 0) {
        call(rdram, ctx, sched_yield, {rec});
    } else {
        start_free_units(rdram, ctx, rec);
    }
}

void drain_commands(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, bool raise_job_thread) {
    abi::StackFrame message(ctx, 8);
    // Non-blocking receives until the command queue is empty, appending tasks in arrival order.
    while (call(rdram, ctx, osRecvMesg, {rec + command_queue, message.at(0), os::no_block}) == 0) {
        const std::uint32_t t = word(rdram, message.at(0));
        // On task requests only, a frame's last graphics task raises the job service thread's
        // priority for job_raise_retraces retraces, unless a raise is already counting down.
        if (raise_job_thread && is_gfx(rdram, t) && has_flag(rdram, t, flag_last_task) &&
            word(rdram, job_countdown) == 0) {
            set(rdram, job_countdown, job_raise_retraces);
            call(rdram, ctx, osSetThreadPri, {job_service_thread, word(rdram, job_raised_priority)});
        }
        call(rdram, ctx, sched_append_task, {rec, t});
    }
}

void show(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t frame_buffer) {
    set(rdram, swap_waiting, frame_buffer);
    call(rdram, ctx, osViSwapBuffer, {frame_buffer});
    increment(rdram, swap_pending);
}

// A retrace: the swap issued before has taken effect; the next waiting frame is shown once
// the frame on screen has been there for the retraces the waiting one asked for.
void pace_display(std::uint8_t* rdram, MipsContext* ctx) {
    // since_swap is bumped before the swap check, so a retrace that sees the swap land restarts it
    // at 0.
    increment(rdram, since_swap);
    if (word(rdram, swap_pending) != 0) {
        set(rdram, on_screen, word(rdram, swap_waiting));
        set(rdram, since_swap, 0);
        set(rdram, swap_pending, 0);
        set(rdram, swap_waiting, 0);
    }
    if (word(rdram, ring_count) == 0) return;
    const std::uint32_t read = word(rdram, ring_read);
    const std::uint32_t f = word(rdram, ring + 4 * read);
    // With the oldest waiting frame's display_length 2, a swap issued at retrace R lands at R+1,
    // where since_swap restarts at 0 and 0 + 1 < 2; at R+2 it is 1 and 1 + 1 ≥ 2, so the waiting
    // frame is issued and the one on screen stays two retraces.
    if (word(rdram, since_swap) + 1 >= word(rdram, f + F::display_length)) {
        show(rdram, ctx, word(rdram, f + F::frame_buffer));
        set(rdram, ring_count, word(rdram, ring_count) - 1);
        set(rdram, ring_read, ring_next(rdram, read, sched_on_retrace_address));
    }
}

// A frame's last task left the RDP: its display duration is recorded and it is shown at
// once or waits in the ring.
void hand_off_frame(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t) {
    const std::uint32_t f = frame_of(rdram, word(rdram, t + task_frame_buffer));
    set(rdram, duration_oldest, word(rdram, duration_3));
    set(rdram, duration_3, word(rdram, duration_2));
    set(rdram, duration_2, word(rdram, duration_newest));
    // A frame finishing before any retrace has passed since the last swap landed records 1.
    const std::uint32_t n = word(rdram, since_swap) + 1;
    set(rdram, duration_newest, n);
    // Shown at once only if it has waited long enough, nothing is queued ahead of it and no swap
    // is outstanding; otherwise it joins the ring behind the earlier frames, so frames are shown
    // in hand-off order.
    if (n >= word(rdram, f + F::display_length) && word(rdram, ring_count) == 0 && word(rdram, swap_pending) == 0) {
        show(rdram, ctx, word(rdram, f + F::frame_buffer));
    } else {
        const std::uint32_t write = word(rdram, ring_write);
        set(rdram, ring + 4 * write, f);
        set(rdram, ring_write, ring_next(rdram, write, sched_on_dp_done_address));
        increment(rdram, ring_count);
    }
    // Called for every handed-off frame, whether shown at once or queued.
    call(rdram, ctx, frame_shown_hook, {f});
}

void notify_clients(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec, std::uint32_t message,
                    bool skip_busy) {
    for (std::uint32_t c = word(rdram, rec + clients); c != 0; c = word(rdram, c + client_next)) {
        const std::uint32_t mq = word(rdram, c + client_queue);
        // With skip_busy, a client whose queue already holds busy_queue or more messages misses
        // this notice, so retrace notices don't pile up; every send is non-blocking.
        if (skip_busy && word(rdram, mq + os::mesg_queue_valid_count) >= busy_queue) continue;
        os::send(rdram, ctx, mq, message, os::no_block);
    }
}

void blank_for_reset(std::uint8_t* rdram, MipsContext* ctx) {
    // The float y scale goes in f12, the first floating-point argument register.
    vexo::set_fpr_f32(ctx, 12, vexo::load_f32(rdram, prenmi_y_scale));
    call(rdram, ctx, osViSetYScale, {});
    const bool other = call(rdram, ctx, video_mode_word, {}) != 0;
    call(rdram, ctx, osViSetMode, {other ? vi_mode_other : vi_mode_plain});
    call(rdram, ctx, osViBlack, {1});
    call(rdram, ctx, osViSetSpecialFeatures, {gamma_off});
    ostrel::wait_forever(rdram);
}

void on_prenmi(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec) {
    // Sound is stopped before the countdown starts, and every client gets the pre-reset message
    // even when its queue is busy.
    call(rdram, ctx, snd_req_music_fade, {});
    call(rdram, ctx, snd_req_stop_all_except, {0xFFFFFFFF});
    call(rdram, ctx, snd_list_stop_all, {call(rdram, ctx, snd_state_addr, {})});
    set(rdram, prenmi_active, 1);
    set(rdram, prenmi_countdown, prenmi_retraces);
    notify_clients(rdram, ctx, rec, rec + prenmi_message, false);
}

}  // namespace

// a0 record, a1 stack top, a2 priority, a3 not read, sp+0x10 retraces per notice.
GAME_FUNCTION(sched_create) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t stack_top = vexo::arg_u32(ctx, 1);
    const std::uint32_t priority = vexo::arg_u32(ctx, 2);
    // Only the low byte of the fifth argument is used as the retrace interval.
    const std::uint32_t retraces = vexo::stack_arg_u32(rdram, ctx, 0) & 0xFF;
    vexo::store_u16(rdram, rec + retrace_message, msg_retrace);
    vexo::store_u16(rdram, rec + prenmi_message, msg_prenmi);
    // Clears the client list, both task lists, both running tasks, the retrace count and
    // audio_pending.
    for (std::uint32_t field = clients; field <= audio_pending; field += 4) set(rdram, rec + field, 0);
    os::create_queue(rdram, ctx, rec + event_queue, rec + event_buffer, queue_capacity);
    os::create_queue(rdram, ctx, rec + command_queue, rec + command_buffer, queue_capacity);
    // The SP, DP and pre-NMI events and the periodic retrace all post to the one event queue, so
    // the thread handles them strictly in arrival order.
    call(rdram, ctx, osSetEventMesg, {os_event_sp, rec + event_queue, event_sp_done});
    call(rdram, ctx, osSetEventMesg, {os_event_dp, rec + event_queue, event_dp_done});
    call(rdram, ctx, osSetEventMesg, {os_event_prenmi, rec + event_queue, event_prenmi});
    call(rdram, ctx, osViSetEvent, {rec + event_queue, event_retrace, retraces});
    os::create_and_start_thread(rdram, ctx, rec + thread, thread_id, thread_entry, rec, stack_top,
                                static_cast<std::int32_t>(priority));
}

// a0 record, a1 client record, a2 the client's queue.
GAME_FUNCTION(sched_add_client) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t client = vexo::arg_u32(ctx, 1);
    // Interrupts are masked while the list is relinked and the previous mask is restored after;
    // new clients go to the head, so the newest is notified first.
    const std::uint32_t mask = call(rdram, ctx, osSetIntMask, {all_interrupts_masked});
    set(rdram, client + client_queue, vexo::arg_u32(ctx, 2));
    set(rdram, client + client_next, word(rdram, rec + clients));
    set(rdram, rec + clients, client);
    call(rdram, ctx, osSetIntMask, {mask});
}

// a0 record, a1 client record.
GAME_FUNCTION(sched_remove_client) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t client = vexo::arg_u32(ctx, 1);
    const std::uint32_t mask = call(rdram, ctx, osSetIntMask, {all_interrupts_masked});
    // link holds the address of the pointer to c, so the first entry and later ones are unlinked
    // the same way; a client not in the list leaves it unchanged.
    std::uint32_t link = rec + clients;
    for (std::uint32_t c = word(rdram, link); c != 0; link = c + client_next, c = word(rdram, link)) {
        if (c == client) {
            set(rdram, link, word(rdram, c + client_next));
            break;
        }
    }
    call(rdram, ctx, osSetIntMask, {mask});
}

// Each returns the address of a queue inside the record.
GAME_FUNCTION(sched_get_cmd_queue) { vexo::return_u32_zero_extended(ctx, vexo::arg_u32(ctx, 0) + command_queue); }
GAME_FUNCTION(sched_get_event_queue) { vexo::return_u32_zero_extended(ctx, vexo::arg_u32(ctx, 0) + event_queue); }

// a0 record, a1 task: queues it and wakes the scheduler thread.
GAME_FUNCTION(sched_submit_task) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    // The task goes on the command queue before the wake-up event, so sched_on_request finds it
    // when it drains; both sends block while their queue is full.
    os::send(rdram, ctx, rec + command_queue, vexo::arg_u32(ctx, 1), os::block);
    os::send(rdram, ctx, rec + event_queue, event_request, os::block);
}

// a0 record: the thread's message loop.
GAME_FUNCTION(sched_thread_main) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    abi::StackFrame message(ctx, 8);
    for (;;) {
        os::receive(rdram, ctx, rec + event_queue, message.at(0));
        switch (word(rdram, message.at(0))) {
            case event_sp_done: call(rdram, ctx, sched_on_sp_done, {rec}); break;
            case event_dp_done: call(rdram, ctx, sched_on_dp_done, {rec}); break;
            case event_retrace:
                // During a pre-reset each retrace lowers the countdown, and the signed test blanks
                // the video on the retrace that brings it to 0 or below.
                if (word(rdram, prenmi_active) != 0) {
                    const std::uint32_t left = word(rdram, prenmi_countdown) - 1;
                    set(rdram, prenmi_countdown, left);
                    if (static_cast<std::int32_t>(left) <= 0) blank_for_reset(rdram, ctx);
                }
                call(rdram, ctx, sched_on_retrace, {rec});
                call(rdram, ctx, vmode_on_retrace, {});
                break;
            case event_prenmi: on_prenmi(rdram, ctx, rec); break;
            case event_request: call(rdram, ctx, sched_on_request, {rec}); break;
            default: break;
        }
    }
}

GAME_FUNCTION(sched_on_request) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    drain_commands(rdram, ctx, rec, true);
    start_or_yield(rdram, ctx, rec);
}

GAME_FUNCTION(sched_on_retrace) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    // A countdown of 2 becomes 1 at the next retrace and reaches 0 at the one after, where normal
    // priority is restored.
    const std::uint32_t countdown = word(rdram, job_countdown);
    if (countdown != 0) {
        set(rdram, job_countdown, countdown - 1);
        if (countdown == 1) call(rdram, ctx, osSetThreadPri, {job_service_thread, word(rdram, job_normal_priority)});
    }
    increment(rdram, rec + retrace_count);
    // Tasks queued since the last request are appended here before pacing and scheduling.
    drain_commands(rdram, ctx, rec, false);
    pace_display(rdram, ctx);

    // A task that yielded while both units went idle is finished off at once.
    const std::uint32_t head = word(rdram, rec + gfx_head);
    // Matches only a graphics head whose state is exactly yielded, yield-requested and RSP with
    // the RDP bit clear; it is installed as the RSP task and popped, so sched_on_sp_done, finding
    // no yield request in its new state, completes it as though the RSP had finished.
    if (word(rdram, rec + rsp_task) == 0 && word(rdram, rec + rdp_task) == 0 && head != 0 && is_gfx(rdram, head) &&
        word(rdram, head + task_state) == (state_yielded | state_yield_requested | state_rsp)) {
        set_state(rdram, head, state_rsp);
        set(rdram, rec + rsp_task, head);
        pop_gfx_head(rdram, rec);
        call(rdram, ctx, sched_on_sp_done, {rec});
    }
    start_or_yield(rdram, ctx, rec);
    // Notices go out after new tasks are started, skipping clients with busy queues.
    notify_clients(rdram, ctx, rec, rec + retrace_message, true);
    call(rdram, ctx, input_start_read, {});
}

GAME_FUNCTION(sched_on_sp_done) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t t = word(rdram, rec + rsp_task);
    set(rdram, rec + rsp_task, 0);
    const std::uint32_t state = word(rdram, t + task_state);
    const bool last = has_flag(rdram, t, flag_last_task);
    // A yield counts only if one was requested and the OS confirms the task yielded; otherwise the
    // task is treated as having finished on the RSP.
    if ((state & state_yield_requested) != 0 && call(rdram, ctx, osSpTaskYielded, {t + task_os_task}) != 0) {
        set_state(rdram, t, state | state_yielded);
        // A yielded kind 3 task goes back to the head of the graphics list so it resumes before
        // later tasks; at a frame's last task its RSP time so far is added to frame_rsp_sum.
        if ((word(rdram, t + task_flags) & flag_kind) == 3) {
            set(rdram, t + task_next, word(rdram, rec + gfx_head));
            set(rdram, rec + gfx_head, t);
            if (word(rdram, rec + gfx_tail) == 0) set(rdram, rec + gfx_tail, t);
        }
        if (last) {
            vexo::store_f32(rdram, frame_rsp_sum,
                            vexo::load_f32(rdram, frame_rsp_sum) + interval_since(rdram, ctx, gfx_rsp_stamp, scale_yielded));
        }
    } else {
        set_state(rdram, t, state & ~state_rsp);
        if (is_gfx(rdram, t)) {
            set(rdram, gfx_left_rsp, 0);
            if (last) {
                // At a frame's last graphics task the summed RSP time is copied to
                // frame_rsp_total, and frame_user_done gets 1 when the frame's list_start equals
                // the list_start_half1 word, else 0.
                const float sum =
                    vexo::load_f32(rdram, frame_rsp_sum) + interval_since(rdram, ctx, gfx_rsp_stamp, scale_last_gfx);
                vexo::store_f32(rdram, frame_rsp_sum, sum);
                vexo::store_f32(rdram, frame_rsp_total, sum);
                vexo::store_f32(rdram, last_rsp_time,
                                interval_since(rdram, ctx, audio_start_stamp, scale_audio_at_frame_end));
                const std::uint32_t f = frame_of(rdram, word(rdram, t + task_frame_buffer));
                const bool second_half = word(rdram, f + F::list_start) == word(rdram, fw::list_start_half1);
                call(rdram, ctx, frame_user_done, {second_half ? 1u : 0u});
                // Replies go only to a frame's last graphics task and to every audio task.
                reply(rdram, ctx, t);
            }
        } else {
            vexo::store_f32(rdram, last_rsp_time, interval_since(rdram, ctx, audio_start_stamp, scale_audio));
            reply(rdram, ctx, t);
        }
        call(rdram, ctx, sched_task_complete, {rec, t});
    }
    start_free_units(rdram, ctx, rec);
}

GAME_FUNCTION(sched_on_dp_done) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t t = word(rdram, rec + rdp_task);
    set_state(rdram, t, word(rdram, t + task_state) & ~state_rdp);
    if (is_gfx(rdram, t)) {
        const bool last = has_flag(rdram, t, flag_last_task);
        // The RDP time is measured only at a frame's last task, and rdp_task is cleared before the
        // hand-off.
        if (last) vexo::store_f32(rdram, frame_rdp_time, interval_since(rdram, ctx, gfx_rdp_stamp, scale_rdp));
        set(rdram, rec + rdp_task, 0);
        if (last) hand_off_frame(rdram, ctx, t);
    }
    call(rdram, ctx, sched_task_complete, {rec, t});
    start_free_units(rdram, ctx, rec);
}

// a0 record, a1 task: to the tail of the audio or the graphics list.
GAME_FUNCTION(sched_append_task) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t t = vexo::arg_u32(ctx, 1);
    const bool audio = task_type(rdram, t) == type_audio;
    const std::uint32_t head = rec + (audio ? audio_head : gfx_head);
    const std::uint32_t tail = rec + (audio ? audio_tail : gfx_tail);
    // Appends at the tail, or sets the head when the list is empty; the new task's next link is
    // cleared after.
    if (word(rdram, tail) != 0) {
        set(rdram, word(rdram, tail) + task_next, t);
    } else {
        set(rdram, head, t);
    }
    set(rdram, tail, t);
    if (audio) set(rdram, rec + audio_pending, 1);
    set(rdram, t + task_next, 0);
    // Resetting the state to the flags' unit bits drops any yield bits left from earlier use.
    set_state(rdram, t, word(rdram, t + task_flags) & state_units);
}

GAME_FUNCTION(sched_yield) {
    const std::uint32_t t = word(rdram, vexo::arg_u32(ctx, 0) + rsp_task);
    // Only graphics tasks are asked to yield; the request bit is what lets sched_on_sp_done tell a
    // yield from a finish.
    if (!is_gfx(rdram, t)) return;
    set_state(rdram, t, word(rdram, t + task_state) | state_yield_requested);
    call(rdram, ctx, osSpTaskYield, {});
}

// a0 record, a1 where the RSP task goes, a2 where the RDP task goes, a3 free units;
// v0 = the units still free.
GAME_FUNCTION(sched_schedule) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t sp_out = vexo::arg_u32(ctx, 1);
    const std::uint32_t dp_out = vexo::arg_u32(ctx, 2);
    const std::uint32_t avail = vexo::arg_u32(ctx, 3);
    std::uint32_t left = avail;
    const std::uint32_t gfx = word(rdram, rec + gfx_head);
    const std::uint32_t audio = word(rdram, rec + audio_head);

    // Pending audio takes the RSP first unless the graphics head is marked parallel, in which case
    // that task gets the RSP and the audio stays pending.
    if (word(rdram, rec + audio_pending) != 0 && (left & avail_rsp) != 0) {
        if (gfx != 0 && has_flag(rdram, gfx, flag_parallel)) {
            set(rdram, sp_out, gfx);
        } else {
            set(rdram, sp_out, audio);
            set(rdram, rec + audio_pending, 0);
            const std::uint32_t next = word(rdram, audio + task_next);
            set(rdram, rec + audio_head, next);
            if (next == 0) set(rdram, rec + audio_tail, 0);
        }
        left &= ~avail_rsp;
    } else if (call(rdram, ctx, sched_task_ready, {gfx}) != 0) {
        switch (word(rdram, gfx + task_flags) & flag_kind) {
            case 2:
            case 6:
            case 7:
                // Kinds 2, 6 and 7 take one unit per pass: the RSP while the task still needs it,
                // then the RDP, where it leaves the list; e.g. kind 7 with both units free gets
                // the RSP in the first pass and the RDP in the recursive one.
                if (has_state(rdram, gfx, state_rsp) && (left & avail_rsp) != 0) {
                    set(rdram, sp_out, gfx);
                    left &= ~avail_rsp;
                } else if (has_state(rdram, gfx, state_rdp) && (left & avail_rdp) != 0) {
                    set(rdram, dp_out, gfx);
                    left &= ~avail_rdp;
                    pop_gfx_head(rdram, rec);
                }
                break;
            case 3:
                // A yielded kind 3 task resumes on the RSP, also taking the RDP if its state still
                // needs it; a fresh one starts only when both units are free and takes both.
                if (has_state(rdram, gfx, state_yielded) && (left & avail_rsp) != 0) {
                    set(rdram, sp_out, gfx);
                    left &= ~avail_rsp;
                    if (has_state(rdram, gfx, state_rdp)) {
                        set(rdram, dp_out, gfx);
                        left &= ~avail_rdp;
                    }
                    pop_gfx_head(rdram, rec);
                } else if (!has_state(rdram, gfx, state_yielded) && left == (avail_rsp | avail_rdp)) {
                    set(rdram, sp_out, gfx);
                    set(rdram, dp_out, gfx);
                    left = 0;
                    pop_gfx_head(rdram, rec);
                }
                break;
            default: break;
        }
    }
    // Another pass runs whenever this one assigned a unit, so both units can be filled from the
    // lists; a pass that assigns nothing ends the recursion.
    if (left != avail) left = call(rdram, ctx, sched_schedule, {rec, sp_out, dp_out, left});
    vexo::return_u32_zero_extended(ctx, left);
}

// a0 record, a1 RSP task or 0, a2 RDP task or 0.
GAME_FUNCTION(sched_task_start) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t sp = vexo::arg_u32(ctx, 1);
    const std::uint32_t dp = vexo::arg_u32(ctx, 2);
    // The RDP stamp is taken only when a frame's last task starts on the RDP fresh, not when it
    // resumes after a yield.
    if (dp != 0 && has_flag(rdram, dp, flag_last_task) && !has_state(rdram, dp, state_yield_requested)) {
        stamp(rdram, ctx, gfx_rdp_stamp);
    }
    if (sp != 0) {
        if (task_type(rdram, sp) == type_audio) {
            // An audio start flushes the whole data cache first and stamps audio_start_stamp.
            call(rdram, ctx, osWritebackDCacheAll, {});
            stamp(rdram, ctx, audio_start_stamp);
        } else if (has_flag(rdram, sp, flag_last_task)) {
            stamp(rdram, ctx, gfx_rsp_stamp);
            // A fresh start of a frame's last graphics task also sets the frame's first RSP stamp
            // and resets the summed RSP time; a resume keeps both.
            if (!has_state(rdram, sp, state_yield_requested)) {
                vexo::store_u64(rdram, gfx_first_stamp, vexo::load_u64(rdram, gfx_rsp_stamp));
                vexo::store_f32(rdram, frame_rsp_sum, 0.0f);
            }
        }
        set_state(rdram, sp, word(rdram, sp + task_state) & ~(state_yield_requested | state_yielded));
        call(rdram, ctx, osSpTaskLoad, {sp + task_os_task});
        call(rdram, ctx, osSpTaskStartGo, {sp + task_os_task});
        set(rdram, rec + rsp_task, sp);
        // A task started on both units is recorded as the RDP task here too, and no separate RDP
        // buffer is set for it.
        if (sp == dp) set(rdram, rec + rdp_task, dp);
    }
    if (dp != 0 && dp != sp) {
        // The 64-bit size is read through the task's output_end word and passed in an aligned
        // register pair, high word first, after a zero in a1.
        const std::uint64_t size = vexo::load_u64(rdram, word(rdram, dp + task_output_end));
        call(rdram, ctx, osDpSetNextBuffer,
             {word(rdram, dp + task_output), 0, static_cast<std::uint32_t>(size >> 32), static_cast<std::uint32_t>(size)});
        set(rdram, rdp_alone_a, 1);
        set(rdram, rdp_alone_b, 0);
        set(rdram, rec + rdp_task, dp);
    }
}

// a0 record, a1 task; v0 = 1 when it needs neither unit any more.
GAME_FUNCTION(sched_task_complete) {
    const std::uint32_t t = vexo::arg_u32(ctx, 1);
    // A task still needing either unit is not complete; a completed last graphics task with the
    // swap flag also swaps to its frame buffer.
    if (has_state(rdram, t, state_units)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    if (is_gfx(rdram, t) && (word(rdram, t + task_flags) & (flag_last_task | flag_swap)) == (flag_last_task | flag_swap)) {
        call(rdram, ctx, osViSwapBuffer, {word(rdram, t + task_frame_buffer)});
    }
    vexo::return_s32(ctx, 1);
}

// a0 task or 0; v0 = the task when its frame buffer is neither shown nor waiting to be.
GAME_FUNCTION(sched_task_ready) {
    const std::uint32_t t = vexo::arg_u32(ctx, 0);
    if (t == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t fb = word(rdram, t + task_frame_buffer);
    // A task is held back while its frame buffer is the one on screen, the one the video interface
    // currently reports, or the one waiting for a swap.
    const bool busy = fb == word(rdram, on_screen) || fb == call(rdram, ctx, osViGetCurrentFramebuffer, {}) ||
                      fb == word(rdram, swap_waiting);
    vexo::return_u32_zero_extended(ctx, busy ? 0 : t);
}

GAME_FUNCTION(frame_shown_hook) {}

}  // namespace game
