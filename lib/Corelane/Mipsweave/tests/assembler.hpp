#pragma once
// A small MIPS assembler for test functions: one instruction per line (or separated by
// ';'), "name:" labels, '#' comments, registers by ABI name or number, immediates in
// decimal or hexadecimal, branch and jump targets as labels or addresses. Its encodings
// are written from the architecture manual, apart from the decoder's table, so the two
// check each other.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mipsweave_test {

// Host-order words of `source` placed from `vram`; throws std::invalid_argument on a line
// it cannot assemble.
std::vector<std::uint32_t> assemble(std::uint32_t vram, std::string_view source);
std::uint32_t assemble_one(std::string_view line, std::uint32_t vram = 0);

// Every mnemonic the assembler knows.
std::vector<std::string> assembler_mnemonics();

// The words as the code image stores them (the console's byte order).
std::vector<std::uint32_t> console_order(std::span<const std::uint32_t> words);

}  // namespace mipsweave_test
