// Where a sweep's segment enters an axis-aligned box or a horizontal rectangle, the cheap first
// test of the object and level sweeps, and the reset of a query's hit part.

#include <array>

#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace q = sweep::query;

constexpr std::uint32_t initial_best_fraction = 0x800F8C14;  // f32

// The entry of the segment into the slab box whose `axes` (indices into the query's vectors)
// have the given bounds. The start inside (bounds inclusive) enters at 0; otherwise the axes
// are tried in order, each at the face that the motion on it heads for, and the first whose
// crossing lies within the other bounds and before the best fraction is taken. Returns 1 with
// the fraction at `out`, or 0.
template <std::size_t N>
std::uint32_t slab_entry(std::uint8_t* rdram, std::uint32_t query, const std::array<std::uint32_t, N>& axes,
                         const std::array<float, N>& lo, const std::array<float, N>& hi, std::uint32_t out) {
    std::array<float, N> start{}, end{}, delta{};
    for (std::size_t i = 0; i < N; ++i) {
        start[i] = vexo::load_f32(rdram, query + q::start + 4 * axes[i]);
        end[i] = vexo::load_f32(rdram, query + q::end + 4 * axes[i]);
        delta[i] = vexo::load_f32(rdram, query + q::delta + 4 * axes[i]);
    }
    bool inside = true;
    for (std::size_t i = 0; i < N; ++i) inside = inside && lo[i] <= start[i] && start[i] <= hi[i];
    if (inside) {
        vexo::store_f32(rdram, out, 0.0f);
        return 1;
    }
    const float best = vexo::load_f32(rdram, query + q::best_fraction);
    for (std::size_t i = 0; i < N; ++i) {
        if (start[i] == end[i]) continue;
        const float t = end[i] > start[i] ? (lo[i] - start[i]) / (end[i] - start[i])
                                          : (start[i] - hi[i]) / (start[i] - end[i]);
        if (!(t < best)) continue;
        bool within = true;
        for (std::size_t j = 0; j < N; ++j) {
            if (j == i) continue;
            const float c = start[j] + t * delta[j];
            within = within && lo[j] <= c && c <= hi[j];
        }
        if (within) {
            vexo::store_f32(rdram, out, t);
            return 1;
        }
    }
    return 0;
}

}  // namespace

// a0 query, a1 box (min x, y, z, max x, y, z), a2 fraction out: v0 = 1 on an entry.
GAME_FUNCTION(sweep_box_entry) {
    const std::uint32_t box = vexo::arg_u32(ctx, 1);
    const std::array<float, 3> lo{vexo::load_f32(rdram, box), vexo::load_f32(rdram, box + 4),
                                  vexo::load_f32(rdram, box + 8)};
    const std::array<float, 3> hi{vexo::load_f32(rdram, box + 12), vexo::load_f32(rdram, box + 16),
                                  vexo::load_f32(rdram, box + 20)};
    vexo::return_s32(ctx, static_cast<std::int32_t>(slab_entry<3>(rdram, vexo::arg_u32(ctx, 0), {0, 1, 2}, lo, hi,
                                                                   vexo::arg_u32(ctx, 2))));
}

// a0 query, a1 rectangle (min x, min z, max x, max z), a2 fraction out: the same on x and z.
GAME_FUNCTION(sweep_rect_xz_entry) {
    const std::uint32_t rect = vexo::arg_u32(ctx, 1);
    const std::array<float, 2> lo{vexo::load_f32(rdram, rect), vexo::load_f32(rdram, rect + 4)};
    const std::array<float, 2> hi{vexo::load_f32(rdram, rect + 8), vexo::load_f32(rdram, rect + 12)};
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              slab_entry<2>(rdram, vexo::arg_u32(ctx, 0), {0, 2}, lo, hi, vexo::arg_u32(ctx, 2))));
}

// a0 hit part: no hit, no object, no element, the initial best fraction.
GAME_FUNCTION(sweep_hit_reset) {
    const std::uint32_t part = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, part + sweep::hit::kind, 0);
    vexo::store_u32(rdram, part + sweep::hit::object, 0);
    vexo::store_u32(rdram, part + sweep::hit::element, 0xFFFFFFFFu);
    vexo::store_u32(rdram, part + sweep::hit::fraction, vexo::load_u32(rdram, initial_best_fraction));
}

}  // namespace game
