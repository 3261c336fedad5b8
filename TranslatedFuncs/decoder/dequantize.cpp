// Dequantisation: each coefficient divided by its band's scale divisor and scaled by the
// decoder's gain; the coefficients past the last band are zero.

#include "../audio/acodec_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// The coefficients follow the scale indices in the decoder record.
constexpr std::uint32_t coef_after_scale = acodec::state::coef - acodec::state::scale;

}  // namespace

// a0 destination (256 f32), a1 the decoder record's scale indices; v0 = 1.
GAME_FUNCTION(acodec_dequantize) {
    using namespace acodec;
    const std::uint32_t destination = vexo::arg_u32(ctx, 0);
    const std::uint32_t scale = vexo::arg_u32(ctx, 1);
    const std::uint32_t coef = scale + coef_after_scale;
    const float gain = vexo::load_f32(rdram, data::dequantize_gain);

    std::int32_t k = 0;
    for (std::uint32_t b = 0; b < bands; ++b) {
        const std::int32_t end = vexo::load_u16(rdram, data::band_ends + 2 * b);
        const std::int32_t index = vexo::load_s16(rdram, scale + 2 * b);
        const float divisor = vexo::load_f32(rdram, data::scale_divisors + 4 * static_cast<std::uint32_t>(index));
        for (; k < end; ++k) {
            const auto value = static_cast<float>(vexo::load_s16(rdram, coef + 2 * static_cast<std::uint32_t>(k)));
            vexo::store_f32(rdram, destination + 4 * static_cast<std::uint32_t>(k), value / divisor * gain);
        }
    }
    for (std::int32_t z = vexo::load_u16(rdram, data::band_ends + 2 * (bands - 1)); z < 256; ++z) {
        vexo::store_f32(rdram, destination + 4 * static_cast<std::uint32_t>(z), 0.0f);
    }
    vexo::return_s32(ctx, 1);
}

}  // namespace game
