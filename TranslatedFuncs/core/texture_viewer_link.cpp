// The texture viewer's answers to the host link and its accessors: the selected image and
// palette, the image's extents and its texel depth.

#include <iterator>

#include "game/functions.hpp"
#include "texview_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace texview;

enum Query : std::uint32_t {
    query_image = 0x101,
    query_palette = 0x102,
    query_extent_a = 0x103,
    query_extent_b = 0x104,
    query_bits_per_texel = 0x105,
    query_freeze = 0x106,
};

std::uint32_t field(const std::uint8_t* rdram, std::uint32_t offset) { return vexo::load_u32(rdram, state + offset); }

std::uint8_t header_byte(const std::uint8_t* rdram, std::uint32_t offset) {
    return vexo::load_u8(rdram, field(rdram, header) + offset);
}

std::uint32_t extent(const std::uint8_t* rdram, std::uint32_t offset) {
    return 1u << (header_byte(rdram, offset) & 31);
}

std::uint32_t bits_per_texel(const std::uint8_t* rdram) {
    constexpr std::uint32_t by_format[] = {8, 4, 32, 4, 16, 4};
    const std::uint8_t format = header_byte(rdram, header_format);
    return format < std::size(by_format) ? by_format[format] : 0;
}

void answer(MipsContext* ctx, std::uint32_t value) { vexo::return_s32(ctx, static_cast<std::int32_t>(value)); }

}  // namespace

// a0 query code: v0 the answer, 0 while the viewer is disabled or for other codes.
GAME_FUNCTION(texview_link_query) {
    if (vexo::load_u32(rdram, enabled) == 0) return answer(ctx, 0);
    switch (vexo::arg_u32(ctx, 0)) {
    case query_image: return answer(ctx, field(rdram, image));
    case query_palette: return answer(ctx, field(rdram, palette));
    case query_extent_a: return answer(ctx, extent(rdram, header_extent_a));
    case query_extent_b: return answer(ctx, extent(rdram, header_extent_b));
    case query_bits_per_texel: return answer(ctx, bits_per_texel(rdram));
    case query_freeze: vexo::store_u32(rdram, state + frozen, 1); return answer(ctx, 0);
    default: return answer(ctx, 0);
    }
}

// v0 = 1 in blink mode while the viewer is enabled: the PI thread then polls the link.
GAME_FUNCTION(texview_link_active) {
    const bool active = vexo::load_u8(rdram, state + blink) != 0 && vexo::load_u32(rdram, enabled) != 0;
    vexo::return_s32(ctx, active ? 1 : 0);
}

GAME_FUNCTION(texview_image_ptr) { answer(ctx, field(rdram, image)); }
GAME_FUNCTION(texview_palette_ptr) { answer(ctx, field(rdram, palette)); }
GAME_FUNCTION(texview_extent_a) { answer(ctx, extent(rdram, header_extent_a)); }
GAME_FUNCTION(texview_extent_b) { answer(ctx, extent(rdram, header_extent_b)); }
GAME_FUNCTION(texview_bits_per_texel) { answer(ctx, bits_per_texel(rdram)); }

}  // namespace game
