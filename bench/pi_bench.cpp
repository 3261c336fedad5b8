// Moving 1 MiB of cartridge image into RDRAM through the PI (a cartridge read DMA, as
// osPiStartDma starts it), beside the copy underneath it and plain memcpy of the same
// size (the limit).

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "ostrel/messages.hpp"
#include "vexo/memory.hpp"
#include "vexo/pi.hpp"
#include "vexo/rdram.hpp"
#include "vexo/rom.hpp"

namespace {

constexpr std::size_t copy_size = 1 << 20;
constexpr std::uint32_t rdram_address = 0x80100000;
constexpr std::uint32_t cartridge_address = 0x10001000;
constexpr std::uint32_t queue = 0x80200000;
constexpr std::uint32_t queue_ring = 0x80200100;

std::vector<std::uint8_t> image() {
    std::vector<std::uint8_t> bytes(2 * copy_size);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return bytes;
}

// RDRAM with a message queue for the completion messages, and the image in use.
std::uint8_t* prepared_rdram() {
    static std::uint8_t* const rdram = [] {
        std::uint8_t* memory = vexo::reserve_rdram();
        if (memory != nullptr) {
            vexo::store_u32(memory, queue + ostrel::os_mesg_queue::msgCount, 1);
            vexo::store_u32(memory, queue + ostrel::os_mesg_queue::msg, queue_ring);
        }
        vexo::set_rom_contents(image());
        return memory;
    }();
    return rdram;
}

void BM_PiDmaCartridgeToRdram(benchmark::State& state) {
    std::uint8_t* rdram = prepared_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    for (auto _ : state) {
        vexo::do_dma(rdram, queue, static_cast<std::int32_t>(rdram_address), cartridge_address, copy_size, 0);
        benchmark::ClobberMemory();
        // Takes the completion message, so the queue of posted messages does not grow.
        ostrel::deliver_external_messages(rdram);
        vexo::store_u32(rdram, queue + ostrel::os_mesg_queue::validCount, 0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * copy_size);
}

void BM_CopyRomToRdram(benchmark::State& state) {
    std::uint8_t* rdram = prepared_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    for (auto _ : state) {
        vexo::copy_rom_to_rdram(rdram, static_cast<std::int32_t>(rdram_address), cartridge_address, copy_size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * copy_size);
}

void BM_MemcpyOneMiB(benchmark::State& state) {
    const std::vector<std::uint8_t> source = image();
    std::vector<std::uint8_t> destination(copy_size);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data() + 0x1000, copy_size);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * copy_size);
}

}  // namespace

BENCHMARK(BM_MemcpyOneMiB);
BENCHMARK(BM_PiDmaCartridgeToRdram);
BENCHMARK(BM_CopyRomToRdram);
