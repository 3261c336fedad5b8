#pragma once
// The end of the program when the game heap has no room for a block the game cannot work
// without: a message naming the routine, the block and its size, rather than following a
// null handle. Every game folder that allocates from the heap stops the same way.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace game {

[[noreturn]] inline void heap_exhausted(const char* routine, const char* pool, std::uint32_t count, const char* unit,
                                        std::uint32_t bytes) {
    std::fprintf(stderr, "%s: the game heap is exhausted; no room for the %s (%u %s, %u bytes)\n", routine, pool, count,
                 unit, bytes);
    std::exit(1);
}

}  // namespace game
