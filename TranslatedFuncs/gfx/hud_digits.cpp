// Texts turned into frames of the digit font: digits, minus, colon and space; other
// characters are skipped.

#include <cstdint>

#include "digit_font.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 text or 0, a1 word array; v0 the number of frames written.
GAME_FUNCTION(hud_text_to_frames) {
    const std::uint32_t text = vexo::arg_u32(ctx, 0);
    const std::uint32_t frames = vexo::arg_u32(ctx, 1);
    std::uint32_t count = 0;
    if (text != 0) {
        for (std::uint32_t at = text; vexo::load_u8(rdram, at) != 0; ++at) {
            const std::int32_t frame = digit_font::frame_of(vexo::load_u8(rdram, at));
            if (frame != digit_font::no_frame)
                vexo::store_u32(rdram, frames + 4 * count++, static_cast<std::uint32_t>(frame));
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(count));
}

}  // namespace game
