/*
 * Implements the emulated FPU's float-to-integer conversions on the host's SSE conversion
 * instructions. It also translates between host floating-point rounding modes and the two-bit FCSR
 * rounding code.
 */
#include "mipsweave/runtime_helpers.hpp"

#include <cfenv>
#include <cmath>
#include <immintrin.h>

// The processor's own conversions: cvtss2si/cvtsd2si follow the current rounding mode,
// the truncating forms convert values already rounded; both give the integer indefinite
// value for NaN and out-of-range inputs.

namespace Mipsweave {
namespace {

// The truncating forms ignore the rounding mode; the helpers below pass them values already made
// integral, so they only narrow the type.
std::int32_t truncate_w(float value) { return _mm_cvttss_si32(_mm_set_ss(value)); }
std::int32_t truncate_w(double value) { return _mm_cvttsd_si32(_mm_set_sd(value)); }
std::int64_t truncate_l(float value) { return _mm_cvttss_si64(_mm_set_ss(value)); }
std::int64_t truncate_l(double value) { return _mm_cvttsd_si64(_mm_set_sd(value)); }

}  // namespace

// These follow the current host rounding mode, which set_fcsr_rounding_mode controls.
std::int32_t cvt_w_s(float value) { return _mm_cvtss_si32(_mm_set_ss(value)); }
std::int32_t cvt_w_d(double value) { return _mm_cvtsd_si32(_mm_set_sd(value)); }
std::int64_t cvt_l_s(float value) { return _mm_cvtss_si64(_mm_set_ss(value)); }
std::int64_t cvt_l_d(double value) { return _mm_cvtsd_si64(_mm_set_sd(value)); }
// std::round rounds halves away from zero whatever the mode, so 2.5 gives 3 and -2.5 gives -3.
std::int32_t round_w_s(float value) { return truncate_w(std::round(value)); }
std::int32_t round_w_d(double value) { return truncate_w(std::round(value)); }
std::int64_t round_l_s(float value) { return truncate_l(std::round(value)); }
std::int64_t round_l_d(double value) { return truncate_l(std::round(value)); }
// ceil(-1.5) gives -1, while floor(-1.5) below gives -2.
std::int32_t ceil_w_s(float value) { return truncate_w(std::ceil(value)); }
std::int32_t ceil_w_d(double value) { return truncate_w(std::ceil(value)); }
std::int64_t ceil_l_s(float value) { return truncate_l(std::ceil(value)); }
std::int64_t ceil_l_d(double value) { return truncate_l(std::ceil(value)); }
std::int32_t floor_w_s(float value) { return truncate_w(std::floor(value)); }
std::int32_t floor_w_d(double value) { return truncate_w(std::floor(value)); }
std::int64_t floor_l_s(float value) { return truncate_l(std::floor(value)); }
std::int64_t floor_l_d(double value) { return truncate_l(std::floor(value)); }

// Any other result, including a failure value from fegetround, falls to 0, the same code as
// FE_TONEAREST.
std::uint32_t get_fcsr_rounding_mode() {
    switch (std::fegetround()) {
        case FE_TOWARDZERO: return 1;
        case FE_UPWARD: return 2;
        case FE_DOWNWARD: return 3;
        default: return 0;
    }
}

void set_fcsr_rounding_mode(std::uint32_t value) {
    // The index is the FCSR code, the inverse of get_fcsr_rounding_mode. Only the low two bits are
    // used, so 6 selects entry 2, FE_UPWARD, and the fesetround result is not checked.
    static constexpr int host_modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    std::fesetround(host_modes[value & 3]);
}

}  // namespace Mipsweave
