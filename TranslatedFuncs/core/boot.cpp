// From the entry function to the main loop: the boot routine (restart signature, memory
// clear, clock rate), thread 0, which starts the main thread and idles, and the main
// thread's set-up of its queue, the scheduler, the game record and its frame ring.

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "dma_glue.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "game_records.hpp"
#include "ostrel/threads.hpp"
#include "sched_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {

namespace {

using abi::call;
namespace R = game_record;
namespace F = frame_record;
namespace fw = frame_words;

// Boot runs boot_entry, then boot_init, then boot_start_threads, which creates thread 0. Thread 0
// creates and starts the main thread, lowers its own priority and waits for ever, and the main
// thread enables the FPU divide-by-zero trap and calls main_loop with the game record. boot_init
// copies the restart signature into place and sets the boot flag before clearing a fixed memory
// range, skipping the flag so it survives. main_init, given the game record, creates the main
// queue and the scheduler, registers the main client, resets several subsystems and fills the game
// record and its frame ring.
constexpr std::uint32_t entry_stack_pointer = 0x803FFFC0;
constexpr std::uint32_t boot_init_address = 0x0020AA50;
constexpr std::uint32_t signature_text = 0x800F2180;
constexpr std::uint32_t signature_length = 15;
// Last byte of the area from the restart signature that boot_is_clearable_addr keeps.
constexpr std::uint32_t signature_area_end = 0x800FFE1F;
constexpr std::uint32_t boot_flag = 0x801252B0;
// Half-open range that boot_init zeroes word by word, except the boot flag.
constexpr std::uint32_t cleared_start = 0x80114B60;
constexpr std::uint32_t cleared_end = 0x80190000;
constexpr std::uint32_t clock_rate_word = 0x80171B40;

constexpr std::uint32_t thread0 = 0x8013D440;
constexpr std::uint32_t thread0_stack = 0x80115760;
// Thread 0's stack is zero-filled, while thread 1's stack is filled with byte 1.
constexpr std::uint32_t thread0_stack_size = 128;
constexpr std::uint32_t thread0_entry = 0x00285F10;  // boot_thread0_main
constexpr std::uint32_t thread0_priority = 0x80104F24;
constexpr std::uint32_t thread0_idle_priority = 0x80104F20;
constexpr std::uint32_t thread1 = 0x8013D680;
constexpr std::uint32_t thread1_stack = 0x801157E0;
constexpr std::uint32_t thread1_stack_size = 0x8000;
constexpr std::uint32_t thread1_entry = 0x00285F38;  // boot_thread1_main
constexpr std::uint32_t thread1_priority = 0x80104F34;
constexpr std::uint32_t sched_stack = 0x8011D7E0;
constexpr std::uint32_t sched_stack_size = 0x2000;
constexpr std::uint32_t sched_priority = 0x80104F48;

constexpr std::uint32_t start_text = 0x80138940;
constexpr std::uint32_t start_text_format = 0x800FB09C;
constexpr std::uint32_t start_text_a = 0x800FB0A4;
constexpr std::uint32_t start_text_b = 0x800FB0B0;
// Enable bit for the divide-by-zero exception in the FPU control and status register.
constexpr std::uint32_t fpu_divide_by_zero_enable = 0x400;

constexpr std::uint32_t identity_matrix = 0x80166190;
constexpr std::uint32_t boot_hook_argument = 0x801659B0;
constexpr std::uint32_t start_float = 0x800FB0BC;
constexpr std::uint32_t cleared_byte = match_rec::at(match_rec::match_flag_2d);
constexpr std::uint32_t play_flag = 0x80125224;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

void init_game_record(std::uint8_t* rdram, std::uint32_t r) {
    // params' first word is set to all ones and its next three words to zero.
    vexo::store_u32(rdram, r + R::params, 0xFFFFFFFF);
    vexo::store_u32(rdram, r + R::reset_pending, 0);
    vexo::store_u32(rdram, r + R::started, 1);
    for (std::uint32_t field : {R::blank_timer, R::timer_b, R::timer_c, R::cleared_a, R::params + 4, R::params + 8,
                                R::params + 12, R::cleared_b, R::area}) {
        vexo::store_u32(rdram, r + field, 0);
    }
    vexo::store_u32(rdram, r + R::start_float, word(rdram, start_float));
    vexo::store_u8(rdram, cleared_byte, 0);
    vexo::store_u32(rdram, play_flag, 0);
}

// Frame record i of n draws into frame buffer i; the records form a ring.
void init_frame_ring(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    // With n of 0 the loop writes nothing.
    const std::uint32_t n = word(rdram, fw::frame_buffer_count);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t f = r + F::size * i;
        vexo::store_u16(rdram, f + F::message, sched::msg_task_done);
        vexo::store_u32(rdram, f + F::frame_buffer, word(rdram, fw::frame_buffers + 4 * i));
        // Adding n before the modulo keeps i = 0 from wrapping. With n = 3, record 0 links back to
        // record 2 and record 2 forward to record 0.
        vexo::store_u32(rdram, f + F::previous, r + F::size * ((i + n - 1) % n));
        vexo::store_u32(rdram, f + F::next, r + F::size * ((i + n + 1) % n));
        call(rdram, ctx, frame_record_clear_words, {f});
    }
}

}  // namespace

