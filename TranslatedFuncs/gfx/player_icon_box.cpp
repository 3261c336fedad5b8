/*
 * Draws a player's item icon inside the player's view, with a border over it. The image number is
 * first_item_icon plus the selection record's item icon byte. gfx2d_image_size fills a stack size
 * pair, which is scaled by the screen factors. The placement's centring fraction then sets the
 * icon within the space the view leaves free. The same rectangle goes to gfx2d_draw_image_at and
 * then to gfx2d_draw_border, whose colour comes from find_record8 on the player id byte.
 */
#include "player_icon_box.hpp"

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "overlay_player_records.hpp"
#include "vexo/memory.hpp"

namespace game::player_icon_box {

namespace {

namespace op = overlay_player;

constexpr std::uint32_t first_item_icon = 3299;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

}  // namespace

void draw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, float alpha, const Placement& placement) {
    if (player == 0) return;
    const std::uint32_t v = vexo::load_u32(rdram, player + op::view);
    if (v == 0) return;
    const std::uint32_t s = vexo::load_u32(rdram, player + op::selection);
    const std::uint32_t image = first_item_icon + vexo::load_u8(rdram, s + op::selection_record::item_icon);
    abi::StackFrame frame(ctx, 24);
    const std::uint32_t size = frame.at(0);  // width, height; 0 when the image is missing
    const std::uint32_t rect = frame.at(8);  // x, y, width, height
    // Both sizes are preset to 0, so they stay 0 if gfx2d_image_size writes nothing.
    vexo::store_u32(rdram, size, 0);
    vexo::store_u32(rdram, size + 4, 0);
    abi::call(rdram, ctx, gfx2d_image_size, {image, 0, size, size + 4});
    const float w = vexo::load_f32(rdram, gfx2d::screen_x_factor) * static_cast<float>(vexo::load_s32(rdram, size));
    const float h = static_cast<float>(vexo::load_s32(rdram, size + 4)) * vexo::load_f32(rdram, gfx2d::screen_y_factor);
    const float k = vexo::load_f32(rdram, placement.centring);
    const float x =
        vexo::load_f32(rdram, v + op::view_record::x) + (vexo::load_f32(rdram, v + op::view_record::width) - w) * k;
    // The vertical free space counts the icon height twice. With centring 0.5, a view 100 high and
    // an icon 20 high put the icon's top at y + 30, leaving 50 below it.
    const float y = vexo::load_f32(rdram, v + op::view_record::y) +
                    (vexo::load_f32(rdram, v + op::view_record::height) - 2.0f * h) * k;
    vexo::store_f32(rdram, rect, x);
    vexo::store_f32(rdram, rect + 4, y);
    vexo::store_f32(rdram, rect + 8, w);
    vexo::store_f32(rdram, rect + 12, h);
    abi::call(rdram, ctx, gfx2d_draw_image_at, {image, 0, rect, bits(alpha), 0});
    const std::uint32_t colour =
        abi::call(rdram, ctx, find_record8, {vexo::load_u8(rdram, s + op::selection_record::player_id)});
    // The border's alpha is the icon's alpha times box_alpha_scale, so a scale of 0.5 with alpha
    // 0.8 gives 0.4.
    abi::call(rdram, ctx, gfx2d_draw_border,
              {rect, colour, bits(alpha * vexo::load_f32(rdram, placement.box_alpha_scale)), 0, 0, 1, 1, 1});
}

}  // namespace game::player_icon_box
