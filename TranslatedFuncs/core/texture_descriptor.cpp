// The drawing code's copy of a texture descriptor into its own record layout.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// The fields' meaning belongs to the drawing code; they are named by their place.
namespace source {
constexpr std::uint32_t table_index = 0x00;  // 0xFFFFFFFF = none
constexpr std::uint32_t word_04 = 0x04;
constexpr std::uint32_t word_04_low_bit = 0x40;  // added to twice the halfword at +8
constexpr unsigned word_04_low_shift = 6;
constexpr std::uint32_t half_08 = 0x08;
constexpr std::uint32_t byte_0a = 0x0A;
constexpr std::uint32_t bytes_0c = 0x0C;
constexpr std::uint32_t bytes_10 = 0x10;
constexpr std::uint32_t half_14 = 0x14;
constexpr std::uint32_t half_16 = 0x16;
}  // namespace source

namespace dest {
constexpr std::uint32_t word_00 = 0x00;
constexpr std::uint32_t half_04 = 0x04;
constexpr std::uint32_t byte_06 = 0x06;
constexpr std::uint32_t table_entry = 0x08;  // two words
constexpr std::uint32_t bytes_10 = 0x10;
constexpr std::uint32_t bytes_14 = 0x14;
constexpr std::uint32_t half_18 = 0x18;
constexpr std::uint32_t half_1a = 0x1A;
}  // namespace dest

constexpr std::uint32_t no_table_entry = 0xFFFFFFFF;

void copy_bytes(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) vexo::store_u8(rdram, to + i, vexo::load_u8(rdram, from + i));
}

}  // namespace

// a0 destination record, a1 source descriptor.
GAME_FUNCTION(tex_desc_copy) {
    const std::uint32_t d = vexo::arg_u32(ctx, 0);
    const std::uint32_t s = vexo::arg_u32(ctx, 1);
    const std::uint32_t word_04 = vexo::load_u32(rdram, s + source::word_04);
    vexo::store_u32(rdram, d + dest::word_00, word_04);
    copy_bytes(rdram, d + dest::bytes_10, s + source::bytes_0c, 4);
    copy_bytes(rdram, d + dest::bytes_14, s + source::bytes_10, 4);
    vexo::store_u16(rdram, d + dest::half_18, vexo::load_u16(rdram, s + source::half_14));
    vexo::store_u16(rdram, d + dest::half_1a, vexo::load_u16(rdram, s + source::half_16));
    vexo::store_u8(rdram, d + dest::byte_06, vexo::load_u8(rdram, s + source::byte_0a));
    const auto half_04 = static_cast<std::uint16_t>(2 * vexo::load_u16(rdram, s + source::half_08) +
                                                    ((word_04 & source::word_04_low_bit) >> source::word_04_low_shift));
    vexo::store_u16(rdram, d + dest::half_04, half_04);
    const std::uint32_t index = vexo::load_u32(rdram, s + source::table_index);
    if (index == no_table_entry) {
        vexo::store_u32(rdram, d + dest::table_entry, 0);
    } else {
        abi::call(rdram, ctx, tex_helper_a, {d + dest::table_entry, index});
    }
}

}  // namespace game
