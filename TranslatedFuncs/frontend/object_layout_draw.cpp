// Layout and drawing of front-end objects: the effective rectangle, opacity, scales and
// text values derived from the parent's, the size fitted to an image or a text, and the
// drawing of an object's focus frame, box, image and text lines.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../gfx/gfx2d_records.hpp"
#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "frontend_calls.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using frontend::random_between;
using frontend::shake_offset;
using frontend::image_size;
using frontend::ImageSize;

namespace o = uiobj;

// Float constants of the game's read-only data.
namespace k {
// A root's size is rel_w and rel_h times these, times the root's own scales.
constexpr std::uint32_t root_width = 0x800F5B30;
constexpr std::uint32_t root_height = 0x800F5B34;
// Text scales used when an object's own scale is 0: root_text_scale for roots, child_text_scale
// for children.
constexpr std::uint32_t root_text_scale = 0x800F5B38;
constexpr std::uint32_t child_text_scale = 0x800F5B3C;
// Added to the fitted size in obj_fit_content, one margin for an image and one for text.
constexpr std::uint32_t image_fit_margin = 0x800F5B40;
constexpr std::uint32_t text_fit_margin = 0x800F5B44;
// Added to the pulse time when the scaled frame counter is negative as a signed int.
constexpr std::uint32_t unsigned_correction = 0x800F5B60;  // f64
// With these, the focus frame's opacity factor is gain * (offset + sin(frequency * t)) + gain.
constexpr std::uint32_t pulse_frequency = 0x800F5B68;
constexpr std::uint32_t pulse_offset = 0x800F5B70;  // f64
constexpr std::uint32_t pulse_gain = 0x800F5B78;    // f64
// How far the focus frame reaches beyond the object's box on each side.
constexpr std::uint32_t focus_margin_x = 0x800F5B80;
constexpr std::uint32_t focus_margin_y = 0x800F5B84;
// Offset ranges handed to shake_offset: the shake_image pair for images and text, the shake_box
// pair for boxes.
constexpr std::uint32_t shake_image_x = 0x800F5BFC;
constexpr std::uint32_t shake_image_y = 0x800F5C00;
// obj_draw caps eff_opacity at this and writes the capped value back.
constexpr std::uint32_t opacity_limit = 0x800F5C04;
constexpr std::uint32_t shake_box_x = 0x800F5C08;
constexpr std::uint32_t shake_box_y = 0x800F5C0C;
// Alpha factors: tinted_alpha for an image with no text whose colour is not black, image_alpha
// otherwise.
constexpr std::uint32_t tinted_alpha = 0x800F5C14;
constexpr std::uint32_t image_alpha = 0x800F5C18;
// Scale used on an axis where the image's size is 0, in place of dividing by it.
constexpr std::uint32_t stretch_no_width = 0x800F5C1C;
constexpr std::uint32_t stretch_no_height = 0x800F5C20;
// Subtracted in the tile counts: trunc((w + iw - bias) / iw) across, and the same with h and ih
// down.
constexpr std::uint32_t tile_bias_x = 0x800F5C24;
constexpr std::uint32_t tile_bias_y = 0x800F5C28;
// Every tile is drawn at this scale with the scaled flag 0, ignoring the object's scales.
constexpr std::uint32_t tile_scale = 0x800F5C2C;
// An image or text with either scale under its minimum is not drawn.
constexpr std::uint32_t smallest_image_scale = 0x800F5C30;
// Bounds of the random factors that multiply the scales while shaking.
constexpr std::uint32_t image_shake_low = 0x800F5C34;
constexpr std::uint32_t image_shake_high = 0x800F5C38;
constexpr std::uint32_t smallest_text_scale = 0x800F5C3C;
constexpr std::uint32_t text_shake_low = 0x800F5C40;
constexpr std::uint32_t text_shake_high = 0x800F5C44;
// centre_factor both multiplies the free width for centred lines and is added to each measured
// line width; right_factor multiplies the free width for right-aligned lines.
constexpr std::uint32_t centre_factor = 0x800F5C48;
constexpr std::uint32_t right_factor = 0x800F5C4C;
// Text alpha is the opacity times this, truncated.
constexpr std::uint32_t text_alpha = 0x800F5C50;
}  // namespace k

