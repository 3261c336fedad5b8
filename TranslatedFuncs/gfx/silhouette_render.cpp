// The ground silhouette of an object: its model rendered from a fixed offset as a flat
// grey shape into a small 8-bit image, the frame's colour image, viewport and scissor
// restored, and the image laid on the ground as a decal.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "dl_count.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "model_block_records.hpp"
#include "model_draw_parts.hpp"
#include "silhouette_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_u32;
namespace sil = silhouette;

// The float here serves as both the x and z of the offset direction v, and the one at offset_y as
// its y. v sets the shade through its dot product with the reference vector, and v times
// eye_distance places the eye.
constexpr std::uint32_t offset_xz = 0x800FA0BC;
constexpr std::uint32_t offset_y = 0x800FA0C0;
constexpr std::uint32_t viewport_scale = 0x800FA0C4;
constexpr std::uint32_t scissor_scale = 0x800FA0C8;
constexpr std::uint32_t shade_scale = 0x800FA0CC;
constexpr std::uint32_t shade_floor = 0x800FA0D0;
constexpr std::uint32_t shade_base = 0x800FA0D4;
constexpr std::uint32_t shade_bound = 0x800FA0D8;
constexpr std::uint32_t eye_distance = 0x800FA0DC;
constexpr std::uint32_t image_scale = 0x800FA0E0;
constexpr std::uint32_t screen_scissor_scale = 0x800FA0E4;
constexpr std::uint32_t decal_lift = 0x800FA0E8;
constexpr std::uint32_t reference_vector = 0x80103A90;

// Index of the current frame step. end_image uses it to pick the view record's 64-byte projection
// and 16-byte viewport for this step.
constexpr std::uint32_t frame_step = 0x80104E6C;
constexpr std::uint32_t frame_buffer = 0x110;  // in the frame record
constexpr std::uint32_t screen_width = 0x801149E0;
constexpr std::uint32_t screen_height = 0x801149E4;
constexpr std::uint32_t view_frame_block = 0x08;  // in the view record
constexpr std::uint32_t view_viewport = 0x2B0;    // 16 bytes per frame step
constexpr std::uint32_t view_projection = 0x380;  // 64 bytes per frame step
// Visible-part bits of the object, read as a u16 and tested by element_shown for each model
// element.
constexpr std::uint32_t object_sub_record_bits = object::brain + 0x11A;  // u16

constexpr std::uint32_t min_free_commands = 3000;

constexpr std::uint32_t set_colour_image_i8 = 0xFF880000;
constexpr std::uint32_t set_colour_image_rgba16 = 0xFF100000;
constexpr std::uint32_t load_viewport = 0xDC080008;
constexpr std::uint32_t set_scissor = 0xED000000;
constexpr std::uint32_t set_cycle = 0xE3000A01;
constexpr std::uint32_t fill_cycle = 0x300000;
constexpr std::uint32_t two_cycles = 0x100000;
constexpr std::uint32_t set_dither = 0xE3001801;
constexpr std::uint32_t mtx_load_projection = 0xDA380007;
constexpr std::uint32_t set_fill_colour = 0xF7000000;
constexpr std::uint32_t fill_rect = 0xF6000000;
constexpr std::uint32_t combine_w0 = 0xFCFFFFFF;
constexpr std::uint32_t combine_shade = 0xFFFE793C;
constexpr std::uint32_t combine_primitive = 0xFFFDF6FB;
constexpr std::uint32_t silhouette_rendermode = 0x0C084000;
constexpr std::uint32_t clear_geometry = 0xD9D8FBFB;
constexpr std::uint32_t cull_back = 0x400;

// Counts used commands as 8-byte words between the frame list's start and dl_ptr. For example,
// start 0x1000 and dl_ptr 0x1800 give 256 used, and with a capacity of 4000 that leaves 3744 free,
// which passes the 3000 minimum.
bool list_has_room(const std::uint8_t* rdram) {
    const std::uint32_t start = load_u32(rdram, load_u32(rdram, gfx_state::frame_record) + gfx_state::frame_list_start);
    const std::uint32_t used = (load_u32(rdram, gfx_state::dl_ptr) - start) >> 3;
    return load_u32(rdram, gfx_state::list_capacity) - used >= min_free_commands;
}

