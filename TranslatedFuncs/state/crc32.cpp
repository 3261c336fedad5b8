// The checksum that seals the progress record: the reflected CRC-32 of polynomial 0xEDB88320
// in its continuable form, so a record can be summed in pieces by passing each piece the value
// returned for the one before.

#include <array>
#include <cstdint>

#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t reflected_polynomial = 0xEDB88320;

constexpr std::array<std::uint32_t, 256> make_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ reflected_polynomial : c >> 1;
        table[n] = c;
    }
    return table;
}

// The game rebuilds this table on its stack at every call; the values are the same.
constexpr std::array<std::uint32_t, 256> crc_table = make_table();

}  // namespace

// a0 buffer, a1 length in bytes (unsigned), a2 running value (0 for a fresh sum): v0 the sum
// continued over the buffer. A length of 0 gives the running value back.
GAME_FUNCTION(crc32) {
    const std::uint32_t buffer = vexo::arg_u32(ctx, 0);
    const std::uint32_t length = vexo::arg_u32(ctx, 1);
    std::uint32_t crc = ~vexo::arg_u32(ctx, 2);
    for (std::uint32_t i = 0; i < length; ++i)
        crc = crc_table[(crc ^ vexo::load_u8(rdram, buffer + i)) & 0xFF] ^ (crc >> 8);
    vexo::return_s32(ctx, static_cast<std::int32_t>(~crc));
}

}  // namespace game