// A colour equal to these three bytes means none of its own: inherit_from copies the parent's
// effective colour, and draw_text uses the style's text colour.
constexpr std::uint32_t no_colour_marker = 0x800F5A68;  // 3 bytes
// Bit 0 of this halfword turns shaking on for every object drawn.
constexpr std::uint32_t shake_flags = 0x801659C8;       // u16, bit 0
constexpr std::uint16_t shake_bit = 0x1;
// The focus pulse reads this counter times 10, as a 32-bit product that wraps.
constexpr std::uint32_t frame_counter = 0x80104E70;
constexpr std::uint32_t pulse_counter_step = 10;

// Style bits read here.
constexpr std::uint32_t style_centred = 0x2;
// style_right is tested only when style_centred is clear.
constexpr std::uint32_t style_right = 0x8;
// With style_own_image_size the image keeps its own size: draw_image tiles it, and obj_fit_content
// fits to it. Without the bit, the image is stretched to the box.
constexpr std::uint32_t style_own_image_size = 0x1000;
// Width and height then come from the topmost ancestor, while position still comes from the
// parent.
constexpr std::uint32_t style_size_from_root = 0x2000;
// Marks where focus_chain_end starts following focus links.
constexpr std::uint32_t style_focus_root = 0x4000;

// Used when the focus frame gets no colour or a black one.
constexpr std::uint8_t default_focus_rgb[3] = {70, 140, 200};
// Style used when the effective text style is 0.
constexpr std::uint32_t default_style_id = 1;
constexpr std::uint8_t newline = 10;

using screen_helpers::bits;
using screen_helpers::f32;
using screen_helpers::put_f32;
using screen_helpers::u32;
// Reinterprets the signed value, so -1 becomes 0xFFFFFFFF.
std::uint32_t word(std::int32_t value) { return static_cast<std::uint32_t>(value); }
std::int32_t trunc(float value) { return abi::truncate_to_s32(value); }
// A screen coordinate as the drawing routines take it: 16 bits, signed.
std::uint32_t coordinate(float value) { return word(static_cast<std::int16_t>(trunc(value))); }

// The float's conversion to an unsigned word as the compiled code makes it.
std::uint32_t unsigned_trunc(float value) {
    // From 2^31 up, the value loses 2^31 before truncation and gets bit 31 back, so 3000000000.0
    // stays 3000000000; below 2^31, negatives wrap, and -1.0 gives 0xFFFFFFFF.
    constexpr float two_to_31 = 2147483648.0f;
    if (value >= two_to_31) return word(abi::truncate_to_s32(value - two_to_31)) | 0x80000000u;
    return word(abi::truncate_to_s32(value));
}

bool same_rgb(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (vexo::load_u8(rdram, a + i) != vexo::load_u8(rdram, b + i)) return false;
    }
    return true;
}

bool black(const std::uint8_t* rdram, std::uint32_t rgb) {
    return vexo::load_u8(rdram, rgb) == 0 && vexo::load_u8(rdram, rgb + 1) == 0 && vexo::load_u8(rdram, rgb + 2) == 0;
}

void copy_rgb(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u8(rdram, to + i, vexo::load_u8(rdram, from + i));
}

// gfx2d_text_width returns a float, so its result is read from f0 rather than from the integer
// return value.
float text_width(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text, std::uint32_t style_id) {
    abi::call(rdram, ctx, gfx2d_text_width, {text, style_id});
    return vexo::fpr_f32(ctx, 0);
}

// The address after the line that starts at `text`: past its newline, or at its NUL.
std::uint32_t line_end(const std::uint8_t* rdram, std::uint32_t text) {
    while (vexo::load_u8(rdram, text) != 0 && vexo::load_u8(rdram, text) != newline) ++text;
    // The loop stops on the newline itself, so this is the address of the newline or of the NUL;
    // callers test which one it is and step past a newline themselves.
    return text;
}

std::uint32_t style_id_of(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t id = u32(rdram, obj + o::eff_text_style);
    return id != 0 ? id : default_style_id;
}

