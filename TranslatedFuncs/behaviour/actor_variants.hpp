#pragma once
// The variants of an actor: its variant index (actor byte +0x187) picks one 5-bit field of
// the sub-record's variant halves (bits 0..4, 5..9 or 10..14).

#include <cstdint>

namespace game::actor_variant {

// Sub-record (object word +0x18) fields.
inline constexpr std::uint32_t sub_flags = 0x04;
inline constexpr std::uint32_t sub_flag_no_variants = 0x400;
inline constexpr std::uint32_t sub_link_flags = 0x18;
inline constexpr std::uint32_t sub_variant_bytes = 0x74;   // u8 x3
inline constexpr std::uint32_t sub_field_a6 = 0xA6;        // u16, three 5-bit fields

// A state whose actors answer no variant test.
inline constexpr std::int8_t excluded_state = 32;

// The field of variant index `index`; 0 for an index outside 0..2.
inline std::uint16_t mask(std::int32_t index) {
    switch (index) {
        case 0: return 0x001F;
        case 1: return 0x03E0;
        case 2: return 0x7C00;
        default: return 0;
    }
}

}  // namespace game::actor_variant
