#pragma once
// Executable pages from the platform layer: written once, then read and execute only.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Mipsweave {

struct ExecutableBlock {
    void* base = nullptr;
    std::size_t reserved = 0;
};

// Reserves and commits enough pages for `size` bytes, lets `write` fill them (it gets the
// final address), then makes them read and execute. An empty block on any failure.
ExecutableBlock make_executable(std::size_t size, const std::function<bool(std::uint8_t*)>& write);

void free_executable(ExecutableBlock block);

}  // namespace Mipsweave
