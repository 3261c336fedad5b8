/*
 * Hands out executable memory. The request is rounded up to whole pages, then reserved and
 * committed through the platform layer. The caller's callback fills it, and the pages are switched
 * to read and execute; if any step fails, the pages are released again.
 */
#include "executable_memory.hpp"

#include "platform/memory.hpp"

namespace Mipsweave {

ExecutableBlock make_executable(std::size_t size, const std::function<bool(std::uint8_t*)>& write) {
    const std::size_t page = platform::page_size();
    // Rounds up to a whole number of pages: with 4096-byte pages a size of 5000 reserves 8192, and
    // a size of 0 reserves nothing, so the block comes back empty.
    const std::size_t reserved = (size + page - 1) / page * page;
    if (reserved == 0) return {};
    void* base = platform::reserve(reserved);
    if (base == nullptr) return {};
    if (!platform::commit(base, reserved) || !write(static_cast<std::uint8_t*>(base)) ||
        !platform::protect(base, reserved, platform::Protection::ReadExecute)) {
        platform::release(base, reserved);
        return {};
    }
    return {base, reserved};
}

void free_executable(ExecutableBlock block) {
    if (block.base != nullptr) platform::release(block.base, block.reserved);
}

}  // namespace Mipsweave