void inherit_from(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t parent) {
    // Position comes from the parent. Width and height come from the reference, which is the
    // parent, or the topmost ancestor when style_size_from_root is set.
    std::uint32_t reference = parent;
    if ((u32(rdram, obj + o::style) & style_size_from_root) != 0) {
        // Walks up until the parent link is 0, leaving reference at the root.
        for (std::uint32_t up = parent; up != 0; up = u32(rdram, up + o::parent)) reference = up;
    }
    const float scale_x = f32(rdram, obj + o::scale_x);
    const float scale_y = f32(rdram, obj + o::scale_y);
    // Example: parent x 10 and w 200 with rel_x 0.25 give x 60; rel_w 0.5, a reference w of 320
    // and scale_x 1 give w 160.
    put_f32(rdram, obj + o::x, f32(rdram, parent + o::x) + f32(rdram, parent + o::w) * f32(rdram, obj + o::rel_x));
    put_f32(rdram, obj + o::y, f32(rdram, parent + o::y) + f32(rdram, parent + o::h) * f32(rdram, obj + o::rel_y));
    put_f32(rdram, obj + o::w, f32(rdram, obj + o::rel_w) * f32(rdram, reference + o::w) * scale_x);
    put_f32(rdram, obj + o::h, f32(rdram, obj + o::rel_h) * f32(rdram, reference + o::h) * scale_y);
    // Opacity, both scales and brightness are multiplied by the parent's effective values.
    put_f32(rdram, obj + o::eff_opacity, f32(rdram, obj + o::opacity) * f32(rdram, parent + o::eff_opacity));
    put_f32(rdram, obj + o::eff_scale_x, scale_x * f32(rdram, parent + o::eff_scale_x));
    put_f32(rdram, obj + o::eff_scale_y, scale_y * f32(rdram, parent + o::eff_scale_y));

    const std::uint32_t text_style = u32(rdram, obj + o::text_style);
    vexo::store_u32(rdram, obj + o::eff_text_style, text_style);
    const float own_tsx = f32(rdram, obj + o::text_scale_x);
    // A text scale of 0 means unset: x falls back to child_text_scale, and y falls back to the
    // chosen x.
    const float tsx = own_tsx != 0.0f ? own_tsx : f32(rdram, k::child_text_scale);
    const float own_tsy = f32(rdram, obj + o::text_scale_y);
    const float tsy = own_tsy != 0.0f ? own_tsy : tsx;
    put_f32(rdram, obj + o::eff_text_scale_x, tsx);
    put_f32(rdram, obj + o::eff_text_scale_y, tsy);
    put_f32(rdram, obj + o::eff_brightness, f32(rdram, obj + o::brightness) * f32(rdram, parent + o::eff_brightness));
    const bool inherit_colour = same_rgb(rdram, obj + o::colour, no_colour_marker);
    copy_rgb(rdram, obj + o::eff_colour, inherit_colour ? parent + o::eff_colour : obj + o::colour);
    // Without its own style, the object takes the parent's style and its text scales are
    // multiplied by the parent's; with its own style, they stay as chosen.
    if (text_style == 0) {
        vexo::store_u32(rdram, obj + o::eff_text_style, u32(rdram, parent + o::eff_text_style));
        put_f32(rdram, obj + o::eff_text_scale_x, tsx * f32(rdram, parent + o::eff_text_scale_x));
        put_f32(rdram, obj + o::eff_text_scale_y, tsy * f32(rdram, parent + o::eff_text_scale_y));
    }
}

// A root sits at 0, 0, and its effective values are its own, since there is no parent to multiply
// in.
void lay_out_root(std::uint8_t* rdram, std::uint32_t obj) {
    const float scale_x = f32(rdram, obj + o::scale_x);
    const float scale_y = f32(rdram, obj + o::scale_y);
    put_f32(rdram, obj + o::x, 0.0f);
    put_f32(rdram, obj + o::y, 0.0f);
    put_f32(rdram, obj + o::w, f32(rdram, obj + o::rel_w) * (f32(rdram, k::root_width) * scale_x));
    put_f32(rdram, obj + o::h, f32(rdram, obj + o::rel_h) * (f32(rdram, k::root_height) * scale_y));
    put_f32(rdram, obj + o::eff_scale_x, scale_x);
    put_f32(rdram, obj + o::eff_scale_y, scale_y);
    put_f32(rdram, obj + o::eff_opacity, f32(rdram, obj + o::opacity));
    vexo::store_u32(rdram, obj + o::eff_text_style, u32(rdram, obj + o::text_style));
    const float own_tsx = f32(rdram, obj + o::text_scale_x);
    const float tsx = own_tsx != 0.0f ? own_tsx : f32(rdram, k::root_text_scale);
    const float own_tsy = f32(rdram, obj + o::text_scale_y);
    put_f32(rdram, obj + o::eff_text_scale_x, tsx);
    put_f32(rdram, obj + o::eff_text_scale_y, own_tsy != 0.0f ? own_tsy : tsx);
    copy_rgb(rdram, obj + o::eff_colour, obj + o::colour);
    put_f32(rdram, obj + o::eff_brightness, f32(rdram, obj + o::brightness));
}

