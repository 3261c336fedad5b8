/*
 * Prints a failed Direct3D 12 call and its HRESULT as an unsigned 32-bit hexadecimal value.
 */
#include "d3d12_check.hpp"

#include <cstdint>
#include <cstdio>

namespace tessel {

void reportD3D12Failure(const char* call, HRESULT result) {
    std::fprintf(stderr, "%s failed with error code 0x%lX.\n", call,
                 static_cast<unsigned long>(static_cast<std::uint32_t>(result)));
}

}  // namespace tessel
