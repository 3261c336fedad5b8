#pragma once
// The step the volume, pan and pitch envelopes share: a delay counted down, then the
// level moved by its step toward the entry's target and held there.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::snd {

struct EnvelopeMove {
    bool moved = false;
    bool clamped_down = false;  // a falling level stopped at its target
};

EnvelopeMove envelope_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t level, std::uint32_t step,
                           std::uint32_t entry);

}  // namespace game::snd
