// One area texture layer drawn as a horizontal plane at its height: the camera's frustum
// outline flattened onto the plane and cut at the far plane, as up to four triangles
// fanning out from the point under the eye, opaque there and fading out toward the far
// corners, with a scrolling texture.

#include <cmath>
#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "layer_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u32;
using vexo::load_u8;

// layer_draw fetches the node's texture and reads its header, ending early when the data or its
// image count is zero. It then loads the animated, scaled texture and sets the combiner. Tinted
// layers also write an env colour and supply a vertex colour. Next it builds five points from the
// camera's frustum record: the eye and four far corners, moved to the layer's height and pulled in
// where the far plane cuts a corner ray. Each fan triangle is kept or dropped by its winding
// against whether the camera looks up. Kept triangles are written into the node's vertex area for
// this frame with wrapped texture coordinates, drawn, and added to the frame's vertex and triangle
// counters.
constexpr std::uint32_t frame_buffer_index = 0x80104E6C;
constexpr std::uint32_t frame_vertices = 0x801381F0;
constexpr std::uint32_t frame_triangles = 0x801381E0;
constexpr std::uint32_t division_break = 0x00294738;

constexpr std::uint32_t offset_factor = 0x800FB8D0;
constexpr std::uint32_t texel_scale = 0x800FB8D4;
constexpr std::uint32_t wrap_span = 0x800FB8D8;
constexpr std::uint32_t corner_share = 0x800FB8E0;    // f64
constexpr std::uint32_t fade_share = 0x800FB8E8;      // f64
constexpr std::uint32_t opacity_floor = 0x800FB8F0;   // f64
constexpr std::uint32_t cut_low = 0x800FB8F8;         // f64
constexpr std::uint32_t cut_high = 0x800FB900;        // f64
constexpr std::uint32_t eye_shift = 0x800FB908;       // f64
constexpr std::uint32_t texel_numerator = 0x800FB910; // f64
constexpr std::uint32_t colour_threshold = 0x800FB918;

constexpr std::uint32_t combiner_untinted = 0x21;
constexpr std::uint32_t combiner_tinted = 0x20;
constexpr std::uint8_t first_tinted_kind = 2;
// The third 16-byte plane of the camera's frustum plane list.
constexpr std::uint32_t far_plane = camera::frustum_planes + 2 * 16;
constexpr std::uint32_t point_count = 5;  // the eye, then the four far corners
constexpr std::uint32_t whole_file = 0xFFFFFFFF;
constexpr std::uint32_t load_shift = 0xF;

struct Colour {
    float r, g, b;
};

struct Point {
    Vec3 at;
    float alpha;
};

// Far corners of each triangle of the fan, in drawing order.
constexpr std::uint32_t fan[4][2] = {{1, 3}, {3, 4}, {4, 2}, {2, 1}};

std::uint32_t texture_header_byte(const std::uint8_t* rdram, std::uint32_t header, std::uint32_t n) {
    return load_u8(rdram, header + n);
}

// The drawn size is the header's size times a factor built from offset_factor, the node's start_a
// and the entry's offset_scale. The image is the node's drift in whole ticks, divided by header
// byte 1, modulo the image count. For example, drift 37.9 truncates to 37, a byte 1 of 4 gives
// step 9, and 3 images select image 0.
void load_texture(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t node, std::uint32_t entry, std::uint32_t handle,
                  std::uint32_t images, std::uint32_t header) {
    const float f = load_f32(rdram, offset_factor) * load_f32(rdram, node + layer::node::start_a) *
                    load_f32(rdram, entry + layer::entry::offset_scale);
    // Width and height are 1 << header bytes 2 and 3, with no +6 as in immediate::load_size.
    const float width = static_cast<float>(1u << (texture_header_byte(rdram, header, 2) & 31));
    const float height = static_cast<float>(1u << (texture_header_byte(rdram, header, 3) & 31));
    const std::int32_t ticks = abi::truncate_to_s32(load_f32(rdram, node + layer::node::drift));
    const std::int32_t step =
        abi::div_s32(ticks, static_cast<std::int32_t>(texture_header_byte(rdram, header, 1)), division_break).quotient;
    const std::int32_t image = abi::div_s32(step, static_cast<std::int32_t>(images), division_break).remainder;
    abi::call(rdram, ctx, tex_load_dl,
              {node + layer::node::texture, handle, static_cast<std::uint32_t>(image), 0,
               static_cast<std::uint32_t>(abi::truncate_to_s32(width * f)),
               static_cast<std::uint32_t>(abi::truncate_to_s32(height * f)), 0, 0, load_shift});
}

