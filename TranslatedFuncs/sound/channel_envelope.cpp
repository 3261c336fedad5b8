// The envelope step of the per-frame channel update.

#include "channel_envelope.hpp"

#include "channel_ops.hpp"
#include "vexo/memory.hpp"

namespace game::snd {

// The step is subtracted from the level, so a negative step raises it, and a step of zero counts
// as falling. For example, level 1.0, step 0.375 and target 0.5 give 0.625, then 0.25, which is
// clamped to 0.5 with clamped_down set; after that the level no longer moves.
EnvelopeMove envelope_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t level, std::uint32_t step,
                           std::uint32_t entry) {
    const std::uint32_t delay_at = entry + snd_envelope::delay;
    const std::int16_t delay = vexo::load_s16(rdram, delay_at);
    // The delay drops by one per call before any movement, and the call that reads 0 moves the
    // level.
    if (delay >= 1) {
        vexo::store_u16(rdram, delay_at, static_cast<std::uint16_t>(delay - 1));
        return {};
    }
    const float stp = vexo::load_f32(rdram, step);
    const float target = half(rdram, ctx, entry + snd_envelope::target);
    float lvl = vexo::load_f32(rdram, level);
    const bool rising = stp < 0.0f;
    if (!((!rising && target < lvl) || (rising && lvl < target))) return {};
    EnvelopeMove move{true, false};
    lvl = lvl - stp;
    if (!rising && lvl < target) {
        lvl = target;
        move.clamped_down = true;
    } else if (rising && target < lvl) {
        lvl = target;
    }
    vexo::store_f32(rdram, level, lvl);
    return move;
}

}  // namespace game::snd
