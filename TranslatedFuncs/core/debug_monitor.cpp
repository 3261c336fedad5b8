// The debug monitor's mailbox: reset, and the command loop that serves the host's memory
// commands until the host lets it leave.

#include "../support/abi.hpp"
#include "debug_bus.hpp"
#include "debug_monitor_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {

namespace {

using namespace picmd;
using abi::call;

constexpr std::uint32_t command_wait_delay = 1000;
constexpr std::uint32_t handshake_delay = 500;
// picmd_init accepts a memory size only above 0x3FFFFF, a multiple of 0x20000 and at most
// 0x2000000; 0x800000 passes all three.
constexpr std::uint32_t smallest_memory = 0x3FFFFF;
constexpr std::uint32_t largest_memory = 0x2000000;
constexpr std::uint32_t memory_granule = 0x1FFFF;
constexpr std::uint32_t uncached_base = 0xA0000000;
constexpr std::uint32_t cached_base = 0x80000000;
// Bit 0 of the status register, the interrupt enable bit.
constexpr std::uint32_t interrupt_enable = 1;

enum Command : std::uint32_t {
    nothing = 0x10,
    leave = 0x11,
    reset_state = 0x12,
    clear_state = 0x13,
    permit_leave = 0x14,
    forbid_leave = 0x15,
    report_state = 0x16,
    write_memory = 0x17,
    read_memory = 0x18,
    copy_rom = 0x19,
};

void clear_byte(std::uint8_t* rdram, std::uint32_t addr) { vexo::store_u8(rdram, addr, 0); }

// Carries out one command; true for a leave request.
bool carry_out(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t command) {
    switch (command) {
    case leave: return true;
    case reset_state:
        // Interrupts are cleared both in the saved status word and in the live status register.
        vexo::store_u32(rdram, saved_status, vexo::load_u32(rdram, saved_status) & ~interrupt_enable);
        clear_byte(rdram, state_a);
        clear_byte(rdram, leave_permitted);
        vexo::write_status_register(
            ctx, static_cast<std::uint32_t>(vexo::read_status_register(ctx)) & ~interrupt_enable);
        break;
    case clear_state:
        clear_byte(rdram, leave_permitted);
        clear_byte(rdram, state_a);
        break;
    case permit_leave: vexo::store_u8(rdram, leave_permitted, 0xFF); break;
    case forbid_leave: clear_byte(rdram, leave_permitted); break;
    case report_state:
        // Leave permission goes in the top byte and state_a in the next, the low 16 bits zero.
        bus_write_word(rdram, monitor_buffer,
                       (std::uint32_t{vexo::load_u8(rdram, leave_permitted)} << 24) |
                           (std::uint32_t{vexo::load_u8(rdram, state_a)} << 16));
        break;
    case write_memory: call(rdram, ctx, picmd_memory_transfer, {2}); break;
    case read_memory: call(rdram, ctx, picmd_memory_transfer, {1}); break;
    case copy_rom: call(rdram, ctx, picmd_copy_to_rom, {}); break;
    // The nothing command and unknown values change nothing.
    default: break;
    }
    return false;
}

// One pass of the handshake; true when the loop is to end. With no host on the bus the
// wait for a command gives up and the loop ends at once.
bool serve_one(std::uint8_t* rdram, MipsContext* ctx) {
    std::uint32_t command = 0;
    // Waits for a nonzero command; the lambda keeps the value it accepted.
    if (!poll_word(rdram, ctx, command_word, command_wait_delay, [&](std::uint32_t v) {
            command = v;
            return v != 0;
        }))
        return true;
    bool leave_requested = false;
    // An abort is answered with 0 and a pause, carrying out nothing.
    if (command == command_abort) {
        bus_write_word(rdram, reply_word, 0);
        call(rdram, ctx, picmd_delay, {command_wait_delay});
    } else {
        // reply_seen acknowledges the command; the monitor then waits for the host to change the
        // command word, and a change to the abort value cancels the command before it runs.
        bus_write_word(rdram, reply_word, reply_seen);
        poll_word(rdram, ctx, command_word, handshake_delay, [&](std::uint32_t v) { return v != command; });
        if (bus_read_word(rdram, command_word) == command_abort) {
            bus_write_word(rdram, reply_word, 0);
        } else {
            leave_requested = carry_out(rdram, ctx, command);
            // After the command the reply goes back to 0 and the monitor waits until the host's
            // word leaves command_hold.
            bus_write_word(rdram, reply_word, 0);
            poll_word(rdram, ctx, command_word, handshake_delay, [](std::uint32_t v) { return v != command_hold; });
        }
    }
    // A leave request without permission is dropped and the loop serves the next command.
    return leave_requested && vexo::load_u8(rdram, leave_permitted) != 0;
}

}  // namespace

GAME_FUNCTION(picmd_init) {
    // Interrupts stay disabled, with the old mask restored at the end, while the words and bytes
    // below are set.
    const std::uint32_t mask = call(rdram, ctx, picmd_disable_int, {});
    call(rdram, ctx, picmd_stub, {});
    // Both handshake words start at zero, so serve_one waits for a command written after this.
    bus_write_word(rdram, command_word, 0);
    bus_write_word(rdram, reply_word, 0);
    vexo::store_u8(rdram, init_byte_one, 1);
    vexo::store_u8(rdram, init_byte_ff, 0xFF);
    const std::uint32_t memory = vexo::load_u32(rdram, memory_size_word);
    if (memory > smallest_memory && (memory & memory_granule) == 0 && memory <= largest_memory) {
        // A size of 0x800000 gives the ends 0x807FFFFF and 0xA07FFFFF.
        vexo::store_u32(rdram, fixed_map_cached_end, cached_base + memory - 1);
        vexo::store_u32(rdram, fixed_map_uncached_end, uncached_base + memory - 1);
    }
    call(rdram, ctx, picmd_restore_int, {mask});
}

// Serves the host until a leave request arrives while leaving is permitted.
GAME_FUNCTION(picmd_command_loop) {
    while (!serve_one(rdram, ctx)) {
    }
    // Clearing the command word keeps the leave command from being seen again by a later loop.
    bus_write_word(rdram, command_word, 0);
}

}  // namespace game