// The last object of the focus chain that starts at the focus root above `parent`; 0 when
// no ancestor is a focus root.
std::uint32_t focus_chain_end(const std::uint8_t* rdram, std::uint32_t parent) {
    // Climbs from parent to the nearest object with style_focus_root, then follows focus links
    // from it until a link is 0.
    std::uint32_t root = parent;
    while (root != 0 && (u32(rdram, root + o::style) & style_focus_root) == 0) root = u32(rdram, root + o::parent);
    if (root == 0) return 0;
    std::uint32_t end = root;
    for (std::uint32_t next = u32(rdram, end + o::focus); next != 0; next = u32(rdram, end + o::focus)) end = next;
    return end;
}

// Shake offsets shared by the image and the text; the box draws with its own offsets.
struct Shake {
    bool on;
    float dx, dy;
};

void draw_box(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, const Shake& shake, float opacity) {
    const std::uint8_t box_alpha = vexo::load_u8(rdram, obj + o::box_alpha);
    if (box_alpha == 0) return;
    float bx = 0.0f;
    float by = 0.0f;
    // Box offsets come from the box ranges, separate from the image and text offsets in the Shake
    // passed in.
    if (shake.on) {
        bx = shake_offset(rdram, ctx, k::shake_box_x, gfx2d::screen_x_factor);
        by = shake_offset(rdram, ctx, k::shake_box_y, gfx2d::screen_y_factor);
    }
    const float x = f32(rdram, obj + o::x);
    const float y = f32(rdram, obj + o::y);
    abi::StackFrame rgba(ctx, 4);
    copy_rgb(rdram, rgba.at(0), obj + o::box_colour);
    // The fill alpha is box_alpha times opacity cut to a byte: 200 at opacity 0.5 gives 100.
    vexo::store_u8(rdram, rgba.at(3),
                   static_cast<std::uint8_t>(unsigned_trunc(static_cast<float>(box_alpha) * opacity)));
    // Left and top truncate the coordinate, add the offset and truncate again; right and bottom
    // truncate x + w + offset once. With x 10.7, w 20.6 and no shake, left is 10 and right is 31.
    abi::call(
        rdram, ctx, frame_overlay_dl,
        {0, rgba.at(0), word(trunc(static_cast<float>(trunc(x)) + bx)), word(trunc(static_cast<float>(trunc(y)) + by)),
         word(trunc(x + f32(rdram, obj + o::w) + bx)), word(trunc(y + f32(rdram, obj + o::h) + by))});
}

void draw_image_id(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t image, std::uint32_t frame, float x, float y,
                   float sx, float sy, std::uint32_t scaled) {
    // Coordinates go as signed 16-bit values, and scales as raw float bits.
    abi::call(rdram, ctx, gfx2d_draw_image_id,
              {image, frame, coordinate(x), coordinate(y), bits(sx), bits(sy), scaled});
}

