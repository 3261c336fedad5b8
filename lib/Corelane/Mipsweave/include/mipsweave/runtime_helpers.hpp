#pragma once
// Native helpers that generated code calls: the float-to-integer conversions that round,
// and the rounding mode of the FP control/status register mapped onto the host's.
// Out-of-range and NaN inputs give the processor's integer indefinite value
// (0x80000000, 0x8000000000000000).

#include <cstdint>

namespace Mipsweave {

std::int32_t cvt_w_s(float value);
std::int32_t cvt_w_d(double value);
std::int64_t cvt_l_s(float value);
std::int64_t cvt_l_d(double value);
std::int32_t round_w_s(float value);
std::int32_t round_w_d(double value);
std::int64_t round_l_s(float value);
std::int64_t round_l_d(double value);
std::int32_t ceil_w_s(float value);
std::int32_t ceil_w_d(double value);
std::int64_t ceil_l_s(float value);
std::int64_t ceil_l_d(double value);
std::int32_t floor_w_s(float value);
std::int32_t floor_w_d(double value);
std::int64_t floor_l_s(float value);
std::int64_t floor_l_d(double value);

// The MIPS rounding-mode field (0 nearest, 1 toward zero, 2 up, 3 down) of the host's
// current mode; 0 for a mode with no MIPS counterpart.
std::uint32_t get_fcsr_rounding_mode();
// Sets the host's rounding mode from the low two bits of an FP control/status value.
void set_fcsr_rounding_mode(std::uint32_t value);

}  // namespace Mipsweave