// Header byte 0 below 2 selects the untinted combiner and a full-white vertex colour. Otherwise it
// selects the tinted combiner, writes an env colour from the entry's three bytes with alpha 255,
// and returns the entry's vertex colour bytes.
Colour set_colours(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t entry, std::uint32_t header) {
    if (texture_header_byte(rdram, header, 0) < first_tinted_kind) {
        abi::call(rdram, ctx, gfx_set_combine, {combiner_untinted});
        return {255.0f, 255.0f, 255.0f};
    }
    abi::call(rdram, ctx, gfx_set_combine, {combiner_tinted});
    const std::uint32_t env = entry + layer::entry::env_colour;
    dl::append(rdram, 0xFB000000,
               static_cast<std::uint32_t>(load_u8(rdram, env)) << 24 | static_cast<std::uint32_t>(load_u8(rdram, env + 1)) << 16 |
                   static_cast<std::uint32_t>(load_u8(rdram, env + 2)) << 8 | 0xFF);
    const std::uint32_t vertex = entry + layer::entry::vertex_colour;
    return {static_cast<float>(load_u8(rdram, vertex)), static_cast<float>(load_u8(rdram, vertex + 1)),
            static_cast<float>(load_u8(rdram, vertex + 2))};
}

// Whether the far corners, on average, lie above the eye (the camera looks up).
bool looking_up(const std::uint8_t* rdram, std::uint32_t camera_record) {
    float sum = 0.0f;
    for (std::uint32_t i = 1; i < point_count; ++i) sum += load_f32(rdram, camera_record + camera::frustum_points + 12 * i + 4);
    return load_f64(rdram, corner_share) * sum > static_cast<double>(load_f32(rdram, camera_record + camera::frustum_points + 4));
}

// Opacity starts at the entry's fade_scale byte. When the camera is within fade_distance of the
// layer's height, it is recomputed from the distance minus corner_share of the span, over
// fade_share of the span, and held at opacity_floor when that difference falls below it. The
// result is then scaled by the node's fade and start_b.
float eye_opacity(const std::uint8_t* rdram, std::uint32_t node, std::uint32_t entry, std::uint32_t camera_record) {
    const float distance =
        std::fabs(load_f32(rdram, camera_record + camera::frustum_points + 4) - load_f32(rdram, node + layer::node::height));
    const float span = load_f32(rdram, entry + layer::entry::fade_distance);
    float opacity = static_cast<float>(load_u8(rdram, entry + layer::entry::fade_scale));
    if (distance < span) {
        const double t = static_cast<double>(distance) - load_f64(rdram, corner_share) * span;
        const double floor = load_f64(rdram, opacity_floor);
        opacity = t < floor ? static_cast<float>(floor)
                            : static_cast<float>(t * opacity / (load_f64(rdram, fade_share) * span));
    }
    return opacity * load_f32(rdram, node + layer::node::fade) * load_f32(rdram, node + layer::node::start_b);
}