// The first game thread: the boot stack and the arguments of the 1 MiB mapping of the
// code at 0x00200000 (made by the port before this runs), then the boot routine.
GAME_FUNCTION(boot_entry) {
    // The caller's stack pointer is saved so it can be restored after the boot routine returns on
    // its own stack.
    const std::uint64_t caller_sp = ctx->gpr[vexo::reg::sp];
    ctx->gpr[vexo::reg::sp] = static_cast<std::int32_t>(entry_stack_pointer);
    ctx->gpr[vexo::reg::a1] = 0x1FE000;
    ctx->gpr[vexo::reg::a2] = 0x200000;
    ctx->gpr[vexo::reg::a3] = 0;
    ctx->gpr[vexo::reg::t1] = 0x100000;
    // t1 and t0 repeat the two words stored at sp + 0x10 and sp + 0x14, the o32 slots of the fifth
    // and sixth arguments.
    ctx->gpr[vexo::reg::t0] = 7;
    vexo::store_u32(rdram, entry_stack_pointer + 0x10, 0x100000);
    vexo::store_u32(rdram, entry_stack_pointer + 0x14, 7);
    vexo::lookup_function(boot_init_address)(rdram, ctx);
    ctx->gpr[vexo::reg::sp] = caller_sp;
}

GAME_FUNCTION(boot_entry_empty) {}
GAME_FUNCTION(boot_empty_a) {}
GAME_FUNCTION(boot_empty_b) {}

GAME_FUNCTION(boot_init) {
    {
        // A 16-byte buffer: 15 copied characters plus one zero byte from memset form a terminated
        // string for strcpy.
        abi::StackFrame text(ctx, signature_length + 1);
        for (std::uint32_t i = 0; i < signature_length; ++i) {
            vexo::store_u8(rdram, text.at(i), vexo::load_u8(rdram, signature_text + i));
        }
        call(rdram, ctx, memset, {text.at(signature_length), 0, 1});
        call(rdram, ctx, strcpy, {fw::restart_signature, text.at(0)});
    }
    // The flag is set before the clear and skipped by it, so the clear leaves it at 1.
    vexo::store_u32(rdram, boot_flag, 1);
    for (std::uint32_t addr = cleared_start; addr < cleared_end; addr += 4) {
        if (addr != boot_flag) vexo::store_u32(rdram, addr, 0);
    }
    call(rdram, ctx, osInitialize, {});
    varkon::varkon_set_clock_rate(rdram, clock_rate_word);
    call(rdram, ctx, boot_start_threads, {});
    vexo::return_s32(ctx, 0);
}