void draw_image(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t text, const Shake& shake,
                float opacity) {
    // The image id is a signed halfword widened to a word; 0 means no image.
    const auto image = static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, obj + o::image)));
    if (image == 0) return;
    const std::uint32_t style = u32(rdram, obj + o::style);
    float sx = f32(rdram, obj + o::eff_scale_x);
    float sy = f32(rdram, obj + o::eff_scale_y);
    // An image with no text whose colour is not black is drawn tinted with that colour.
    if (text == 0 && !black(rdram, obj + o::colour)) {
        abi::call(rdram, ctx, gfx2d_set_combine_forced,
                  {obj + o::colour, obj + o::colour, word(trunc(opacity * f32(rdram, k::tinted_alpha)))});
    } else {
        abi::call(rdram, ctx, gfx2d_begin, {word(trunc(opacity * f32(rdram, k::image_alpha)))});
    }
    // The frame count is fetched the first time an animated image is drawn and then kept in
    // image_frames.
    if (f32(rdram, obj + o::image_speed) != 0.0f && u32(rdram, obj + o::image_frames) == 0) {
        vexo::store_u32(rdram, obj + o::image_frames, abi::call(rdram, ctx, gfx2d_image_header_short, {image}));
    }
    const auto frame = word(trunc(f32(rdram, obj + o::image_frame)));
    const float x = f32(rdram, obj + o::x);
    const float y = f32(rdram, obj + o::y);
    const float w = f32(rdram, obj + o::w);
    const float h = f32(rdram, obj + o::h);
    // Without style_own_image_size, the image is stretched to the box: a 32-pixel-wide image in a
    // 64-wide box gets sx 2.
    if ((style & style_own_image_size) == 0) {
        const ImageSize s = image_size(rdram, ctx, image, frame);
        const auto iw = static_cast<float>(static_cast<std::int32_t>(s.width));
        const auto ih = static_cast<float>(static_cast<std::int32_t>(s.height));
        sx = s.width != 0 ? w / iw : f32(rdram, k::stretch_no_width);
        sy = s.height != 0 ? h / ih : f32(rdram, k::stretch_no_height);
    } else if (w > 0.0f && h > 0.0f) {
        // Unscaled tiles over the box, row by row, left to right.
        const ImageSize s = image_size(rdram, ctx, image, frame);
        const auto iw = static_cast<float>(static_cast<std::int32_t>(s.width));
        const auto ih = static_cast<float>(static_cast<std::int32_t>(s.height));
        // Tiles cover the box from its top-left corner; with w 100 and iw 32 there are trunc((132
        // - tile_bias_x) / 32) columns. An image axis of size 0 gets one tile, and tiling returns
        // without shake scaling.
        const std::int32_t columns = s.width != 0 ? trunc((w + iw - f32(rdram, k::tile_bias_x)) / iw) : 1;
        const std::int32_t rows = s.height != 0 ? trunc((h + ih - f32(rdram, k::tile_bias_y)) / ih) : 1;
        const float tile_scale = f32(rdram, k::tile_scale);
        float ty = y;
        for (std::int32_t r = 0; r < rows; ++r, ty += ih) {
            float tx = x;
            for (std::int32_t c = 0; c < columns; ++c, tx += iw) {
                draw_image_id(rdram, ctx, image, frame, tx + shake.dx, ty + shake.dy, tile_scale, tile_scale, 0);
            }
        }
        return;
    }
    // An own-size object with no positive box reaches this with its effective scales. A scale
    // below the minimum, or NaN, fails the negated test and skips the draw.
    const float smallest = f32(rdram, k::smallest_image_scale);
    if (!(sx >= smallest && sy >= smallest)) return;
    if (shake.on) {
        sx *= random_between(rdram, ctx, f32(rdram, k::image_shake_low), f32(rdram, k::image_shake_high));
        sy *= random_between(rdram, ctx, f32(rdram, k::image_shake_low), f32(rdram, k::image_shake_high));
    }
    draw_image_id(rdram, ctx, image, frame, x + shake.dx, y + shake.dy, sx, sy, 1);
}

// The truncated product is clamped so that results under 1 become 0 and results over 254 become
// 255: 200 at brightness 1.5 gives 255, and at 0.004 gives 0.
std::uint8_t lit_component(std::uint8_t component, float brightness) {
    const std::int32_t v = trunc(static_cast<float>(component) * brightness);
    if (v < 1) return 0;
    if (v > 254) return 255;
    return static_cast<std::uint8_t>(v);
}

