// Building one frame: the frame timing (time step from the recent display durations, the
// game's timers), the frame body that fills the display list and hands the graphics task
// to the scheduler, and the step to the next frame record of the ring.

#include "../support/abi.hpp"
#include "console_time.hpp"
#include "frame_hooks.hpp"
#include "display_list_writer.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "game_records.hpp"
#include "ostrel/records/task.hpp"
#include "sched_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace game {

namespace {

using abi::call;
using abi::call_at;
namespace R = game_record;
namespace F = frame_record;
namespace fw = frame_words;

constexpr std::uint32_t measured_scale_a = 0x800FB11C;
constexpr std::uint32_t measured_scale_b = 0x800FB120;
constexpr std::uint32_t step_to_ui_time = 0x800FB108;  // double
constexpr std::uint32_t body_time_scale = 0x800FB118;
constexpr std::uint32_t fade_visible_below = 0x800FB110;
constexpr std::uint32_t fade_alpha_scale = 0x800FB114;
constexpr std::uint32_t spare_fade_visible_below = 0x800FB124;
constexpr std::uint32_t spare_fade_alpha_scale = 0x800FB128;
constexpr std::uint32_t video_change_at = 20;
constexpr std::uint32_t video_change_width = 480;
constexpr std::uint32_t play_mode = 1;
constexpr std::uint32_t video_change_height = 360;
constexpr std::uint32_t retrace_ticks = 15;  // per retrace, in the rate's units
constexpr std::uint32_t frame_next_record_address = 0x00285CD8;  // where a zero count breaks

// The graphics task every frame submits.
constexpr std::uint32_t task_flags_frame = 0x23;  // last task of the frame, RSP and RDP
constexpr std::uint32_t microcode_boot = 0x801107E0;
constexpr std::uint32_t microcode = 0x801108B0;
constexpr std::uint32_t microcode_size = 0x1000;
constexpr std::uint32_t microcode_data = 0x80113BF0;
constexpr std::uint32_t microcode_data_size = 0x800;
constexpr std::uint32_t yield_buffer = 0x80114B60;
constexpr std::uint32_t yield_buffer_size = 0xC00;
constexpr std::uint32_t full_sync = 0xE9000000;
constexpr std::uint32_t end_list = 0xDF000000;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

bool current_value_in_range(std::uint8_t* rdram, MipsContext* ctx) {
    return call(rdram, ctx, float_helper_1257, {}) != 0;
}

// Retraces the frames being built should stay on screen: the last four display durations
// without the longest, plus two, over three; with a floor.
std::uint32_t display_length(std::uint8_t* rdram, std::uint32_t floor) {
    const std::uint32_t d[] = {word(rdram, sched::duration_oldest), word(rdram, sched::duration_newest),
                               word(rdram, sched::duration_2), word(rdram, sched::duration_3)};
    const std::uint32_t s = d[0] + d[1] + d[2] + d[3] - *std::max_element(std::begin(d), std::end(d)) + 2;
    return s < 3 * floor ? floor : s / 3;
}

void count_down(std::uint8_t* rdram, std::uint32_t timer, float step) {
    const float value = vexo::load_f32(rdram, timer);
    if (value > 0.0f) vexo::store_f32(rdram, timer, std::max(value - step, 0.0f));
}

void draw_fade(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint32_t visible_below,
               std::uint32_t alpha_scale) {
    const float level = vexo::load_f32(rdram, r + R::fade_level);
    std::uint8_t alpha = 0;
    if (level < 0.0f) {
        alpha = 0xFF;
    } else if (!(level > vexo::load_f32(rdram, visible_below))) {
        alpha = static_cast<std::uint8_t>(~abi::truncate_to_s32(level * vexo::load_f32(rdram, alpha_scale)));
    }
    abi::StackFrame colour(ctx, 8);
    vexo::store_u32(rdram, colour.at(0), 0);
    vexo::store_u8(rdram, colour.at(3), alpha);
    call(rdram, ctx, frame_overlay_dl,
         {r, colour.at(0), 0, 0, word(rdram, fw::screen_width), word(rdram, fw::screen_height)});
}

void close_list(std::uint8_t* rdram) {
    dl::append(rdram, full_sync, 0);
    dl::append(rdram, end_list, 0);
    const std::uint32_t f = word(rdram, fw::building);
    const std::uint32_t length = word(rdram, variables::display_list_pointer) - word(rdram, f + F::list_start);
    vexo::store_u32(rdram, f + F::list_length, length);
    vexo::store_u32(rdram, fw::longest_list, std::max(word(rdram, fw::longest_list), length));
    vexo::store_u32(rdram, f + F::display_length, word(rdram, fw::display_length));
}

void os_task_word(std::uint8_t* rdram, std::uint32_t task, std::size_t field, std::uint32_t value) {
    vexo::store_u32(rdram, task + sched::task_os_task + static_cast<std::uint32_t>(field), value);
}

}  // namespace

