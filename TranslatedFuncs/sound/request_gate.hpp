#pragma once
// The gate of the sound requests that start sounds: closed while a reset is pending or
// while the game record's third timer still runs.

#include <cstdint>
#include <optional>

#include "../core/game_records.hpp"
#include "vexo/memory.hpp"

namespace game::snd_gate {

inline constexpr std::uint32_t reset_pending = game_record::address + game_record::reset_pending;
inline constexpr std::uint32_t timer = game_record::address + game_record::timer_c;

// Nothing while the gate is open; else what a refused stream start leaves in v0: the
// non-zero reset-pending word, or 0 when the timer refused (a NaN timer lets it pass).
inline std::optional<std::int32_t> refusal(const std::uint8_t* rdram) {
    const std::int32_t pending = vexo::load_s32(rdram, reset_pending);
    if (pending != 0) return pending;
    if (vexo::load_f32(rdram, timer) > 0.0f) return 0;
    return std::nullopt;
}

}  // namespace game::snd_gate
