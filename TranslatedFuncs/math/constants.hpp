#pragma once
// Game addresses of the numeric constants that the math routines read from the game data.

#include <cstdint>

namespace game::math {

namespace cos_data {
inline constexpr std::uint32_t p1 = 0x800FE608;  // f64 polynomial coefficients P1-P4
inline constexpr std::uint32_t p2 = 0x800FE610;
inline constexpr std::uint32_t p3 = 0x800FE618;
inline constexpr std::uint32_t p4 = 0x800FE620;
inline constexpr std::uint32_t inv_pi = 0x800FE628;        // f64
inline constexpr std::uint32_t pi_high = 0x800FE630;       // f64
inline constexpr std::uint32_t pi_low = 0x800FE638;        // f64
inline constexpr std::uint32_t out_of_range = 0x800FE640;  // f32
inline constexpr std::uint32_t half = 0x800FE648;          // f64
inline constexpr std::uint32_t round_threshold = 0x800FE650;  // f64
inline constexpr std::uint32_t quadrant_offset = 0x800FE658;  // f64
}  // namespace cos_data

namespace sin_data {
inline constexpr std::uint32_t s1 = 0x800FE668;  // f64 polynomial coefficients S1-S4
inline constexpr std::uint32_t s2 = 0x800FE670;
inline constexpr std::uint32_t s3 = 0x800FE678;
inline constexpr std::uint32_t s4 = 0x800FE680;
inline constexpr std::uint32_t inv_pi = 0x800FE688;        // f64
inline constexpr std::uint32_t pi_high = 0x800FE690;       // f64
inline constexpr std::uint32_t pi_low = 0x800FE698;        // f64
inline constexpr std::uint32_t out_of_range = 0x800FE6A0;  // f32
inline constexpr std::uint32_t round_up = 0x800FE6A4;      // f32
inline constexpr std::uint32_t round_down = 0x800FE6A8;    // f32
}  // namespace sin_data

namespace ease_data {
inline constexpr std::uint32_t max_input = 0x800F9CC8;  // f32 each
inline constexpr std::uint32_t angle_scale = 0x800F9CCC;
inline constexpr std::uint32_t offset = 0x800F9CD0;
inline constexpr std::uint32_t gain = 0x800F9CD4;
}  // namespace ease_data

// f32 constants of the matrix routines.
namespace matrix_data {
inline constexpr std::uint32_t ident_one = 0x800FEA60;
inline constexpr std::uint32_t ident_scale = 0x800FEA64;
inline constexpr std::uint32_t identf_one = 0x800FEA68;
inline constexpr std::uint32_t f2l_scale = 0x800FEA6C;
inline constexpr std::uint32_t l2f_scale = 0x800FEA70;
// The look-at constants: look numerator, then unit numerator.
inline constexpr std::uint32_t look_at = 0x800FEA80;
inline constexpr std::uint32_t look_at_f = 0x800FEA88;
// The perspective constants, six each (see perspective.cpp).
inline constexpr std::uint32_t perspective = 0x800FEA90;
inline constexpr std::uint32_t perspective_f = 0x800FEAA8;
}  // namespace matrix_data

// f64 constants of the 64-bit integer to float conversion.
namespace int64_data {
inline constexpr std::uint32_t high_wrap = 0x800FE830;
inline constexpr std::uint32_t half_word = 0x800FE838;
inline constexpr std::uint32_t low_wrap = 0x800FE840;
}  // namespace int64_data

}  // namespace game::math