// a0 game record: measures the frame, derives the time step, counts the timers down and
// builds the frame.
GAME_FUNCTION(frame_timing) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint64_t now = console_time::now(rdram, ctx);
    const std::uint64_t elapsed =
        console_time::scaled_interval(rdram, ctx, now, vexo::load_u64(rdram, fw::last_timing), 3000);
    const float measured = static_cast<float>(elapsed) * vexo::load_f32(rdram, measured_scale_a) *
                           vexo::load_f32(rdram, measured_scale_b);
    vexo::store_u64(rdram, fw::last_timing, now);

    // The byte lets the match's players, items and effects run; outside play it is cleared. A
    // match that sets it before play begins (its set-up, then a stage request) keeps it while the
    // game heads for play, or the match would start with nobody able to move.
    const bool heading_for_play = vexo::load_u32(rdram, r + R::next_mode) == play_mode;
    if (call(rdram, ctx, game_mode_is_one, {}) == 0 && !heading_for_play) vexo::store_u8(rdram, fw::mode_one_byte, 0);

    std::uint32_t length = display_length(rdram, 2);
    vexo::store_u32(rdram, fw::display_length, length);
    if (current_value_in_range(rdram, ctx)) {
        length = display_length(rdram, 4);
        vexo::store_u32(rdram, fw::display_length, length);
    }
    float step = static_cast<float>(length * retrace_ticks) / vexo::load_f32(rdram, fw::tv_rate);
    if (current_value_in_range(rdram, ctx)) step = measured;
    vexo::store_f32(rdram, fw::time_step, step);

    call(rdram, ctx, mem_frame_tick, {});
    vexo::store_u32(rdram, fw::building, word(rdram, r + R::frame_to_build));
    for (std::uint32_t timer : {R::timer_b, R::blank_timer, R::timer_c}) count_down(rdram, r + timer, step);
    call(rdram, ctx, frame_end, {r});
    vexo::store_f32(rdram, r + R::clock, vexo::load_f32(rdram, r + R::clock) + step);
}

// a0 game record: the frame body, from opening the display list to handing it on.
GAME_FUNCTION(frame_end) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // The port's per-frame work on this thread (mods' UI callbacks) comes before the body and its timing.
    varkon::run_game_frame_hook(rdram, ctx);
    const std::uint64_t start = console_time::now(rdram, ctx);

    vexo::store_u32(rdram, fw::building, word(rdram, r + R::frame_to_build));
    call(rdram, ctx, frame_user_begin, {word(rdram, fw::list_half)});
    call(rdram, ctx, tex_cache_reset, {});
    call(rdram, ctx, gfx_frame_reset, {});
    call(rdram, ctx, frame_begin_dl, {r});
    varkon::run_frame_start_hook(rdram);

    call(rdram, ctx, gfx_light_swap, {});
    call(rdram, ctx, input_pak_scan, {});
    call(rdram, ctx, view_cameras_update, {r + R::pool_a});
    call(rdram, ctx, frame_input_step, {});
    call(rdram, ctx, ui_input_dispatch, {});
    const double ui_time =
        static_cast<double>(vexo::load_f32(rdram, fw::time_step)) * vexo::load_f64(rdram, step_to_ui_time);
    vexo::set_fpr_f32(ctx, 12, static_cast<float>(ui_time));
    call(rdram, ctx, ui_frame_update, {});

    const std::uint32_t mode = word(rdram, r + R::mode);
    const std::uint32_t draw = word(rdram, mode_table::address + mode_table::entry_size * mode + mode_table::draw);
    if (draw != 0) call_at(rdram, ctx, draw, {r});

    draw_fade(rdram, ctx, r, fade_visible_below, fade_alpha_scale);

    const std::uint32_t countdown = word(rdram, fw::video_mode_countdown);
    if (countdown != 0) {
        if (countdown == video_change_at) call(rdram, ctx, vmode_switch_begin, {r});
        call(rdram, ctx, frame_clear_dl, {r, video_change_width, video_change_height});
        vexo::store_u32(rdram, fw::video_mode_countdown, countdown - 1);
    }

    varkon::run_frame_end_hook(rdram);
    close_list(rdram);
    const std::uint32_t f = word(rdram, fw::building);
    vexo::store_f32(rdram, fw::body_time, console_time::scaled_nanoseconds(rdram, ctx, start, body_time_scale));

    if (call(rdram, ctx, frame_user_end, {}) != 0) {
        call(rdram, ctx, frame_submit_gfx_task, {r, f});
    } else {
        // Refused by the memory manager: the frame counts as done without being drawn.
        call(rdram, ctx, res_get_sync_frames, {});
        call(rdram, ctx, osSendMesg, {fw::main_queue, f + F::message, 1});
    }
    call(rdram, ctx, frame_fade_update, {r});
    call(rdram, ctx, current_rec_frame, {});
}