// a0 address: 0 for the words a boot clear must keep (the restart signature, the boot flag).
GAME_FUNCTION(boot_is_clearable_addr) {
    // Setting the top bit lets an address given without it match the same kept range.
    const std::uint32_t addr = vexo::arg_u32(ctx, 0) | 0x80000000;
    const bool kept = (addr >= fw::restart_signature && addr <= signature_area_end) || addr == boot_flag;
    vexo::return_s32(ctx, kept ? 0 : 1);
}

GAME_FUNCTION(boot_start_threads) { call(rdram, ctx, boot_create_thread0, {R::address}); }

GAME_FUNCTION(boot_create_thread0) {
    call(rdram, ctx, memset, {thread0_stack, 0, thread0_stack_size});
    // The stack top is passed because the stack grows downward from base + size.
    call(rdram, ctx, osCreateThread,
         {thread0, 0, thread0_entry, 0, thread0_stack + thread0_stack_size, word(rdram, thread0_priority)});
    call(rdram, ctx, osStartThread, {thread0});
}

// a0 thread argument.
GAME_FUNCTION(boot_thread0_main) { call(rdram, ctx, boot_create_thread1, {R::address, vexo::arg_u32(ctx, 0)}); }

// a1 the main thread's argument: starts it, steps back and idles for good.
GAME_FUNCTION(boot_create_thread1) {
    call(rdram, ctx, memset, {thread1_stack, 1, thread1_stack_size});
    call(rdram, ctx, osCreateThread,
         {thread1, 1, thread1_entry, vexo::arg_u32(ctx, 1), thread1_stack + thread1_stack_size,
          word(rdram, thread1_priority)});
    call(rdram, ctx, osStartThread, {thread1});
    // A thread of 0 means the calling thread, so thread 0 drops to its idle priority.
    call(rdram, ctx, osSetThreadPri, {0, word(rdram, thread0_idle_priority)});
    ostrel::wait_forever(rdram);
}

GAME_FUNCTION(boot_thread1_main) {
    call(rdram, ctx, sprintf, {start_text, start_text_format, start_text_a, start_text_b});
    const std::uint32_t fpc = call(rdram, ctx, __osGetFpcCsr, {});
    // Keeps the other control bits and adds the divide-by-zero enable.
    call(rdram, ctx, __osSetFpcCsr, {fpc | fpu_divide_by_zero_enable});
    call(rdram, ctx, main_loop, {R::address});
}

// a0 game record: the main queue, the scheduler, the game record and its frame ring.
GAME_FUNCTION(main_init) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, osCreateMesgQueue,
         {fw::main_queue, fw::main_queue_buffer, static_cast<std::uint32_t>(fw::main_queue_capacity)});
    // The scheduler stack is filled with the scheduler thread id as its byte value.
    call(rdram, ctx, memset, {sched_stack, sched::thread_id, sched_stack_size});
    call(rdram, ctx, sched_create,
         {sched::record_address, sched_stack + sched_stack_size, word(rdram, sched_priority), 0, 1});
    call(rdram, ctx, sched_add_client, {sched::record_address, fw::main_client, fw::main_queue});
    vexo::store_u32(rdram, r + R::previous_mode, 0);
    call(rdram, ctx, game_fade_reset, {r});
    vexo::store_u32(rdram, variables::display_list_pointer, 0);
    call(rdram, ctx, guMtxIdent, {identity_matrix});
    // state_defaults_init runs only while the boot flag is nonzero.
    if (word(rdram, boot_flag) != 0) call(rdram, ctx, state_defaults_init, {boot_hook_argument});
    call(rdram, ctx, current_rec_reset, {});
    call(rdram, ctx, main_quad_init, {});
    call(rdram, ctx, main_dir_init, {r + R::section1_record});
    init_game_record(rdram, r);
    // The frame ring is built after the game record is filled, and frame_next_record is called on
    // the record once the ring exists.
    init_frame_ring(rdram, ctx, r);
    call(rdram, ctx, frame_next_record, {r});
    call(rdram, ctx, audio_init_caller, {});
}

GAME_FUNCTION(frame_record_clear_words) {
    const std::uint32_t f = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, f + F::cleared_a, 0);
    vexo::store_u32(rdram, f + F::cleared_b, 0);
}

}  // namespace game
