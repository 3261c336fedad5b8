// Feeds arbitrary bytes to the display-list walk over a sandbox of RDRAM: the first byte
// chooses the microcode family (or a raw RDP range), the next 64 bytes are the sixteen segment
// bases, the rest is the list. Every task must end within its budget and leave no return
// address behind; AddressSanitizer and UndefinedBehaviorSanitizer watch every access.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hostile_lists.hpp"

namespace {

constexpr std::uint64_t commandBudget = 1 << 16;
constexpr std::size_t headerBytes = 1 + 16 * 4;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lumora_interpreter_testing::HostileListRunner runner(commandBudget);
    if (size < headerBytes) return 0;
    std::array<std::uint32_t, 16> segments{};
    std::memcpy(segments.data(), data + 1, sizeof(segments));
    runner.load(data + headerBytes, size - headerBytes);
    require(runner.run(data[0], 0, segments) <= 1);
    require(runner.state().returnDepth() == 0);
    return 0;
}
