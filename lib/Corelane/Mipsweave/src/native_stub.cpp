#include "mipsweave/native_stub.hpp"

#include <cstring>
#include <vector>

#include "live/executable_memory.hpp"

namespace Mipsweave {
namespace {

void append_movabs(std::vector<std::uint8_t>& code, std::uint8_t rex, std::uint8_t opcode, std::uint64_t value) {
    code.push_back(rex);
    code.push_back(opcode);
    for (int i = 0; i < 8; ++i) code.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// The stub keeps rdi and rsi, puts the argument in rdx and jumps to the handler, which
// then returns to the stub's caller.
NativeStub::NativeStub(StubHandler handler, std::uint64_t argument) {
    std::vector<std::uint8_t> bytes;
    append_movabs(bytes, 0x48, 0xBA, argument);                                  // mov rdx, argument
    append_movabs(bytes, 0x48, 0xB8, reinterpret_cast<std::uint64_t>(handler));  // mov rax, handler
    bytes.insert(bytes.end(), {0xFF, 0xE0});                                     // jmp rax
    const ExecutableBlock block = make_executable(bytes.size(), [&](std::uint8_t* base) {
        std::memcpy(base, bytes.data(), bytes.size());
        return true;
    });
    if (block.base == nullptr) return;
    code = block.base;
    code_size_ = block.reserved;
    entry = reinterpret_cast<MipsFunction>(block.base);
}

NativeStub::~NativeStub() {
    free_executable({code, code_size_});
    code = nullptr;
    entry = nullptr;
}

}  // namespace Mipsweave
