#pragma once
// What the sprite drawing of effect elements reads: the view record, the texture header, the
// shared quad, the frame's counters and the cartridge constants of fading and colours.

#include <cstdint>

namespace game::effect::draw {

// View record.
namespace view {
inline constexpr std::uint32_t index = 0x08;            // s32, 0..3
inline constexpr std::uint32_t no_viewer_ray = 0x24;    // word, non-zero: the ray never starts at the viewer's record
inline constexpr std::uint32_t monochrome = 0x120;      // word
inline constexpr std::uint32_t eye = 0x128;             // f32 x3
inline constexpr std::uint32_t matrix = 0x220;          // 4x4 f32
inline constexpr std::uint32_t distance_reference = 0x528; // f32
}  // namespace view

// Texture header filled by the header read.
namespace texture_header {
inline constexpr std::uint32_t frame_count = 0x0; // s32
inline constexpr std::uint32_t format = 0x8;      // address: u8 format code, u8 exponents at +2 and +3
inline constexpr std::uint32_t size = 12;
inline constexpr std::uint32_t format_code = 0x0;
inline constexpr std::uint32_t exponent_s = 0x2;
inline constexpr std::uint32_t exponent_t = 0x3;
}  // namespace texture_header

inline constexpr std::uint32_t ray_record_bytes = 0x50;  // the moving body the sight test moves
inline constexpr std::uint32_t sight_filter = 0x80126E20;

// Frame globals.
inline constexpr std::uint32_t frame_record = 0x8013DC68;  // word +0x114: start of the display list
inline constexpr std::uint32_t list_start = 0x114;
inline constexpr std::uint32_t list_capacity = 0x801149D4; // s32 commands
inline constexpr std::uint32_t list_reserve = 3000;        // commands kept free for the rest of the frame
inline constexpr std::uint32_t render_options = 0x801659C8; // word, bit option_alt_modes
inline constexpr std::uint32_t option_alt_modes = 0x1000;
inline constexpr std::uint32_t vertex_counter = 0x801381F0;
inline constexpr std::uint32_t triangle_counter = 0x801381E0;
inline constexpr std::uint32_t quad_vertices = 0x801388E0;
inline constexpr std::uint32_t matrix_pool = 0x8013DD98;   // 64-byte units for this frame

// Cartridge constants (f32 unless said).
inline constexpr std::uint32_t fade_in_rate = 0x800FA960;
inline constexpr std::uint32_t fade_in_cap = 0x800FA964;
inline constexpr std::uint32_t fade_out_rate = 0x800FA968;
inline constexpr std::uint32_t full_alpha = 0x800FA96C;     // also the first environment-colour cap
inline constexpr std::uint32_t life_share_cap = 0x800FA970;
inline constexpr std::uint32_t env_caps[3] = {0x800FA96C, 0x800FA978, 0x800FA980};
inline constexpr std::uint32_t prim_caps[3] = {0x800FA988, 0x800FA990, 0x800FA998};
inline constexpr std::uint32_t life_alpha_scale = 0x800FA9B8;
inline constexpr std::uint32_t fade_in_bias = 0x800FA9BC;
inline constexpr std::uint32_t fade_out_bias = 0x800FA9C0;
inline constexpr std::uint32_t distance_low = 0x800FA9C8;   // f64
inline constexpr std::uint32_t distance_high = 0x800FA9D0;  // f64
inline constexpr std::uint32_t far_fade_scale = 0x800FA9D8;
inline constexpr std::uint32_t far_fade_limit = 0x800FA9DC;
inline constexpr std::uint32_t near_fade_scale = 0x800FA9E0;
inline constexpr std::uint32_t near_fade_limit = 0x800FA9E4;
inline constexpr std::uint32_t band_scale = 0x800FA9E8;

// Definition flags the quad drawing reads.
inline constexpr std::uint32_t def_fades_with_life = 0x1;
inline constexpr std::uint32_t def_double_s = 0x100;
inline constexpr std::uint32_t def_double_t = 0x200;
inline constexpr std::uint32_t def_ground_modes = 0x400;
inline constexpr std::uint32_t def_blend_modes = 0x4000;
inline constexpr std::uint32_t def_sight_test = 0x80000;

// Parameter record bytes (definition word +0x38).
inline constexpr std::uint32_t param_distance_fade = 0x05;  // s8
inline constexpr std::uint32_t param_fade_in = 0x09;        // s8, -1 none
inline constexpr std::uint32_t param_fade_out = 0x0A;       // s8, -1 none
inline constexpr std::uint32_t param_render_selector = 0x0E; // s8

// Definition byte +0x08: the texture animation mode.
inline constexpr std::uint32_t animation_mode = 0x08;

// Colour record (definition word +0x34): end-of-life colours.
inline constexpr std::uint32_t end_prim = 0x06;  // u8 x3
inline constexpr std::uint32_t end_env = 0x09;   // u8 x3

// Element flags.
inline constexpr std::uint32_t flag_seen_view0 = 0x8;
inline constexpr std::uint32_t flag_below_ground = 0x800000;

}  // namespace game::effect::draw