// a0 game record, a1 frame record: fills the frame's graphics task, hands it to the
// scheduler and moves on to the next frame record.
GAME_FUNCTION(frame_submit_gfx_task) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t f = vexo::arg_u32(ctx, 1);
    const std::uint32_t t = f + F::task;
    vexo::store_u32(rdram, t + sched::task_next, 0);
    vexo::store_u32(rdram, t + sched::task_flags, task_flags_frame);
    vexo::store_u32(rdram, t + sched::task_frame_buffer, word(rdram, f + F::frame_buffer));

    using ostrel::OSTask;
    const std::uint32_t output = word(rdram, fw::rdp_output);
    os_task_word(rdram, t, offsetof(OSTask, type), sched::type_gfx);
    os_task_word(rdram, t, offsetof(OSTask, flags), 0);
    os_task_word(rdram, t, offsetof(OSTask, ucode_boot), microcode_boot);
    os_task_word(rdram, t, offsetof(OSTask, ucode_boot_size), microcode - microcode_boot);
    os_task_word(rdram, t, offsetof(OSTask, ucode), microcode);
    os_task_word(rdram, t, offsetof(OSTask, ucode_size), microcode_size);
    os_task_word(rdram, t, offsetof(OSTask, ucode_data), microcode_data);
    os_task_word(rdram, t, offsetof(OSTask, ucode_data_size), microcode_data_size);
    os_task_word(rdram, t, offsetof(OSTask, dram_stack), 0);
    os_task_word(rdram, t, offsetof(OSTask, dram_stack_size), 0);
    os_task_word(rdram, t, offsetof(OSTask, output_buff), output);
    os_task_word(rdram, t, offsetof(OSTask, output_buff_size), output + word(rdram, fw::rdp_output_size));
    // The task carries the display list itself: the frame's list start and its length.
    os_task_word(rdram, t, offsetof(OSTask, data_ptr), word(rdram, f + F::list_start));
    os_task_word(rdram, t, offsetof(OSTask, data_size), word(rdram, f + F::list_length));
    os_task_word(rdram, t, offsetof(OSTask, yield_data_ptr), yield_buffer);
    os_task_word(rdram, t, offsetof(OSTask, yield_data_size), yield_buffer_size);
    vexo::store_u32(rdram, t + sched::task_reply_queue, fw::main_queue);
    vexo::store_u32(rdram, t + sched::task_reply_message, f + F::message);

    call(rdram, ctx, osWritebackDCacheAll, {});
    call(rdram, ctx, sched_submit_task, {sched::record_address, t});
    call(rdram, ctx, frame_next_record, {r});
}

// a0 game record: the next frame record of the ring and the other display-list half.
GAME_FUNCTION(frame_next_record) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t n = word(rdram, fw::frame_counter) + 1;
    vexo::store_u32(rdram, fw::frame_counter, n);
    vexo::store_u32(rdram, fw::frames_submitted, word(rdram, fw::frames_submitted) + 1);
    const std::uint32_t half = word(rdram, fw::list_half) ^ 1;
    vexo::store_u32(rdram, fw::list_half, half);
    const std::uint32_t index = abi::div_u32(n, word(rdram, fw::frame_buffer_count), frame_next_record_address).remainder;
    const std::uint32_t g = r + F::size * index;
    vexo::store_u32(rdram, r + R::frame_to_build, g);
    vexo::store_u32(rdram, g + F::list_start, word(rdram, half == 1 ? fw::list_start_half1 : fw::list_start_half0));
    vexo::store_u32(rdram, g + F::list_bound, word(rdram, half == 1 ? fw::list_bound_half1 : fw::list_bound_half0));
}

// a0 game record: the fade overlay with the spare pair of constants.
GAME_FUNCTION(frame_draw_fade) {
    draw_fade(rdram, ctx, vexo::arg_u32(ctx, 0), spare_fade_visible_below, spare_fade_alpha_scale);
}

GAME_FUNCTION(frame_input_step) { call(rdram, ctx, input_latch_all, {}); }

}  // namespace game