// The outline on the plane; corners beyond the far plane are pulled in to it.
void flatten_outline(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t node, std::uint32_t camera_record,
                     Point (&points)[point_count]) {
    // Memory copies of the five flattened points on the emulated stack, which view_ray_plane_t
    // reads as the ray ends.
    abi::StackFrame frame(ctx, 12 * point_count);
    const float height = load_f32(rdram, node + layer::node::height);
    for (std::uint32_t i = 0; i < point_count; ++i) {
        points[i].at = math::load_vec3(rdram, camera_record + camera::frustum_points + 12 * i);
        // Every point, the eye included, is moved onto the layer's height.
        points[i].at.y = height;
        math::store_vec3(rdram, frame.at(12 * i), points[i].at);
    }
    const Vec3 eye = points[0].at;
    for (std::uint32_t i = 1; i < point_count; ++i) {
        // The ray from the flattened eye to corner i is tested against the far plane, and its
        // parameter comes back in f0.
        abi::call(rdram, ctx, view_ray_plane_t, {camera_record + far_plane, frame.at(0), frame.at(12 * i)});
        const float t = vexo::fpr_f32(ctx, 0);
        // Only a parameter in [cut_low, cut_high) moves the corner, with x and z interpolated from
        // the eye and y kept at the height. For example, eye x 0, corner x 100 and t 0.4 give x
        // 40. Any other t leaves the flattened corner as it is.
        if (t >= load_f64(rdram, cut_low) && t < load_f64(rdram, cut_high)) {
            points[i].at.x = eye.x + (points[i].at.x - eye.x) * t;
            points[i].at.z = eye.z + (points[i].at.z - eye.z) * t;
        }
    }
}

// The whole spans of the texture dropped from the coordinates of one triangle.
float wrap_offset(float largest, float smallest, float span) {
    if (largest >= span) return -span * static_cast<float>(abi::truncate_to_s32(largest / span));
    if (smallest <= -span) return static_cast<float>(abi::truncate_to_s32(smallest / span)) * span;
    return 0.0f;
}

// Inputs to a triangle's texture coordinates: the eye point, the node's scroll, the eye_shift
// factor, the wrap span, and the texel scale from texel_numerator over texel_scale.
struct TextureSpace {
    Vec3 eye;
    float scroll_s, scroll_t;
    double shift;
    float span;
    double scale;
};

void write_triangle(std::uint8_t* rdram, std::uint32_t area, const Point (&corners)[3], const Colour& colour,
                    const TextureSpace& space) {
    float s[3], t[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        // s follows world x and t follows world z, each minus eye_shift times the eye's
        // coordinate, plus the node's scroll.
        s[i] = static_cast<float>(static_cast<double>(corners[i].at.x) - static_cast<double>(space.eye.x) * space.shift) +
               space.scroll_s;
        t[i] = static_cast<float>(static_cast<double>(corners[i].at.z) - static_cast<double>(space.eye.z) * space.shift) +
               space.scroll_t;
    }
    const float s_offset = wrap_offset(std::fmax(s[0], std::fmax(s[1], s[2])), std::fmin(s[0], std::fmin(s[1], s[2])), space.span);
    const float t_offset = wrap_offset(std::fmax(t[0], std::fmax(t[1], t[2])), std::fmin(t[0], std::fmin(t[1], t[2])), space.span);
    const float threshold = load_f32(rdram, colour_threshold);
    // Colour and alpha pass through math::truncate_unsigned with colour_threshold before narrowing
    // to a byte.
    const auto colour_byte = [threshold](float value) { return static_cast<std::uint8_t>(math::truncate_unsigned(value, threshold)); };
    // Positions and texture coordinates are truncated toward zero and keep only their low 16 bits.
    const auto s16 = [](double value) { return static_cast<std::uint16_t>(abi::truncate_to_s32(value)); };
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Each vertex is 16 bytes: x, y and z as 16-bit values, a zero half word, s and t, then r,
        // g, b and alpha.
        const std::uint32_t v = area + 16 * i;
        vexo::store_u16(rdram, v + 0, s16(corners[i].at.x));
        vexo::store_u16(rdram, v + 2, s16(corners[i].at.y));
        vexo::store_u16(rdram, v + 4, s16(corners[i].at.z));
        vexo::store_u16(rdram, v + 6, 0);
        vexo::store_u16(rdram, v + 8, s16(static_cast<double>(s_offset + s[i]) * space.scale));
        vexo::store_u16(rdram, v + 10, s16(static_cast<double>(t_offset + t[i]) * space.scale));
        vexo::store_u8(rdram, v + 12, colour_byte(colour.r));
        vexo::store_u8(rdram, v + 13, colour_byte(colour.g));
        vexo::store_u8(rdram, v + 14, colour_byte(colour.b));
        vexo::store_u8(rdram, v + 15, colour_byte(corners[i].alpha));
    }
    // The list is given the area's address rather than a copy, so these vertices must stay in
    // place until the list is run.
    dl::append(rdram, 0x01003006, area);
    dl::append(rdram, 0x05000204, 0);
    vexo::store_u32(rdram, frame_vertices, load_u32(rdram, frame_vertices) + 3);
    vexo::store_u32(rdram, frame_triangles, load_u32(rdram, frame_triangles) + 1);
}

}  // namespace