void draw_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t text, const Shake& shake,
               float opacity) {
    namespace st = gfx2d::style;
    const std::uint32_t state = gfx2d::state::record;
    const std::uint32_t style_id = style_id_of(rdram, obj);
    const std::uint32_t s = abi::call(rdram, ctx, gfx2d_text_style, {style_id});
    const float scale_x = f32(rdram, obj + o::eff_scale_x);
    const float eff_tsx = f32(rdram, obj + o::eff_text_scale_x);
    // Text scales combine the object's effective text scale, its effective scale and the style's
    // scale. The line step is the style's line height over its y scale, times that y scale.
    float tsx = eff_tsx * scale_x * f32(rdram, s + st::scale);
    float tsy = f32(rdram, obj + o::eff_text_scale_y) * f32(rdram, obj + o::eff_scale_y) * f32(rdram, s + st::y_scale);
    const float line_step = f32(rdram, s + st::line_height) / f32(rdram, s + st::y_scale) * tsy;
    const float shade_x = f32(rdram, s + st::shade_x);
    const float shade_y = f32(rdram, s + st::shade_y);
    // Any non-zero shade offset makes the text underlaid. Its offsets go into the 2D state divided
    // by the screen factors.
    const bool underlaid = shade_x != 0.0f || shade_y != 0.0f;
    // The font is loaded even when the text turns out too small to draw.
    abi::call(rdram, ctx, gfx2d_load_texture, {u32(rdram, s + st::font)});

    const float smallest = f32(rdram, k::smallest_text_scale);
    if (tsx >= smallest && tsy >= smallest) {
        if (underlaid) {
            put_f32(rdram, state + gfx2d::state::shade_x, tsx * shade_x / f32(rdram, gfx2d::screen_x_factor));
            put_f32(rdram, state + gfx2d::state::shade_y, tsy * shade_y / f32(rdram, gfx2d::screen_y_factor));
        }
        copy_rgb(rdram, state + gfx2d::state::shade_colour, s + st::shade_colour);
        if (shake.on) {
            tsx *= random_between(rdram, ctx, f32(rdram, k::text_shake_low), f32(rdram, k::text_shake_high));
            tsy *= random_between(rdram, ctx, f32(rdram, k::text_shake_low), f32(rdram, k::text_shake_high));
        }
        // An object in the marker colour uses the style's text colour; each channel is then lit by
        // the effective brightness.
        const std::uint32_t base =
            same_rgb(rdram, obj + o::eff_colour, no_colour_marker) ? s + st::text_colour : obj + o::eff_colour;
        const float brightness = f32(rdram, obj + o::eff_brightness);
        abi::StackFrame rgb(ctx, 4);
        for (std::uint32_t i = 0; i < 3; ++i) {
            vexo::store_u8(rdram, rgb.at(i), lit_component(vexo::load_u8(rdram, base + i), brightness));
        }
        abi::call(rdram, ctx, gfx2d_set_colors_rgb, {rgb.at(0), s + st::second_colour});

        const std::uint32_t style = u32(rdram, obj + o::style);
        const float x = f32(rdram, obj + o::x);
        const float w = f32(rdram, obj + o::w);
        const auto alpha = word(trunc(opacity * f32(rdram, k::text_alpha)));
        float ly = f32(rdram, obj + o::y);
        for (std::uint32_t line = text;;) {
            float xoff = 0.0f;
            // Centred wins when both bits are set.
            const std::uint32_t aligned = style & style_centred ? k::centre_factor
                                          : style & style_right ? k::right_factor
                                                                : 0;
            if (aligned != 0) {
                // The width is measured without the style scale or the shake factor. The free
                // width w - lw, floored at 0, times the factor gives the offset: w 200, lw 120 and
                // a factor of 0.5 give 40.
                const float lw =
                    text_width(rdram, ctx, line, style_id) * eff_tsx * scale_x + f32(rdram, k::centre_factor);
                xoff = std::max(0.0f, w - lw) * f32(rdram, aligned);
            }
            abi::call(rdram, ctx, gfx2d_draw_string,
                      {line, word(trunc(x + xoff + shake.dx)), word(trunc(ly + shake.dy)), alpha, 0,
                       underlaid ? 1u : 0u, bits(tsx), bits(tsy)});
            // After each line is drawn, the loop stops at a NUL or steps past the newline and
            // moves down one line step.
            const std::uint32_t end = line_end(rdram, line);
            if (vexo::load_u8(rdram, end) == 0) break;
            line = end + 1;
            ly += line_step;
        }
    }
    // The shade colour is cleared after every call, including when the text was too small to draw.
    vexo::fill_rdram(rdram, state + gfx2d::state::shade_colour, 0, 3);
}

}  // namespace

