#pragma once
// Redirecting a native function: its first 12 bytes become `movabs rax, target; jmp rax`,
// so direct calls and calls through the function lookup both reach the target.

#include <array>
#include <cstdint>

namespace vexo {

inline constexpr std::size_t redirect_size = 12;

struct SavedEntry {
    void* function = nullptr;
    std::array<std::uint8_t, redirect_size> bytes{};
};

// Writes the redirect over `function`'s entry and returns the bytes it replaced.
// Returns an empty record (function null), with the code unchanged, when the code page
// cannot be made writable or cannot get its read-execute protection back.
SavedEntry redirect_function(void* function, const void* target);

// Puts the saved bytes back, byte for byte; false (the redirect left in place) when the
// page's protection cannot be changed and put back.
bool restore_function(const SavedEntry& saved);

}  // namespace vexo
