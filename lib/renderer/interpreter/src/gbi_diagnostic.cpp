/*
 * Prints to stderr what can be learned about an unrecognized microcode from the first 2048 bytes
 * of its data segment: the name string starting at "RSP" and, for names containing F3DEX or S2DEX
 * together with "2.", sizes read at fixed offsets in that data.
 */
#include <array>
#include <cstdio>
#include <string_view>

#include "lumora/interpreter/gbi_manager.hpp"
#include "lumora/interpreter/rdram_view.hpp"

namespace Lumora {

namespace {

constexpr std::size_t scannedBytes = 2048;

bool containsText(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

void GBIManager::reportUnknownUcode(const RDRAMView& rdram, std::uint32_t dataAddress) {
    std::array<char, scannedBytes> bytes{};
    // The buffer starts zero-filled, and exactly scannedBytes bytes are requested from RDRAM.
    rdram.copyConsoleBytes(dataAddress, bytes.data(), bytes.size());
    const std::string_view data(bytes.data(), bytes.size());
    const std::size_t start = data.find("RSP");
    if (start == std::string_view::npos) return;

    std::size_t end = start;
    while (end < data.size() && static_cast<unsigned char>(data[end]) > 10) ++end;
    const std::string_view name = data.substr(start, end - start);
    std::fprintf(stderr, "Detected name in data: %.*s\n", static_cast<int>(name.size()), name.data());
    // A name of four characters or fewer, such as "RSP" alone, is printed but not examined
    // further.
    if (name.size() <= 4) return;

    if (containsText(name, "F3DEX") && containsText(name, "2.")) {
        // The text size is the 32-bit word plus the 16-bit value that follows it, plus 1.
        std::fprintf(stderr, "Detected text size is 0x%X\n",
                     rdram.readU32(dataAddress + 0x410) + rdram.readU16(dataAddress + 0x414) + 1);
        std::fprintf(stderr, "Estimated data size is 0x%X\n", rdram.readU16(dataAddress + 0x380));
    }
    if (containsText(name, "2.") && containsText(name, "S2DEX")) {
        std::fprintf(stderr, "Detected text size is 0x%X\n",
                     rdram.readU32(dataAddress + 0x31C) + rdram.readU16(dataAddress + 0x320) + 1);
    }
}

}  // namespace Lumora