// a0 object (may be 0); v0 its text, or its second text, or 0.
GAME_FUNCTION(obj_text) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    std::uint32_t text = 0;
    if (obj != 0) {
        text = u32(rdram, obj + o::text);
        const std::uint32_t text2 = u32(rdram, obj + o::text2);
        // The second text is used only when the first is 0, and goes through ptr_or_default.
        if (text == 0 && text2 != 0) text = abi::call(rdram, ctx, ptr_or_default, {text2});
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(text));
}

// a0 object.
GAME_FUNCTION(obj_layout_inherit) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t parent = u32(rdram, obj + o::parent);
    // An object with a parent inherits from it; without one, it lays out as a root.
    if (parent != 0) {
        inherit_from(rdram, obj, parent);
    } else {
        lay_out_root(rdram, obj);
    }
}

// a0 object: a width or height of 0 fitted to its image or text.
GAME_FUNCTION(obj_fit_content) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    float fit_w = 0.0f;
    float fit_h = 0.0f;
    // The text is looked up through obj_text, so a second text also counts.
    const std::uint32_t text = abi::call(rdram, ctx, obj_text, {obj});
    const auto image = static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, obj + o::image)));
    const float scale_x = f32(rdram, obj + o::eff_scale_x);
    const float scale_y = f32(rdram, obj + o::eff_scale_y);
    // An own-size image fits to its frame-0 size times the effective scale plus the margin,
    // floored at 0.
    if (image != 0 && (u32(rdram, obj + o::style) & style_own_image_size) != 0) {
        const ImageSize s = image_size(rdram, ctx, image, 0);
        const float margin = f32(rdram, k::image_fit_margin);
        fit_w = std::max(0.0f, static_cast<float>(static_cast<std::int32_t>(s.width)) * scale_x + margin);
        fit_h = std::max(0.0f, static_cast<float>(static_cast<std::int32_t>(s.height)) * scale_y + margin);
    }
    // Text is fitted only when there is no image at all.
    if (text != 0 && image == 0) {
        const std::uint32_t style_id = style_id_of(rdram, obj);
        const std::uint32_t s = abi::call(rdram, ctx, gfx2d_text_style, {style_id});
        const float line_height = f32(rdram, s + gfx2d::style::line_height);
        // Height adds the line height once per line and truncates at each step: 3 lines of 12.5
        // give 12, 24, then 36.
        std::int32_t height = trunc(line_height);
        float widest = 0.0f;
        for (std::uint32_t line = text;;) {
            widest = std::max(widest, text_width(rdram, ctx, line, style_id));
            const std::uint32_t end = line_end(rdram, line);
            if (vexo::load_u8(rdram, end) == 0) break;
            height = trunc(static_cast<float>(height) + line_height);
            line = end + 1;
        }
        const float margin = f32(rdram, k::text_fit_margin);
        // The widest line's width is multiplied by the effective text scale and the scale, then
        // the margin is added; an image's fit wins if it is larger.
        fit_w = std::max(fit_w, widest * f32(rdram, obj + o::eff_text_scale_x) * scale_x + margin);
        fit_h = std::max(fit_h, static_cast<float>(height) * f32(rdram, obj + o::eff_text_scale_y) * scale_y + margin);
    }
    const std::uint32_t parent = u32(rdram, obj + o::parent);
    // Only a rel of 0 is fitted. A fit of 0 takes the parent's size when there is a parent, and
    // otherwise stays 0.
    if (f32(rdram, obj + o::rel_w) == 0.0f) {
        put_f32(rdram, obj + o::w, fit_w == 0.0f && parent != 0 ? f32(rdram, parent + o::w) : fit_w);
    }
    if (f32(rdram, obj + o::rel_h) == 0.0f) {
        put_f32(rdram, obj + o::h, fit_h == 0.0f && parent != 0 ? f32(rdram, parent + o::h) : fit_h);
    }
}