namespace game::effect::draw_pass {

// View record.
inline constexpr std::uint32_t view_planes = 0x2F0;  // six planes for the volume test
inline constexpr std::uint32_t view_box_min = 0x350; // f32 x3
inline constexpr std::uint32_t view_box_max = 0x35C; // f32 x3

// Sprite culling radii (f32).
inline constexpr std::uint32_t cull_rise = 0x800FAA40;
inline constexpr std::uint32_t cull_spread = 0x800FAA44;

inline constexpr std::uint32_t node_manager = 0x8015B168;

// Element fields and flags the pass reads.
inline constexpr std::uint32_t flag_unculled = 0x400000;
inline constexpr std::uint32_t def_ground_mark = 0x100000;
inline constexpr std::uint32_t def_no_node_update = 0x10000;
inline constexpr std::uint32_t def_model = 0x14;  // word: the model's cartridge address, 0 for a sprite

// Type 4004 hands itself to the viewer's record while that record is in state 33.
inline constexpr std::uint16_t id_held_by_viewer = 4004;
inline constexpr std::uint32_t viewer_state = 0xCD0;
inline constexpr std::int32_t state_holding = 33;

// Other-mode commands around the pass.
inline constexpr std::uint32_t pipe_sync = 0xE7000000;
inline constexpr std::uint32_t alpha_dither = 0xE3001A01;
inline constexpr std::uint32_t alpha_dither_noise = 0x20;
inline constexpr std::uint32_t alpha_dither_off = 0x10;
inline constexpr std::uint32_t cycle_type = 0xE3000A01;
inline constexpr std::uint32_t cycle_one = 0;
inline constexpr std::uint32_t cycle_two = 0x100000;
inline constexpr std::uint32_t rgb_dither_noise = 0x80;
inline constexpr std::uint32_t rgb_dither_bayer = 0x40;
inline constexpr std::uint32_t geometry_clear = 0xD9F9FBFF;  // culling, lighting and texture generation off

}  // namespace game::effect::draw_pass

namespace game::effect::model_draw {

// Element fields: the two data chunks of a model element, 0 until loaded.
inline constexpr std::uint32_t first_chunk = 0x110;
inline constexpr std::uint32_t first_size = 0x114;
inline constexpr std::uint32_t second_chunk = 0x118;
inline constexpr std::uint32_t second_size = 0x11C;
inline constexpr std::uint32_t lighting_samples = 0x0E0;  // 24 bytes per frame parity
inline constexpr std::uint32_t lighting_sample_size = 24;

inline constexpr std::uint16_t id_waits_outside = 48;
inline constexpr std::uint32_t flag_hold = 0x10000;

inline constexpr std::uint32_t header_size = 0x20;
inline constexpr std::uint32_t header_tag = 0x800FA910;
inline constexpr std::uint32_t table_tag = 0x800FA924;
inline constexpr std::uint32_t first_tag = 0x800FA938;
inline constexpr std::uint32_t second_tag = 0x800FA94C;
inline constexpr std::uint32_t first_loader = 0x0025DC8C;
inline constexpr std::uint32_t second_loader = 0x0025DC50;

}  // namespace game::effect::model_draw

namespace game::effect::ground_mark {

inline constexpr std::uint32_t ray_lift = 0x800FA8E8;     // f32: the ray starts this far above the element
inline constexpr std::uint32_t ray_reach = 0x800FA8EC;    // f32: and ends this far below its start
inline constexpr std::uint32_t turn_angle = 0x800FA8F0;   // f32
inline constexpr std::uint32_t alpha_falloff = 0x800FA8F4;
inline constexpr std::uint32_t alpha_base = 0x800FA8F8;
inline constexpr std::uint32_t alpha_cap = 0x800FA8FC;
inline constexpr std::uint32_t size_scale = 0x800FA900;
inline constexpr std::uint32_t model_size_scale = 0x800FA904;
inline constexpr std::uint32_t size_falloff = 0x800FA908;

inline constexpr std::uint32_t hit = 0x80126FF0;          // word, non-zero after a hit
inline constexpr std::uint32_t hit_height = 0x80126FFC;   // f32
inline constexpr std::uint32_t hit_normal = 0x801270E0;   // f32 x3

inline constexpr std::uint32_t size_record = 0x24;        // definition word
inline constexpr std::uint32_t mark_size = 0x18;          // f32 in the size record
inline constexpr float position_bound = 20000.0f;

}  // namespace game::effect::ground_mark
