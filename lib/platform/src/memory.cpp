/*
 * Reserves, commits and protects address space. reserve maps memory with no access and no swap
 * reservation, commit makes pages read-write, protect sets other access, discard drops contents
 * and release unmaps. Addresses and sizes pass straight through, so they must meet mprotect's and
 * munmap's page rules.
 */
#include "platform/memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

int to_prot(Protection protection) {
    switch (protection) {
        case Protection::None: return PROT_NONE;
        case Protection::Read: return PROT_READ;
        case Protection::ReadWrite: return PROT_READ | PROT_WRITE;
        case Protection::ReadExecute: return PROT_READ | PROT_EXEC;
        case Protection::ReadWriteExecute: return PROT_READ | PROT_WRITE | PROT_EXEC;
    }
    // Reached only for a value outside the enum's cases, and grants no access.
    return PROT_NONE;
}

}  // namespace

std::size_t page_size() {
    // Queried once; the static is initialized thread-safely on the first call.
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* reserve(std::size_t size) {
    void* addr = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return addr == MAP_FAILED ? nullptr : addr;
}

bool commit(void* addr, std::size_t size) {
    return mprotect(addr, size, PROT_READ | PROT_WRITE) == 0;
}

bool protect(void* addr, std::size_t size, Protection protection) {
    return mprotect(addr, size, to_prot(protection)) == 0;
}

bool discard(void* addr, std::size_t size) {
    // Private anonymous pages read as zero again after MADV_DONTNEED.
    return madvise(addr, size, MADV_DONTNEED) == 0;
}

void release(void* addr, std::size_t size) {
    munmap(addr, size);
}

}  // namespace platform
