#pragma once
// The game as the loaders of cartridge data find it: the RDRAM image with the game's
// sections mapped, a worker game thread beside an idle thread, and the heap and memory
// manager started on it. Every input starts from the same memory: the game's records
// and heap are put back as the start-up left them before each run.

#include <cstdint>
#include <functional>
#include <span>

#include "vexo/mips_context.hpp"

namespace loader_fuzz {

// The game heap as the memory manager's tests lay it out.
inline constexpr std::uint32_t heap_region = 0x801280A0;
inline constexpr std::uint32_t heap_start = 0x80190000;
inline constexpr std::uint32_t heap_end = 0x80400000;

class Sandbox {
public:
    // Made on first use, once per process; a failed set-up ends the process.
    static Sandbox& instance();

    // Runs `job` on the worker game thread and waits for it, after putting the game's
    // records and heap back as the start-up left them.
    void run(const std::function<void(MipsContext*)>& job);

    // A block of `bytes` from the game heap and a request record holding it, as a load
    // from the cartridge leaves them before its job runs; 0 when the heap has no room.
    std::uint32_t loaded_request(MipsContext* ctx, std::span<const std::uint8_t> bytes);

    std::uint8_t* rdram() const { return rdram_; }

private:
    Sandbox();
    void save_start_state();

    std::uint8_t* rdram_ = nullptr;
};

// Ends the process (a fuzzer crash) when a harness expectation fails.
void require(bool condition, const char* what);

}  // namespace loader_fuzz