// Marks both the combine cache and the rendermode cache as none_cached. Any code that compares
// against these caches then cannot take the modes written here as still current.
void forget_cached_modes(std::uint8_t* rdram) {
    vexo::store_u32(rdram, gfx_state::combine_cache, static_cast<std::uint32_t>(gfx_state::none_cached));
    vexo::store_u32(rdram, gfx_state::rendermode_cache, static_cast<std::uint32_t>(gfx_state::none_cached));
}

std::uint32_t to_int(float value) { return math::truncate_word(value); }

// Points the RDP at the silhouette image, clears it and sets up its viewport.
void begin_image(std::uint8_t* rdram, std::uint32_t image, std::uint32_t n) {
    const float scissor = load_f32(rdram, scissor_scale);
    const auto nf = static_cast<float>(n);
    // Scale words (n*4, n*4, 0x3FF, 0) followed by translate words. For n = 64 the words are 256,
    // 256, 0x3FF, 0, 128, then the scaled y translate, 0, 0.
    const std::uint16_t viewport[8] = {static_cast<std::uint16_t>(n * 4), static_cast<std::uint16_t>(n * 4), 0x3FF, 0,
                                       static_cast<std::uint16_t>(n * 2),
                                       static_cast<std::uint16_t>(to_int(nf * load_f32(rdram, viewport_scale) * scissor)),
                                       0, 0};
    // Stored as eight u16 values, filling the 16-byte viewport record that load_viewport points
    // at.
    for (std::uint32_t i = 0; i < 8; ++i) vexo::store_u16(rdram, sil::viewport + 2 * i, viewport[i]);
    // Lower-right scissor corner, the same for x and y, kept to 12 bits.
    const std::uint32_t m = to_int(nf * scissor) & 0xFFF;
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    // Image width minus one goes in the low 12 bits, so n = 128 stores 127.
    gbi::append(rdram, set_colour_image_i8 | ((n - 1) & 0xFFF), image);
    gbi::append(rdram, load_viewport, sil::viewport);
    // Corner x goes in bits 12 to 23 and corner y in the low 12 bits. The upper-left corner stays
    // zero.
    gbi::append(rdram, set_scissor, m << 12 | m);
    // Fill mode for the clear that follows. The cycle word is set back to 0 after the next sync.
    gbi::append(rdram, set_cycle, fill_cycle);
    gbi::append(rdram, combine_w0, combine_shade);
    gbi::append(rdram, gbi::set_rendermode, 0);
    gbi::append(rdram, set_fill_colour, 0);
    // Multiplying by 0x4004 sets n<<2 in both the bit-12 field and the low field, which is n in
    // 10.2 fixed point for x and y. For n = 64 this gives 0x100100.
    gbi::append(rdram, fill_rect | ((n & 0x3FF) * 0x4004), 0);
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, set_cycle, 0);
    // The dither word depends on mode_word: 0xC0 when it is zero, 0x80 otherwise. end_image uses a
    // different pair.
    gbi::append(rdram, set_dither, load_u32(rdram, gfx_state::mode_word) == 0 ? 0xC0 : 0x80);
}

// Back to the frame's colour image, the view's projection and viewport and the screen's
// scissor.
void end_image(std::uint8_t* rdram, std::uint32_t view) {
    const std::uint32_t step = load_u32(rdram, frame_step);
    const std::uint32_t block = load_u32(rdram, view + view_frame_block);
    const std::uint32_t width = load_u32(rdram, screen_width);
    const std::uint32_t height = load_u32(rdram, screen_height);
    const float scale = load_f32(rdram, screen_scissor_scale);
    // The signed cast makes a zero width give -1 rather than a huge unsigned value. For example,
    // width 320 with a scale of 4.0 gives 1276, which is 0x4FC.
    const std::uint32_t sx = to_int(static_cast<float>(static_cast<std::int32_t>(width - 1)) * scale) & 0xFFF;
    const std::uint32_t sy = to_int(static_cast<float>(static_cast<std::int32_t>(height - 1)) * scale) & 0xFFF;
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    // Restores the view's projection for this frame step, 64 bytes per step from offset 0x380 of
    // the view's frame block.
    gbi::append(rdram, mtx_load_projection, block + view_projection + 64 * step);
    // Returns the colour image to the frame record's 16-bit buffer at full screen width.
    gbi::append(rdram, set_colour_image_rgba16 | ((width - 1) & 0xFFF),
                load_u32(rdram, load_u32(rdram, gfx_state::frame_record) + frame_buffer));
    gbi::append(rdram, set_cycle, two_cycles);
    gbi::append(rdram, set_dither, load_u32(rdram, gfx_state::mode_word) != 0 ? 0x80 : 0x40);
    gbi::append(rdram, load_viewport, block + view_viewport + 16 * step);
    gbi::append(rdram, set_scissor, sx << 12 | sy);
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
}

