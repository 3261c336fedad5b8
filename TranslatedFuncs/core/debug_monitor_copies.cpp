// Copies between memory and the debug host's bus words: bytes up to a word boundary of
// the bus side, whole words most significant byte first, then the remaining bytes; the
// DMA forms move the word part with one PI transfer when they may.

#include <functional>

#include "../support/abi.hpp"
#include "debug_bus.hpp"
#include "debug_monitor_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace picmd;

constexpr std::uint32_t dma_minimum = 16;
constexpr std::uint32_t dma_alignment = 16;
constexpr std::uint32_t dma_priority = 1;
constexpr std::uint32_t dma_from_bus = 0;
constexpr std::uint32_t dma_to_bus = 1;
constexpr std::int32_t dma_refused = -1;

struct Copy {
    std::uint32_t bus;
    std::uint32_t memory;
    std::uint32_t count;
};

// The three steps of a copy; `word` moves one aligned bus word, `byte` one byte. A
// `bulk` step may take all remaining bytes at once before the word loop (true: done).
void run_copy(Copy c, const std::function<void(std::uint32_t, std::uint32_t)>& byte,
              const std::function<void(std::uint32_t, std::uint32_t)>& word,
              const std::function<bool(const Copy&)>& bulk = nullptr) {
    for (; (c.bus & 3) != 0 && c.count > 0; ++c.bus, ++c.memory, --c.count) byte(c.bus, c.memory);
    for (; c.count >= 4; c.bus += 4, c.memory += 4, c.count -= 4) {
        if (bulk && bulk(c)) return;
        word(c.bus, c.memory);
    }
    for (; c.count > 0; ++c.bus, ++c.memory, --c.count) byte(c.bus, c.memory);
}

std::uint32_t memory_word(const std::uint8_t* rdram, std::uint32_t at) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < 4; ++i) value = (value << 8) | vexo::load_u8(rdram, at + i);
    return value;
}

template <typename StoreByte>
void copy_from_bus(std::uint8_t* rdram, Copy c, StoreByte store, const std::function<bool(const Copy&)>& bulk = nullptr) {
    run_copy(
        c, [&](std::uint32_t bus, std::uint32_t mem) { store(mem, bus_read_byte(rdram, bus)); },
        [&](std::uint32_t bus, std::uint32_t mem) {
            const std::uint32_t value = bus_read_word(rdram, bus);
            for (std::uint32_t i = 0; i < 4; ++i) store(mem + i, static_cast<std::uint8_t>(value >> (24 - 8 * i)));
        },
        bulk);
}

void copy_to_bus(std::uint8_t* rdram, Copy c, const std::function<bool(const Copy&)>& bulk = nullptr) {
    run_copy(
        c, [&](std::uint32_t bus, std::uint32_t mem) { bus_write_byte(rdram, bus, vexo::load_u8(rdram, mem)); },
        [&](std::uint32_t bus, std::uint32_t mem) { bus_write_word(rdram, bus, memory_word(rdram, mem)); }, bulk);
}

// a0 bus address, a1 memory address, a2 count.
Copy copy_args(MipsContext* ctx) { return {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)}; }

// One PI transfer of everything that is left, while DMA is permitted; a refused
// transfer withdraws the permission for the rest of the copy.
class DmaStep {
public:
    DmaStep(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t direction)
        : rdram_(rdram), ctx_(ctx), direction_(direction), permitted_(vexo::load_u32(rdram, dma_permitted) != 0) {}

    bool operator()(const Copy& c) {
        if (!permitted_ || c.count < dma_minimum || (c.memory % dma_alignment) != 0) return false;
        const auto result = static_cast<std::int32_t>(
            abi::call(rdram_, ctx_, osPiStartDma,
                      {dma_message_block, dma_priority, direction_, c.bus, c.memory, c.count, dma_queue}));
        if (result == dma_refused) {
            permitted_ = false;
            return false;
        }
        abi::call(rdram_, ctx_, osRecvMesg, {dma_queue, 0, 1});
        return true;
    }

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t direction_;
    bool permitted_;
};

}  // namespace

// a0 bus source, a1 memory destination, a2 count.
GAME_FUNCTION(picmd_copy_from_bus) {
    copy_from_bus(rdram, copy_args(ctx), [&](std::uint32_t at, std::uint8_t v) { vexo::store_u8(rdram, at, v); });
}

GAME_FUNCTION(picmd_copy_from_bus_dma) {
    const Copy c = copy_args(ctx);
    DmaStep dma(rdram, ctx, dma_from_bus);
    copy_from_bus(rdram, c, [&](std::uint32_t at, std::uint8_t v) { vexo::store_u8(rdram, at, v); }, std::ref(dma));
}

// a0 bus source, a1 destination that takes only whole-word accesses, a2 count.
GAME_FUNCTION(picmd_copy_from_bus_wordmem) {
    copy_from_bus(rdram, copy_args(ctx), [&](std::uint32_t at, std::uint8_t v) { store_byte_rmw(rdram, at, v); });
}

// a0 bus destination, a1 memory source, a2 count.
GAME_FUNCTION(picmd_copy_to_bus) { copy_to_bus(rdram, copy_args(ctx)); }

GAME_FUNCTION(picmd_copy_to_bus_dma) {
    const Copy c = copy_args(ctx);
    DmaStep dma(rdram, ctx, dma_to_bus);
    copy_to_bus(rdram, c, std::ref(dma));
}

// a0 bus destination, a1 byte, a2 count.
GAME_FUNCTION(picmd_fill_bus) {
    const std::uint32_t destination = vexo::arg_u32(ctx, 0);
    const auto value = static_cast<std::uint8_t>(vexo::arg_u32(ctx, 1));
    run_copy({destination, 0, vexo::arg_u32(ctx, 2)},
             [&](std::uint32_t bus, std::uint32_t) { bus_write_byte(rdram, bus, value); },
             [&](std::uint32_t bus, std::uint32_t) { bus_write_word(rdram, bus, value * 0x01010101u); });
}

// a0 bus destination, a1 bus source, a2 count: byte by byte.
GAME_FUNCTION(picmd_copy_bus_to_bus) {
    std::uint32_t destination = vexo::arg_u32(ctx, 0);
    std::uint32_t source = vexo::arg_u32(ctx, 1);
    for (std::uint32_t n = vexo::arg_u32(ctx, 2); n > 0; --n)
        bus_write_byte(rdram, destination++, bus_read_byte(rdram, source++));
}

GAME_FUNCTION(picmd_read_byte) { vexo::return_s32(ctx, picmd::bus_read_byte(rdram, vexo::arg_u32(ctx, 0))); }
GAME_FUNCTION(picmd_read_byte_b) { vexo::return_s32(ctx, picmd::bus_read_byte(rdram, vexo::arg_u32(ctx, 0))); }

GAME_FUNCTION(picmd_write_byte) {
    picmd::bus_write_byte(rdram, vexo::arg_u32(ctx, 0), static_cast<std::uint8_t>(vexo::arg_u32(ctx, 1)));
}
GAME_FUNCTION(picmd_write_byte_b) {
    picmd::bus_write_byte(rdram, vexo::arg_u32(ctx, 0), static_cast<std::uint8_t>(vexo::arg_u32(ctx, 1)));
}

GAME_FUNCTION(picmd_store_byte_rmw) {
    picmd::store_byte_rmw(rdram, vexo::arg_u32(ctx, 0), static_cast<std::uint8_t>(vexo::arg_u32(ctx, 1)));
}

}  // namespace game
