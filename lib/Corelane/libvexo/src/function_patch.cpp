#include "vexo/function_patch.hpp"

#include <cstring>

#include "platform/memory.hpp"

namespace vexo {

namespace {

// Copies a redirect's worth of bytes over code at `address`: the pages are made writable
// (and stay executable) for the copy and then get their read-execute protection back.
// When that protection cannot be put back, the code's previous bytes are written again
// and the copy counts as failed.
bool write_code(void* address, const std::uint8_t* bytes) {
    constexpr std::size_t size = redirect_size;
    const std::size_t page = platform::page_size();
    const auto begin = reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(address) + size + page - 1) & ~(page - 1);
    void* pages = reinterpret_cast<void*>(begin);
    if (!platform::protect(pages, end - begin, platform::Protection::ReadWriteExecute)) return false;
    std::uint8_t previous[size];
    std::memcpy(previous, address, size);
    std::memcpy(address, bytes, size);
    const bool protected_again = platform::protect(pages, end - begin, platform::Protection::ReadExecute);
    if (!protected_again) std::memcpy(address, previous, size);
    __builtin___clear_cache(static_cast<char*>(address), static_cast<char*>(address) + size);
    return protected_again;
}

}  // namespace

SavedEntry redirect_function(void* function, const void* target) {
    SavedEntry saved;
    std::memcpy(saved.bytes.data(), function, redirect_size);

    std::uint8_t code[redirect_size] = {0x48, 0xB8};  // movabs rax, imm64
    const auto address = reinterpret_cast<std::uint64_t>(target);
    std::memcpy(code + 2, &address, 8);
    code[10] = 0xFF;  // jmp rax
    code[11] = 0xE0;

    if (!write_code(function, code)) return {};
    saved.function = function;
    return saved;
}

bool restore_function(const SavedEntry& saved) {
    if (saved.function == nullptr) return false;
    return write_code(saved.function, saved.bytes.data());
}

}  // namespace vexo
