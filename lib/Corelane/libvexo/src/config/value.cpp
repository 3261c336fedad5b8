/*
 * Converts a double to int32, mapping values that cannot be represented to one fixed result.
 */
#include "vexo/config/value.hpp"

#include <cmath>

namespace vexo::config {

std::int32_t truncate_to_int32(double value) {
    // NaN and anything that does not truncate into the int32 range give INT32_MIN. Other values
    // truncate toward zero, so -2.9 gives -2 and -2147483648.9 gives INT32_MIN.
    if (std::isnan(value) || value <= -2147483649.0 || value >= 2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace vexo::config