// Whether a model element of part byte `b` is drawn for the object's visible-part bits.
bool element_shown(std::uint8_t b, std::uint16_t bits) {
    // Bit 2 switches to the alternate visibility bits, and the low two bits pick the kind. Kind 0
    // always draws; kind 1 needs bit 0x100; kind 2 needs 0x8, or 0x2 when alternate; kind 3 needs
    // 0x80, or 0x20 when alternate. For example, b = 6 draws only if bit 0x2 is set.
    const bool alternate = (b & 4) != 0;
    switch (b & 3) {
        case 0: return true;
        case 1: return (bits & 0x100) != 0;
        case 2: return (bits & (alternate ? 0x2 : 0x8)) != 0;
        default: return (bits & (alternate ? 0x20 : 0x80)) != 0;
    }
}

// Holds the entry arguments in call order: a0 to a3, then stack words 1 and 4.
struct Model {
    std::uint32_t source;
    std::uint32_t handle;
    std::uint32_t matrix;
    bool segment1;
    std::uint32_t segment2;
    std::uint32_t object;
};

void draw_model(std::uint8_t* rdram, MipsContext* ctx, const Model& model, std::uint32_t shade) {
    // The segment-1 flag chooses between a segment-1 moveword and a modelview matrix load for the
    // same matrix word.
    gbi::append(rdram, model.segment1 ? gbi::moveword_segment1 : gbi::mtx_load_modelview, model.matrix);
    forget_cached_modes(rdram);
    // A zero segment-2 base falls back to the model source's default.
    const std::uint32_t segment2 =
        model.segment2 != 0 ? model.segment2 : model_parts::default_segment2_base(rdram, ctx, model.source);
    gbi::append(rdram, gbi::moveword_segment2, segment2);
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, gbi::set_tlut_mode, 0);
    // Copies the shade byte into all four colour bytes, so 0x40 becomes 0x40404040: a grey whose
    // alpha equals the shade.
    gbi::append(rdram, gbi::set_prim_color, shade * 0x01010101u);
    gbi::append(rdram, combine_w0, combine_primitive);
    // Keeps the current fog_blend_shade bits in the silhouette's render mode.
    gbi::append(rdram, gbi::set_rendermode, silhouette_rendermode | load_u32(rdram, gfx_state::fog_blend_shade));
    gbi::append(rdram, clear_geometry, 0);
    gbi::append(rdram, gbi::geometry_keep_all, cull_back);
    const std::uint16_t bits = vexo::load_u16(rdram, model.object + object_sub_record_bits);
    const std::uint32_t block = model_parts::block_of(rdram, model.handle);
    const std::int32_t count = model_parts::part_count(rdram, block);
    // Elements hidden by the object's bits are skipped. Each element that is drawn is also passed
    // to the drawn-list counter.
    for (std::int32_t i = 0; i < count; ++i) {
        const model_parts::Part part = model_parts::part(rdram, ctx, block, i);
        if (!element_shown(vexo::load_u8(rdram, part.material + material::part_kind), bits)) continue;
        gbi::append(rdram, gbi::call_dl, part.display_list);
        gfx_counting::count_drawn_list(rdram, ctx, part.display_list);
    }
}

}  // namespace