// a0 node, a1 camera.
GAME_FUNCTION(layer_draw) {
    const std::uint32_t node = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera_record = vexo::arg_u32(ctx, 1);
    const std::uint32_t entry = load_u32(rdram, node + layer::node::entry);
    // A zero handle from tex_res_get ends the draw before any command is written.
    const std::uint32_t handle = abi::call(rdram, ctx, tex_res_get, {node + layer::node::texture, whole_file});
    if (handle == 0) return;
    std::uint32_t images = 0;
    std::uint32_t header = 0;
    {
        // tex_read_header fills 16 bytes: the image count at offset 0 and the header address at
        // offset 8.
        abi::StackFrame info(ctx, 16);
        abi::call(rdram, ctx, tex_read_header, {handle, info.at(0)});
        images = load_u32(rdram, info.at(0));
        header = load_u32(rdram, info.at(8));
    }
    // With no images, the modulo that chooses the image would divide by zero, so the layer is
    // skipped.
    if (images == 0) return;

    dl::append(rdram, 0xE7000000, 0);
    load_texture(rdram, ctx, node, entry, handle, images, header);
    const Colour colour = set_colours(rdram, ctx, entry, header);
    // Uses the raw frustum heights from the camera record, since the points are all flattened to
    // one height.
    const bool up = looking_up(rdram, camera_record);
    Point points[point_count];
    flatten_outline(rdram, ctx, node, camera_record, points);
    points[0].alpha = eye_opacity(rdram, node, entry, camera_record);
    // Only the eye is opaque; each corner gets alpha 0, so every triangle fades out toward its far
    // edge.
    for (std::uint32_t i = 1; i < point_count; ++i) points[i].alpha = 0.0f;

    const TextureSpace space{points[0].at,
                             load_f32(rdram, node + layer::node::scroll_s),
                             load_f32(rdram, node + layer::node::scroll_t),
                             load_f64(rdram, eye_shift),
                             load_f32(rdram, wrap_span),
                             load_f64(rdram, texel_numerator) / static_cast<double>(load_f32(rdram, texel_scale))};
    // Two vertex areas, chosen by the low bit of frame_buffer_index, alternate from frame to
    // frame.
    const std::uint32_t areas = node + layer::node::vertices +
                                layer::node::vertex_area_size * (load_u32(rdram, frame_buffer_index) & 1);
    const Vec3 p0 = points[0].at;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const Vec3 a = points[fan[k][0]].at;
        const Vec3 b = points[fan[k][1]].at;
        // n is the x-z cross product of the edges eye-to-a and a-to-b, whose sign gives the
        // triangle's winding on the plane. For p0 at x 0 z 0, a at x 0 z 10 and b at x 10 z 10: 10
        // * 10 - 0 * 0 = 100, so the triangle is facing.
        const float n = (a.z - p0.z) * (b.x - a.x) - (b.z - a.z) * (a.x - p0.x);
        // Written as !(n <= 0), so a NaN n counts as facing along with positive values.
        const bool facing = !(n <= 0.0f);
        // Facing triangles are drawn only when the camera looks up, and the others only when it
        // does not.
        if (facing != up) continue;
        const Point corners[3] = {points[0], points[fan[k][0]], points[fan[k][1]]};
        // Each fan slot k has its own vertex block at k * triangle_vertices_size, so skipped slots
        // leave theirs untouched.
        write_triangle(rdram, areas + layer::node::triangle_vertices_size * k, corners, colour, space);
    }
}

}  // namespace game
