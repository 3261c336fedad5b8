/*
 * Answers the game's cartridge DMA natively by copying ROM into RDRAM. After each call it posts
 * the message set by varkon_set_pi_done_message to the stored queue. It also writes the game's
 * clock-rate variable and reads the cop0 Status word.
 */
#include "dma_glue.hpp"

#include <atomic>
#include <cstdio>

#include "ostrel/messages.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/rom.hpp"
#include "vexo/runtime.hpp"

namespace varkon {

namespace {

// Set on the game thread that starts the PI manager, read on the one that transfers.
std::atomic<std::uint32_t> completion_queue{0};
std::atomic<std::uint32_t> completion_message{0};

constexpr std::uint32_t no_block = 0;

}  // namespace

// The message is stored before the queue. With sequentially consistent atomics, a transfer that
// sees the new queue also sees its message.
void varkon_set_pi_done_message(std::uint8_t*, std::uint32_t queue, std::uint32_t message) {
    completion_message.store(message);
    completion_queue.store(queue);
}

void varkon_pi_dma(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t direction = vexo::arg_u32(ctx, 0);
    // Only the low 28 bits of a1 are kept, and they are rebased onto the cartridge bus. For
    // example, 0xB0001000 becomes 0x00001000 plus the base.
    const std::uint32_t cart = (vexo::arg_u32(ctx, 1) & 0x0FFFFFFF) | vexo::cartridge_bus_base;
    const std::uint32_t address = vexo::arg_u32(ctx, 2);
    const std::uint32_t size = vexo::arg_u32(ctx, 3);

    // Write requests are only reported; nothing is copied.
    if (direction != 0) {
        std::fprintf(stderr, "[varkon-engine] Unexpected PI write to 0x%08X (0x%X bytes)\n", cart, size);
    } else {
        vexo::copy_rom_to_rdram(rdram, static_cast<std::int32_t>(address), cart, size);
    }
    // The completion message is sent after refused writes as well as reads, but only once a queue
    // has been set.
    if (const std::uint32_t queue = completion_queue.load(); queue != 0) {
        ostrel::send_message(rdram, queue, completion_message.load(), no_block);
    }
    // v0 is 0 whatever the direction.
    vexo::return_s32(ctx, 0);
}

void varkon_set_clock_rate(std::uint8_t* rdram, std::uint32_t address) {
    // The value is stored as a full 64-bit word.
    vexo::store_u64(rdram, address, console_count_rate);
}

void varkon_get_status_register(std::uint8_t*, MipsContext* ctx) {
    ctx->gpr[vexo::reg::v0] = static_cast<std::uint64_t>(vexo::read_status_register(ctx));
}

}  // namespace varkon
