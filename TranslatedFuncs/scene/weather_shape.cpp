// The shape every weather particle is drawn with (a textured square or a streak pointed at
// the top), its texture and the wind, all from the weather source's descriptor.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "weather_records.hpp"

namespace game {

namespace {

// Address of a float read at run time that scales both 16-bit wind values of the descriptor. For
// example, a raw wind value of 3 becomes 3 times that float.
constexpr std::uint32_t wind_scale = 0x800FB250;
// A texture id of -1 picks the untextured streak. Without a source the texture stays at this
// value.
constexpr std::int16_t untextured = -1;

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Colours used when there is no weather source. The head has alpha 0 and the tail has alpha 96.
constexpr Rgba default_head{192, 192, 255, 0};
constexpr Rgba default_tail{192, 192, 255, 96};

Rgba load_rgba(const std::uint8_t* rdram, std::uint32_t at) {
    return {vexo::load_u8(rdram, at), vexo::load_u8(rdram, at + 1), vexo::load_u8(rdram, at + 2), vexo::load_u8(rdram, at + 3)};
}

void store_vertex(std::uint8_t* rdram, std::uint32_t i, std::int16_t x, std::int16_t y, std::int16_t s, std::int16_t t,
                  Rgba colour) {
    // Each vertex takes 16 bytes: x, y, a zero z, a zero halfword, s, t, then r, g, b, a. Vertex
    // 2, for example, starts at shape_vertices + 32.
    const std::uint32_t v = weather::shape_vertices + 16 * i;
    vexo::store_u16(rdram, v + 0, static_cast<std::uint16_t>(x));
    vexo::store_u16(rdram, v + 2, static_cast<std::uint16_t>(y));
    vexo::store_u16(rdram, v + 4, 0);
    vexo::store_u16(rdram, v + 6, 0);
    vexo::store_u16(rdram, v + 8, static_cast<std::uint16_t>(s));
    vexo::store_u16(rdram, v + 10, static_cast<std::uint16_t>(t));
    vexo::store_u8(rdram, v + 12, colour.r);
    vexo::store_u8(rdram, v + 13, colour.g);
    vexo::store_u8(rdram, v + 14, colour.b);
    vexo::store_u8(rdram, v + 15, colour.a);
}

}  // namespace

GAME_FUNCTION(view_weather_shape) {
    const std::uint32_t source = vexo::load_u32(rdram, weather::source);
    Rgba head = default_head;
    Rgba tail = default_tail;
    float wind_a = 0.0f;
    float wind_b = 0.0f;
    std::int16_t texture = untextured;
    // With no source the defaults stand: zero wind on both axes and the untextured streak.
    if (source != 0) {
        const std::uint32_t desc = vexo::load_u32(rdram, source + weather::object_type) + weather::desc::in_type_record;
        head = load_rgba(rdram, desc + weather::desc::colour_head);
        tail = load_rgba(rdram, desc + weather::desc::colour_tail);
        const float k = vexo::load_f32(rdram, wind_scale);
        wind_a = static_cast<float>(vexo::load_u16(rdram, desc + weather::desc::wind_a)) * k;
        wind_b = static_cast<float>(vexo::load_u16(rdram, desc + weather::desc::wind_b)) * k;
        texture = vexo::load_s16(rdram, desc + weather::desc::texture_id);
    }
    // Both wind values are written even without a source, so a source that goes away leaves zero
    // wind rather than the old values.
    vexo::store_f32(rdram, weather::wind_value_a, wind_a);
    vexo::store_f32(rdram, weather::wind_value_b, wind_b);
    // The textured shape is a square with corners at ±1. The top two corners take the head colour
    // and the bottom two the tail colour. Texture coordinates are -32768 or 0.
    if (texture != untextured) {
        abi::call(rdram, ctx, tex_helper_a, {weather::texture_record, static_cast<std::uint32_t>(static_cast<std::int32_t>(texture))});
        store_vertex(rdram, 0, -1, 1, -32768, -32768, head);
        store_vertex(rdram, 1, 1, 1, 0, -32768, head);
        store_vertex(rdram, 2, 1, -1, 0, 0, tail);
        store_vertex(rdram, 3, -1, -1, -32768, 0, tail);
        return;
    }
    // The untextured shape is a triangle. Its apex at the origin takes the head colour and its
    // base along y = -1 the tail colour; it has no texture coordinates.
    store_vertex(rdram, 0, 0, 0, 0, 0, head);
    store_vertex(rdram, 1, -1, -1, 0, 0, tail);
    store_vertex(rdram, 2, 1, -1, 0, 0, tail);
}

}  // namespace game
