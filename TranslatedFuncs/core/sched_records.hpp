/*
 * Byte offsets into the scheduler record and its task and client records, the message, event and
 * bit values the scheduler code compares with, and the fixed addresses of the words it reads and
 * writes. Offsets are added to a record's base address and accessed as 32-bit words, except the
 * two message types, which are stored as halfwords at the start of their message slots. Task flags
 * and task state share their low two bits: appending a task copies flags & state_units into its
 * state, and a task counts as complete once neither unit bit is left.
 */
#pragma once
// The game scheduler's record at 0x80139020, its task and client records, and the pacing
// and timing words it shares with the frame code.

#include <cstdint>

namespace game::sched {

inline constexpr std::uint32_t record_address = 0x80139020;

// sched_record
inline constexpr std::uint32_t retrace_message = 0x000;
inline constexpr std::uint32_t prenmi_message = 0x020;
// Each queue header is followed by its buffer of queue_capacity 4-byte messages, 8 × 4 = 0x20
// bytes, so event_buffer at 0x058 ends at 0x078 where command_queue starts, and command_buffer at
// 0x090 ends at 0x0B0 where thread starts.
inline constexpr std::uint32_t event_queue = 0x040;
inline constexpr std::uint32_t event_buffer = 0x058;
inline constexpr std::uint32_t command_queue = 0x078;
inline constexpr std::uint32_t command_buffer = 0x090;
inline constexpr std::int32_t queue_capacity = 8;
inline constexpr std::uint32_t thread = 0x0B0;
// Record creation zeroes every word from clients through audio_pending, 0x2E0 to 0x300 inclusive,
// nine words; a field added inside that range is cleared too, and one added after it is not.
inline constexpr std::uint32_t clients = 0x2E0;
inline constexpr std::uint32_t audio_head = 0x2E4;
inline constexpr std::uint32_t gfx_head = 0x2E8;
inline constexpr std::uint32_t audio_tail = 0x2EC;
inline constexpr std::uint32_t gfx_tail = 0x2F0;
// Zero means the unit is free; a task started on both units is stored in both words.
inline constexpr std::uint32_t rsp_task = 0x2F4;
inline constexpr std::uint32_t rdp_task = 0x2F8;
inline constexpr std::uint32_t retrace_count = 0x2FC;
// Set whenever an audio task is appended and cleared when scheduling hands an audio task to the
// RSP; while it is set, a running graphics task is asked to yield.
inline constexpr std::uint32_t audio_pending = 0x300;

// sched_msg types (the message's first halfword).
inline constexpr std::uint16_t msg_retrace = 1;
inline constexpr std::uint16_t msg_task_done = 2;
inline constexpr std::uint16_t msg_prenmi = 4;

// Event messages on the event queue.
inline constexpr std::uint32_t event_request = 6;
inline constexpr std::uint32_t event_retrace = 666;
inline constexpr std::uint32_t event_sp_done = 667;
inline constexpr std::uint32_t event_dp_done = 668;
inline constexpr std::uint32_t event_prenmi = 669;
inline constexpr std::uint32_t os_event_sp = 4;
inline constexpr std::uint32_t os_event_dp = 9;
inline constexpr std::uint32_t os_event_prenmi = 14;
inline constexpr std::uint32_t thread_id = 7;

// sched_client
inline constexpr std::uint32_t client_next = 0x0;
inline constexpr std::uint32_t client_queue = 0x4;

// sched_task
inline constexpr std::uint32_t task_next = 0x00;
inline constexpr std::uint32_t task_state = 0x04;
inline constexpr std::uint32_t task_flags = 0x08;
inline constexpr std::uint32_t task_frame_buffer = 0x0C;
inline constexpr std::uint32_t task_os_task = 0x10;  // its first word is the task type
inline constexpr std::uint32_t task_output = 0x38;
inline constexpr std::uint32_t task_output_end = 0x3C;
inline constexpr std::uint32_t task_reply_queue = 0x50;
inline constexpr std::uint32_t task_reply_message = 0x54;

inline constexpr std::uint32_t type_gfx = 1;
inline constexpr std::uint32_t type_audio = 2;

// The unit bits say which units a task still needs; the yield bits mark a requested and a
// completed RSP yield and are cleared when the task is started again.
inline constexpr std::uint32_t state_rdp = 0x01;
inline constexpr std::uint32_t state_rsp = 0x02;
inline constexpr std::uint32_t state_yield_requested = 0x10;
inline constexpr std::uint32_t state_yielded = 0x20;
inline constexpr std::uint32_t state_units = state_rdp | state_rsp;

// Only kinds 2, 6, 7 and 3 are ever started; kind 3 needs both units at once and is the only kind
// put back at the head of the graphics list after a yield.
inline constexpr std::uint32_t flag_kind = 0x07;
inline constexpr std::uint32_t flag_parallel = 0x10;
inline constexpr std::uint32_t flag_last_task = 0x20;
inline constexpr std::uint32_t flag_swap = 0x40;

inline constexpr std::uint32_t avail_rdp = 0x1;
inline constexpr std::uint32_t avail_rsp = 0x2;

// Globals.
inline constexpr std::uint32_t gfx_left_rsp = 0x80104E40;
// Retraces left before the job service thread drops back from job_raised_priority to
// job_normal_priority.
inline constexpr std::uint32_t job_countdown = 0x80104E44;
inline constexpr std::uint32_t prenmi_active = 0x80104E48;
inline constexpr std::uint32_t prenmi_countdown = 0x80104E4C;
inline constexpr std::uint32_t rdp_alone_a = 0x80104E50;
inline constexpr std::uint32_t rdp_alone_b = 0x80104E54;
inline constexpr std::uint32_t job_normal_priority = 0x80104F2C;
inline constexpr std::uint32_t job_raised_priority = 0x80104F38;
inline constexpr std::uint32_t job_service_thread = 0x8012D150;
inline constexpr std::uint32_t swap_waiting = 0x80139330;  // handed to the VI, not yet shown
inline constexpr std::uint32_t swap_pending = 0x80139380;
inline constexpr std::uint32_t on_screen = 0x801393A0;
inline constexpr std::uint32_t ring_write = 0x801393B0;
inline constexpr std::uint32_t ring_count = 0x801393C0;
// Frame record addresses waiting to be shown, 4 bytes each; ring_write and ring_read wrap modulo
// the frame buffer count and ring_count is the number waiting.
inline constexpr std::uint32_t ring = 0x80166160;
inline constexpr std::uint32_t ring_read = 0x80166180;
inline constexpr std::uint32_t since_swap = 0x801661E0;
// The four most recent display durations in retraces, shifted one place toward duration_oldest
// each time a frame is handed off.
inline constexpr std::uint32_t duration_newest = 0x80166120;
inline constexpr std::uint32_t duration_2 = 0x80139350;
inline constexpr std::uint32_t duration_3 = 0x80139360;
inline constexpr std::uint32_t duration_oldest = 0x80139370;
inline constexpr std::uint32_t prenmi_retraces = 20;

// Timing statistics.
inline constexpr std::uint32_t audio_start_stamp = 0x80138C90;
inline constexpr std::uint32_t gfx_rsp_stamp = 0x80138CA0;
inline constexpr std::uint32_t gfx_rdp_stamp = 0x80138CB0;
inline constexpr std::uint32_t gfx_first_stamp = 0x80138CC0;
inline constexpr std::uint32_t frame_rsp_sum = 0x80138CD0;
inline constexpr std::uint32_t last_rsp_time = 0x80104E8C;
inline constexpr std::uint32_t frame_rsp_total = 0x80104E90;
inline constexpr std::uint32_t frame_rdp_time = 0x80104E94;
inline constexpr std::uint32_t scale_yielded = 0x800FAFE4;
inline constexpr std::uint32_t scale_last_gfx = 0x800FAFE8;
inline constexpr std::uint32_t scale_audio_at_frame_end = 0x800FAFEC;
inline constexpr std::uint32_t scale_audio = 0x800FAFF0;
inline constexpr std::uint32_t scale_rdp = 0x800FAFF4;

// Video set at the end of a pre-reset.
inline constexpr std::uint32_t prenmi_y_scale = 0x800FAFE0;
inline constexpr std::uint32_t vi_mode_plain = 0x8010BE20;
inline constexpr std::uint32_t vi_mode_other = 0x8010C0A0;
inline constexpr std::uint32_t gamma_off = 2;

}  // namespace game::sched
