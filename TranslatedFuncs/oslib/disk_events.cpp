// The cartridge-interrupt path of the console library's exception handler for the disk
// drive add-on. Nothing reaches it in this system: the runtime replaces the PI manager
// and has no exception handler, and there is no drive, so no drive request either.

#include <cstdio>

#include "../support/abi.hpp"
#include "device_registers.hpp"
#include "game/functions.hpp"
#include "ostrel/messages.hpp"
#include "game_natives.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {

namespace {

namespace q = ostrel::os_mesg_queue;

// The library's event table: a (queue, message) pair per event; the drive's is the
// cartridge event, number 2.
constexpr std::uint32_t event_table = 0x80171B00;
constexpr std::uint32_t drive_event = 2;
constexpr std::uint32_t event_entry_size = 8;
constexpr std::uint32_t library_run_queue = 0x8010CB88;
constexpr std::uint32_t saved_interrupt_mask = 0x8010BC48;
constexpr std::uint32_t resume_interrupt_bits = 0x100401;
constexpr std::uint32_t drive_resume_bit = 0x10000000;
constexpr std::uint32_t drive_interrupt_bit = 0x800;
// The guarded division of the ring index in the event-message routine.
constexpr std::uint32_t ring_index_break = 0x002EE0A4;

}  // namespace

// Posts the drive event's message without blocking; a receiver waiting on the queue
// moves to the library's run queue through the port's thread-queue forwarders.
GAME_FUNCTION(func_002EE0A4) {
    const std::uint32_t entry = event_table + event_entry_size * drive_event;
    const std::uint32_t mq = vexo::load_u32(rdram, entry);
    if (mq == 0) return;
    const std::int32_t valid = vexo::load_s32(rdram, mq + q::validCount);
    const std::int32_t count = vexo::load_s32(rdram, mq + q::msgCount);
    if (valid >= count) return;
    if (count == 0) vexo::break_encountered(ring_index_break);
    const std::int64_t index = (static_cast<std::int64_t>(vexo::load_s32(rdram, mq + q::first)) + valid) % count;
    vexo::store_u32(rdram, vexo::load_u32(rdram, mq + q::msg) + 4 * static_cast<std::uint32_t>(index),
                    vexo::load_u32(rdram, entry + 4));
    vexo::store_u32(rdram, mq + q::validCount, static_cast<std::uint32_t>(valid + 1));
    if (vexo::load_u32(rdram, mq + q::mtqueue) != 0) {
        const std::uint32_t thread = abi::call(rdram, ctx, varkon::varkon_thread_queue_pop, {mq + q::mtqueue});
        abi::call(rdram, ctx, varkon::varkon_thread_queue_insert, {library_run_queue, thread});
    }
}

// The drive's interrupt: while the PI shows a transfer busy, the drive interrupt is masked
// and the drive's event posted; v0 = 1. Otherwise there is no drive request to keep
// books for: one line says so; v0 = 0.
GAME_FUNCTION(func_002EDAC0) {
    const std::uint32_t status = abi::call(rdram, ctx, osPiGetStatus, {});
    if ((status & devices::pi_status_dma_busy) != 0) {
        vexo::store_u32(rdram, saved_interrupt_mask,
                        vexo::load_u32(rdram, saved_interrupt_mask) & ~drive_interrupt_bit);
        game::func_002EE0A4(rdram, ctx);
        vexo::return_s32(ctx, 1);
        return;
    }
    std::fprintf(stderr, "func_002EDAC0: disk drive interrupt without a drive request\n");
    vexo::return_s32(ctx, 0);
}

// Resumes the drive after an interrupt.
GAME_FUNCTION(func_002EDFD0) {
    devices::wait_for_pi(rdram);
    devices::write_register(rdram, devices::drive_control,
                            devices::read_register(rdram, devices::drive_control) | drive_resume_bit);
    game::func_002EE0A4(rdram, ctx);
    devices::write_register(rdram, devices::pi_status, devices::pi_status_clear_interrupt);
    vexo::store_u32(rdram, saved_interrupt_mask, vexo::load_u32(rdram, saved_interrupt_mask) | resume_interrupt_bits);
}

// Empty on purpose: on the console it served the drive's interrupt path, which this
// system never enters (no exception handler, and the runtime is the PI manager).
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002EE160) {}

}  // namespace game