// a0 model-source handle, a1 model handle, a2 matrix word, a3 segment-1 flag; stack:
// sp+0x14 segment-2 base (0: the source's default), sp+0x1C view record, sp+0x20 object.
GAME_FUNCTION(gfx_silhouette_render) {
    const std::uint32_t image_handle = load_u32(rdram, sil::image_handle);
    // Without both the image handle and the mesh handle, nothing is appended at all.
    if (image_handle == 0 || load_u32(rdram, sil::mesh_handle) == 0) return;
    if (!list_has_room(rdram)) return;
    const Model model{vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3) != 0,
                      vexo::stack_arg_u32(rdram, ctx, 1), vexo::stack_arg_u32(rdram, ctx, 4)};
    const std::uint32_t view = vexo::stack_arg_u32(rdram, ctx, 3);
    // The image side is 64 pixels when util_mem_size equals small_memory, and 128 otherwise.
    const std::uint32_t n = abi::call(rdram, ctx, game::util_mem_size, {}) == sil::small_memory ? 64 : 128;
    const std::uint32_t image = sil::aligned_image(load_u32(rdram, image_handle));
    begin_image(rdram, image, n);

    const float side = load_f32(rdram, offset_xz);
    const math::Vec3 v{side, load_f32(rdram, offset_y), side};
    const math::Vec3 ref = math::load_vec3(rdram, reference_vector);
    // The shade is the dot product of the reference vector and v, times shade_scale, clamped from
    // below at shade_floor.
    float lit = (ref.x * v.x + ref.y * v.y + ref.z * v.z) * load_f32(rdram, shade_scale);
    const float floor = load_f32(rdram, shade_floor);
    if (lit < floor) lit = floor;
    // The clamped value is offset by shade_base and converted with shade_bound. Only the low byte
    // is kept.
    const std::uint32_t shade = math::truncate_unsigned(lit + load_f32(rdram, shade_base), load_f32(rdram, shade_bound)) & 0xFF;

    const std::uint32_t pos_at = model.object + object::position;
    const math::Vec3 pos = math::load_vec3(rdram, pos_at);
    const float distance = load_f32(rdram, eye_distance);
    const float k = load_f32(rdram, image_scale);
    constexpr std::uint32_t m = 64;
    // Above the 0x20-byte argument area sit five 64-byte float matrices, then the eye vector.
    abi::StackFrame frame(ctx, 0x20 + 5 * m + math::vec3_bytes + 4);
    const std::uint32_t look = frame.at(0x20), identity = look + m, scale = identity + m, turned = scale + m;
    const std::uint32_t product = turned + m, eye = product + m;
    // The eye is distance units from the object's position along v.
    math::store_vec3(rdram, eye, {pos.x + v.x * distance, pos.y + v.y * distance, pos.z + v.z * distance});
    abi::call(rdram, ctx, game::math_mtx_lookat, {look, eye, pos_at, reference_vector});
    abi::call(rdram, ctx, game::math_mtx_identity, {identity});
    // Negating k on x mirrors the image horizontally while scaling all three axes by k.
    abi::call(rdram, ctx, game::math_mtx_scale, {scale, math::bits(-k), math::bits(k), math::bits(k)});
    // The product is formed as the look matrix times identity, then times the scale.
    abi::call(rdram, ctx, game::math_mtx_mul, {turned, look, identity});
    abi::call(rdram, ctx, game::math_mtx_mul, {product, turned, scale});
    abi::call(rdram, ctx, game::math_mtx_op_b, {product});

    // Takes one matrix unit from the silhouette pool. If the pool returns zero, the model is not
    // drawn and the decal is skipped, but end_image still runs so the frame's image, viewport and
    // scissor are restored.
    const std::uint32_t unit = abi::call(rdram, ctx, game::gfx_mtx_take, {sil::matrix_pool, 1});
    if (unit != 0) {
        // Converts the float product into the pool unit before it is loaded as the projection.
        abi::call(rdram, ctx, game::math_mtx_f2l_u, {product, unit});
        gbi::append(rdram, mtx_load_projection, unit);
        draw_model(rdram, ctx, model, shade);
    }
    end_image(rdram, view);
    if (unit == 0) return;
    // Lays the image at the object's position, seen from the eye, with scale k and the raw
    // decal_lift word. The last argument is 1 only for the 128-pixel image.
    abi::call(rdram, ctx, game::gfx_draw_immediate,
              {image, pos_at, eye, 0, math::bits(k), load_u32(rdram, decal_lift), n == 128 ? 1u : 0u});
    forget_cached_modes(rdram);
}

}  // namespace game
