// The main thread's life: its start-up (service threads, video, scheduler, game record,
// section-1 set-up) and its loop over the main queue, which dispatches the current mode
// on each retrace, builds a frame on each task-done message and fades out on pre-reset.

#include "../state/symbol_coding.hpp"
#include "../support/abi.hpp"
#include "controller_records.hpp"
#include "game/functions.hpp"
#include "game_records.hpp"
#include "ostrel/events.hpp"
#include "ostrel/threads.hpp"
#include "sched_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using abi::call_at;
namespace R = game_record;
namespace F = frame_record;
namespace fw = frame_words;

constexpr std::uint32_t tv_type = 0x80000300;
constexpr std::uint32_t tv_rates = 0x800FB0C0;
constexpr std::uint32_t start_vi_mode = 0x8010BEC0;
constexpr std::uint32_t vi_manager_priority = 254;
constexpr std::uint32_t texview_link_query_address = 0x00287068;
constexpr std::uint32_t pi_service_queue = 0x801282F0;
constexpr std::uint32_t host_link_start = 0xBEEFDEAD;
// The word read at this ROM offset is masked with cartridge_word_mask, which keeps its low 30 bits
// and clears the top two. The masked value is what set_up_section1 stores and later passes to
// world_load_level.
constexpr std::uint32_t cartridge_word_offset = 0x18;
constexpr std::uint32_t cartridge_word_mask = 0x3FFFFFFF;
constexpr std::uint32_t starting_mode = 2;
// Credit lets mode_dispatch build frames on retraces outside the transition mode. Starting at 2,
// the first two such retraces each build one (2→1→0), and after that frames come only from
// task-done messages. In the transition mode, task-done messages add credit back instead of
// building a frame.
constexpr std::uint32_t starting_credit = 2;

// The scheduler's pacing words, cleared before its first frame.
constexpr std::uint32_t pacing_words[] = {
    sched::since_swap,  sched::duration_newest, sched::duration_2,    sched::duration_3,
    sched::duration_oldest, sched::swap_pending, sched::ring_write, sched::ring_count,
    sched::ring_read,   sched::on_screen,       sched::swap_waiting,
};

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

// Order matters here: the VI manager exists before the mode is set, and the screen stays black
// from the first osViBlack until the buffers are set up and the first one is swapped in.
void set_up_video(std::uint8_t* rdram, MipsContext* ctx) {
    call(rdram, ctx, osCreateViManager, {vi_manager_priority});
    ostrel::set_vi_mode(rdram, start_vi_mode);
    call(rdram, ctx, osViBlack, {1});
    const std::uint32_t tv = word(rdram, tv_type);
    if (tv != 1 && tv != 2) ostrel::wait_forever(rdram);  // the game refuses TV type 0
    call(rdram, ctx, gfx_buffers_clear_record, {fw::video_record});
    call(rdram, ctx, gfx_buffers_setup, {fw::video_record});
    call(rdram, ctx, osViSwapBuffer, {word(rdram, fw::frame_buffers)});
    call(rdram, ctx, osViBlack, {0});
    // Past the check, tv is 1 or 2, so the index is always 1 and the rate comes from the word at
    // tv_rates + 4.
    vexo::store_u32(rdram, fw::tv_rate, word(rdram, tv_rates + 4 * (tv != 0 ? 1 : 0)));
}

void clear_frame_buffers(std::uint8_t* rdram, MipsContext* ctx) {
    // Two bytes per pixel, so a 320 by 240 screen gives 153600 bytes per buffer; the buffer count
    // is read again on every pass.
    const std::uint32_t bytes = 2 * word(rdram, fw::screen_width) * word(rdram, fw::screen_height);
    for (std::uint32_t i = 0; i < word(rdram, fw::frame_buffer_count); ++i) {
        call(rdram, ctx, memset, {word(rdram, fw::frame_buffers + 4 * i), 0, bytes});
    }
}

// The pools are cleared before they are built, and the cartridge word is stored before
// world_load_level reads it back, so the level gets the masked value.
void set_up_section1(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    call(rdram, ctx, viewset_clear, {r + R::pool_a});
    call(rdram, ctx, plist_clear, {r + R::pool_b});
    call(rdram, ctx, s0_entries_reset, {});
    const std::uint32_t cartridge_word = call(rdram, ctx, rom_block_word, {cartridge_word_offset});
    vexo::store_u32(rdram, r + R::cartridge_word, cartridge_word & cartridge_word_mask);
    call(rdram, ctx, viewset_init, {r + R::pool_a, 0});
    call(rdram, ctx, plist_build, {r + R::pool_b, 0});
    call(rdram, ctx, world_load_level, {r + R::scene, word(rdram, r + R::cartridge_word)});
    call(rdram, ctx, nametab_load, {r + R::linked_records});
}

