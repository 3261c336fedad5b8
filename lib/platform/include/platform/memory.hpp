#pragma once
// Address-space reservation and page protection.

#include <cstddef>

namespace platform {

enum class Protection { None, Read, ReadWrite, ReadExecute, ReadWriteExecute };

std::size_t page_size();

// Reserves `size` bytes of address space with no access and no backing store.
// Returns null on failure.
void* reserve(std::size_t size);

// Makes [addr, addr + size) readable and writable. Pages that were never written read
// as zero. Pages already committed keep their contents. Both bounds must be
// page-aligned.
bool commit(void* addr, std::size_t size);

bool protect(void* addr, std::size_t size, Protection protection);

// Drops the contents of [addr, addr + size): committed pages read as zero again and no
// longer hold memory. The protection is unchanged.
bool discard(void* addr, std::size_t size);

// Gives back a whole reservation made by reserve().
void release(void* addr, std::size_t size);

}  // namespace platform
