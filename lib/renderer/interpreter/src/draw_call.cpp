#include "lumora/interpreter/draw_call.hpp"

namespace Lumora {
namespace {

// One texel per pixel forwards or backwards, in s5.10.
bool isUnitStep(std::int16_t step) {
    const auto bits = static_cast<std::uint16_t>(step);
    return bits == 0x400 || bits == 0xFC00;
}

}  // namespace

bool DrawCall::isUnitTexRectScale() const { return isUnitStep(rectDsdx) && isUnitStep(rectDtdy); }

}  // namespace Lumora
