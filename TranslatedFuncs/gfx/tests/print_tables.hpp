#pragma once
// The cartridge tables the game's print routine reads: flag characters and bits, size
// letters, padding runs and digits. The fixture passes its own writers.

#include <cstdint>
#include <string>

namespace gfx_test_support {

template <typename PutText, typename PutWord>
void put_print_tables(PutText put_text, PutWord put_word) {
    put_text(0x800FEB10u, std::string(" +-#0"));
    const std::uint32_t flag_bits[] = {1, 2, 4, 8, 16, 0};
    for (std::uint32_t i = 0; i < 6; ++i) put_word(0x800FEB18u + 4 * i, flag_bits[i]);
    put_text(0x800FEB30u, std::string("hlL"));
    put_text(0x8010CBD0u, std::string(32, ' '));
    put_text(0x8010CBF4u, std::string(32, '0'));
    put_text(0x801029A0u, std::string("0123456789abcdef"));
    put_text(0x801029B4u, std::string("0123456789ABCDEF"));
}

}  // namespace gfx_test_support