// a0 object, a1 address of a red, green, blue triple or 0 for the default colour.
GAME_FUNCTION(obj_draw_focus_frame) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t rgb = vexo::arg_u32(ctx, 1);
    // The product wraps in 32 bits; read as signed, a negative count gets the f64 correction
    // added.
    const std::uint32_t counter = u32(rdram, frame_counter) * pulse_counter_step;
    double t = static_cast<double>(static_cast<std::int32_t>(counter));
    if (static_cast<std::int32_t>(counter) < 0) t += vexo::load_f64(rdram, k::unsigned_correction);
    // sinf takes its argument in f12 and returns its result in f0, so both are handled directly
    // rather than through the call's word arguments.
    vexo::set_fpr_f32(ctx, 12, static_cast<float>(static_cast<double>(f32(rdram, k::pulse_frequency)) * t));
    abi::call(rdram, ctx, sinf, {});
    const double sine = vexo::fpr_f32(ctx, 0);
    const double gain = vexo::load_f64(rdram, k::pulse_gain);
    const double pulse = gain * (vexo::load_f64(rdram, k::pulse_offset) + sine) + gain;
    // The pulse scales the effective opacity; the alpha sent is the low byte of its unsigned
    // conversion.
    const auto a = static_cast<float>(static_cast<double>(f32(rdram, obj + o::eff_opacity)) * pulse);

    abi::call(rdram, ctx, gfx2d_fill_begin, {});
    std::uint32_t colour[3] = {default_focus_rgb[0], default_focus_rgb[1], default_focus_rgb[2]};
    if (rgb != 0 && !black(rdram, rgb)) {
        for (std::uint32_t i = 0; i < 3; ++i) colour[i] = vexo::load_u8(rdram, rgb + i);
    }
    const float x = f32(rdram, obj + o::x);
    const float y = f32(rdram, obj + o::y);
    const float mx = f32(rdram, k::focus_margin_x);
    const float my = f32(rdram, k::focus_margin_y);
    // The frame is the object's box grown by the margins on every side.
    abi::call(rdram, ctx, gfx2d_draw_bevel_box,
              {word(trunc(x - mx)), word(trunc(y - my)), word(trunc(x + f32(rdram, obj + o::w) + mx)),
               word(trunc(y + f32(rdram, obj + o::h) + my)), 0, 0, colour[0], colour[1], colour[2],
               unsigned_trunc(a) & 0xFF});
}

// a0 object: its focus frame, box, image and text lines.
GAME_FUNCTION(obj_draw) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Nothing is drawn for object 0, or unless both the alive and visible bits are set.
    if (obj == 0) return;
    const std::uint32_t state = u32(rdram, obj + o::state);
    if ((state & o::state_alive) == 0 || (state & o::state_visible) == 0) return;

    Shake shake{(vexo::load_u16(rdram, shake_flags) & shake_bit) != 0, 0.0f, 0.0f};
    if (shake.on) {
        shake.dx = shake_offset(rdram, ctx, k::shake_image_x, gfx2d::screen_x_factor);
        shake.dy = shake_offset(rdram, ctx, k::shake_image_y, gfx2d::screen_y_factor);
    }
    const std::uint32_t text = abi::call(rdram, ctx, obj_text, {obj});

    const std::uint32_t parent = u32(rdram, obj + o::parent);
    // The focus frame goes only to the object that is its parent's focus and is also the end of
    // the focus chain from the nearest focus root above.
    if (parent != 0 && u32(rdram, parent + o::focus) == obj && focus_chain_end(rdram, parent) == obj) {
        abi::call(rdram, ctx, obj_draw_focus_frame, {obj, 0});
    }

    const float limit = f32(rdram, k::opacity_limit);
    float opacity = f32(rdram, obj + o::eff_opacity);
    // The negated test also replaces NaN with the limit, and the capped opacity is stored back.
    if (!(opacity <= limit)) opacity = limit;
    put_f32(rdram, obj + o::eff_opacity, opacity);

    // Drawn in this order: the focus frame above, then the box, the image and the text.
    draw_box(rdram, ctx, obj, shake, opacity);
    draw_image(rdram, ctx, obj, text, shake, opacity);
    if (text != 0) draw_text(rdram, ctx, obj, text, shake, opacity);
}

}  // namespace game
