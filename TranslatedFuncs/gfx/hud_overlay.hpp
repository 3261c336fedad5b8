#pragma once
// What the overlay routines of a player's view share: the view, the layout entry, the
// scores with the own lead, and image draws at float positions.

#include <cstdint>

#include "../state/match_records.hpp"
#include "vexo/mips_context.hpp"

namespace game::hud {

inline constexpr std::uint32_t no_panels_byte = match_rec::at(match_rec::match_over);

struct View {
    float width;
    float height;
    float x;
    float y;
};
View view_at(const std::uint8_t* rdram, std::uint32_t view);

// The layout entry of the player's layout index for the current video mode, and the
// position of one of its elements in the view.
std::uint32_t layout_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player);
struct Position {
    float x;
    float y;
};
Position layout_position(const std::uint8_t* rdram, std::uint32_t entry, std::uint32_t element, const View& view);

std::int32_t score_of(const std::uint8_t* rdram, std::uint32_t id);
std::uint32_t own_id(const std::uint8_t* rdram, std::uint32_t player);
// The own score less the best score of the other listed players (the first best wins).
std::int32_t own_lead(const std::uint8_t* rdram, std::uint32_t own);

// gfx2d_draw_image_id with truncated coordinates cut to 16 bits and the scaled flag set.
void draw_image(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t image, std::uint32_t frame, Position at,
                float x_scale, float y_scale);

// gfx2d_draw_string, not centred, at integer coordinates with one scale for both
// directions; the pen x after the text.
enum class Shade { off, on };
float draw_string(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text, std::int32_t x, std::int32_t y,
                  std::uint32_t alpha, Shade shade, float scale);
// ptr_or_default: the default text for a null address.
std::uint32_t text_or_default(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text);

struct Rgba {
    std::uint8_t r, g, b, a;
};
// The red, green and blue of a colour record with the given alpha.
Rgba colour_of(const std::uint8_t* rdram, std::uint32_t record, std::uint8_t alpha);
// A flat rectangle through the frame's overlay display list, edges included.
void overlay_fill(std::uint8_t* rdram, MipsContext* ctx, const Rgba& colour, std::int32_t left, std::int32_t top,
                  std::int32_t right, std::int32_t bottom);

float screen_x_factor(const std::uint8_t* rdram);
float screen_y_factor(const std::uint8_t* rdram);
std::uint32_t bits(float value);

}  // namespace game::hud
