#include "mipsweave/native_stub.hpp"

#include <array>
#include <cstring>

#include "live/executable_memory.hpp"

namespace Mipsweave {
namespace {

constexpr std::size_t movabs_size = 10;

// mov <register of opcode>, value
void put_movabs(std::uint8_t* code, std::uint8_t opcode, std::uint64_t value) {
    code[0] = 0x48;
    code[1] = opcode;
    std::memcpy(code + 2, &value, 8);
}

}  // namespace

// The stub keeps rdi and rsi, puts the argument in rdx and jumps to the handler, which
// then returns to the stub's caller.
NativeStub::NativeStub(StubHandler handler, std::uint64_t argument) {
    std::array<std::uint8_t, 2 * movabs_size + 2> bytes{};
    put_movabs(bytes.data(), 0xBA, argument);  // mov rdx, argument
    put_movabs(bytes.data() + movabs_size, 0xB8, reinterpret_cast<std::uint64_t>(handler));  // mov rax, handler
    bytes[2 * movabs_size] = 0xFF;  // jmp rax
    bytes[2 * movabs_size + 1] = 0xE0;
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
