/*
 * Reserves the whole RDRAM address range and commits only its first part, releasing the
 * reservation if that commit fails. commit_mapped_memory commits further pages of the range when
 * they are needed.
 */
#include "vexo/rdram.hpp"

#include "platform/memory.hpp"
#include "vexo/memory.hpp"

namespace vexo {

std::uint8_t* reserve_rdram() {
    void* base = platform::reserve(rdram_reserved_size);
    if (base == nullptr) return nullptr;
    if (!platform::commit(base, rdram_committed_size)) {
        platform::release(base, rdram_reserved_size);
        return nullptr;
    }
    return static_cast<std::uint8_t*>(base);
}

void release_rdram(std::uint8_t* rdram) {
    if (rdram != nullptr) platform::release(rdram, rdram_reserved_size);
}

bool commit_mapped_memory(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t size) {
    // Rejects an empty size and any range reaching past 0x80000000. It uses a subtraction so the
    // check itself cannot overflow.
    if (size == 0 || addr >= 0x80000000u || size > 0x80000000u - addr) return false;
    const std::uint64_t page = 0x1000;
    const std::uint64_t start = addr & ~(page - 1);
    // Rounds out to whole pages: addr 0x1800 with size 0x1000 gives start 0x1000 and end 0x3000,
    // so 0x2000 bytes are committed.
    const std::uint64_t end = (static_cast<std::uint64_t>(addr) + size + page - 1) & ~(page - 1);
    return platform::commit(host_ptr(rdram, static_cast<std::uint32_t>(start)), end - start);
}

}  // namespace vexo