void start_up(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    // The loaded image's code table tells the coding of the codes players enter.
    entered_codes::settle_symbol_coding(rdram);
    call(rdram, ctx, start_service_threads, {});
    set_up_video(rdram, ctx);
    vexo::store_u32(rdram, fw::main_message, 0);
    for (std::uint32_t pacing_word : pacing_words) vexo::store_u32(rdram, pacing_word, 0);
    vexo::store_u32(rdram, r + R::frame_credit, starting_credit);
    call(rdram, ctx, main_init, {r});
    call(rdram, ctx, cartdev_set_query_hook, {texview_link_query_address});
    call(rdram, ctx, osSendMesg, {pi_service_queue, host_link_start, 0});
    clear_frame_buffers(rdram, ctx);
    set_up_section1(rdram, ctx, r);
    // The controllers are set up unless the console library has already reported them (the
    // pattern byte is only written by that set-up); the image's data may hold any count.
    if (vexo::load_u8(rdram, controller::cont_pattern) == 0) call(rdram, ctx, input_init, {});
    call(rdram, ctx, s1_rec_clear_9c, {r + R::game_state});
    call(rdram, ctx, pak_save_init, {});
    call(rdram, ctx, ui_frontend_start, {});
    call(rdram, ctx, input_watch_all, {});
    call(rdram, ctx, game_enter_mode, {r, starting_mode});
}

// The message is the address of one frame record's message field. The frame records lie back to
// back from the start of the game record, and the one whose field matches becomes the frame being
// built; a message that matches none leaves building unchanged.
void on_task_done(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint32_t message) {
    for (std::uint32_t i = 0; i < F::max_count; ++i) {
        const std::uint32_t f = r + F::size * i;
        if (message == f + F::message) vexo::store_u32(rdram, fw::building, f);
    }
    if (word(rdram, r + R::mode) == R::transition_mode) {
        vexo::store_u32(rdram, r + R::frame_credit, word(rdram, r + R::frame_credit) + 1);
    } else {
        call(rdram, ctx, frame_timing, {r});
    }
}

// Entering the transition mode makes both frame paths defer: task-done messages then add credit,
// and retraces build nothing. reset_pending is set only after rumble is stopped and the fade is
// begun.
void on_prenmi(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    vexo::store_u8(rdram, fw::restart_signature, 0);
    call(rdram, ctx, input_rumble_stop_ports, {});
    call(rdram, ctx, input_rumble_req_a, {0});
    vexo::store_u8(rdram, r + R::fade_speed, 1);
    call(rdram, ctx, game_fade_out_to, {r, R::transition_mode});
    vexo::store_u32(rdram, r + R::reset_pending, 1);
}

}  // namespace

// a0 game record: never returns.
GAME_FUNCTION(main_loop) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    start_up(rdram, ctx, r);
    for (;;) {
        // Blocks (flag 1) until a message arrives. The message word points to a record whose first
        // halfword is its type, and any type other than the three handled is dropped.
        call(rdram, ctx, osRecvMesg, {fw::main_queue, fw::main_message, 1});
        const std::uint32_t message = word(rdram, fw::main_message);
        switch (vexo::load_s16(rdram, message)) {
            case sched::msg_task_done: on_task_done(rdram, ctx, r, message); break;
            case sched::msg_retrace: call(rdram, ctx, mode_dispatch, {r}); break;
            case sched::msg_prenmi: on_prenmi(rdram, ctx, r); break;
            default: break;
        }
    }
}

// a0 game record: the mode's per-retrace handler, then a frame while credit lasts.
GAME_FUNCTION(mode_dispatch) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    if (word(rdram, fw::dispatch_flag) != 0) vexo::store_u32(rdram, fw::dispatch_flag, 0);
    call(rdram, ctx, input_stub_e, {});
    // The handler comes from the mode table row for the current mode; a null entry means the mode
    // has no per-retrace handler.
    const std::uint32_t update =
        word(rdram, mode_table::address + mode_table::entry_size * word(rdram, r + R::mode) + mode_table::update);
    if (update != 0) call_at(rdram, ctx, update, {r});
    // Credit and mode are read after the handler has run, so a handler that switches into the
    // transition mode stops this retrace's frame.
    const std::uint32_t credit = word(rdram, r + R::frame_credit);
    if (word(rdram, r + R::mode) != R::transition_mode && credit != 0) {
        vexo::store_u32(rdram, r + R::frame_credit, credit - 1);
        call(rdram, ctx, frame_timing, {r});
    }
    // Counted on every call, whether or not a frame was built.
    vexo::store_u32(rdram, fw::dispatches, word(rdram, fw::dispatches) + 1);
}

}  // namespace game
