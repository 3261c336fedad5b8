#pragma once
// Local data of the front end's widget kinds (the focus cursors, the view child and the
// effect objects its bursts make) and the creation blocks of the two screen transitions.

#include <cstdint>

#include "tween_records.hpp"

// The 240-byte local data the three focus cursor kinds share.
namespace game::uicursor {

inline constexpr std::uint32_t size = 240;

inline constexpr std::uint32_t mode = 0x00;
inline constexpr std::uint32_t plain_box = 0x04;  // box cursor: queue the four-band frame
inline constexpr std::uint32_t trail = 0x08;      // 8 rectangles, newest first; w 0 = empty
inline constexpr std::uint32_t trail_count = 8;
inline constexpr std::uint32_t trail_size = 0x80;
inline constexpr std::uint32_t trail_oldest = 0x78;
inline constexpr std::uint32_t margin_x = 0x88;  // f32
inline constexpr std::uint32_t margin_y = 0x8C;  // f32
inline constexpr std::uint32_t target = 0x90;
inline constexpr std::uint32_t old_target = 0x94;
inline constexpr std::uint32_t old_rect = 0x98;  // 4 f32
inline constexpr std::uint32_t glide = 0xA8;     // a four-component timed approach record
inline constexpr std::uint32_t glide_from = glide + tween::start(4);
inline constexpr std::uint32_t glide_current = glide + tween::current(4);
inline constexpr std::uint32_t glide_to = glide + tween::target(4);
inline constexpr std::uint32_t glide_time = glide + tween::remaining(4);
inline constexpr std::uint32_t glide_started = 0xDC;
inline constexpr std::uint32_t old_alpha = 0xE0;        // f32
inline constexpr std::uint32_t old_alpha_speed = 0xE4;  // f32
inline constexpr std::uint32_t phase = 0xE8;            // f32
inline constexpr std::uint32_t phase_speed = 0xEC;      // f32

// A rectangle: x, y, w, h as floats.
inline constexpr std::uint32_t rect_size = 16;
inline constexpr std::uint32_t rect_w = 0x08;

}  // namespace game::uicursor

// The view child's 64-byte local data.
namespace game::uiviewchild {

inline constexpr std::uint32_t size = 64;

inline constexpr std::uint32_t tag = 0x00;               // zero-terminated text
inline constexpr std::uint32_t mode = 0x04;              // 0 random, 1..6 that burst mode
inline constexpr std::uint32_t duration_request = 0x08;  // f32, negative = random
inline constexpr std::uint32_t count_request = 0x0C;
inline constexpr std::uint32_t first_id = 0x10;
inline constexpr std::uint32_t id_count = 0x14;
inline constexpr std::uint32_t idle = 0x18;
inline constexpr std::uint32_t bursts_left = 0x1C;  // 0 endless
inline constexpr std::uint32_t duration = 0x20;     // f32
inline constexpr std::uint32_t bag_count = 0x24;
inline constexpr std::uint32_t bag = 0x28;  // 6 words
inline constexpr std::uint32_t bag_size = 6;

// The {mode, duration request, count request} record of the set-up message.
inline constexpr std::uint32_t setup_mode = 0x0;
inline constexpr std::uint32_t setup_duration = 0x4;
inline constexpr std::uint32_t setup_count = 0x8;
inline constexpr std::uint32_t setup_size = 12;

// The {first id, id count} pair of the creation message.
inline constexpr std::uint32_t pair_first_id = 0x0;
inline constexpr std::uint32_t pair_id_count = 0x4;
inline constexpr std::uint32_t pair_size = 8;

}  // namespace game::uiviewchild

// A particle's 52-byte creation block, and the 128-byte local data that starts with a copy.
namespace game::uiparticle {

inline constexpr std::uint32_t recipe_size = 52;
inline constexpr std::uint32_t start_rect = 0x00;  // 4 f32
inline constexpr std::uint32_t end_rect = 0x10;    // 4 f32
inline constexpr std::uint32_t end_w = 0x18;
inline constexpr std::uint32_t end_h = 0x1C;
inline constexpr std::uint32_t move_time = 0x20;    // f32
inline constexpr std::uint32_t hold_factor = 0x24;  // f32
inline constexpr std::uint32_t delay = 0x28;        // f32
inline constexpr std::uint32_t play_once = 0x2C;
inline constexpr std::uint32_t flicker = 0x30;

inline constexpr std::uint32_t size = 128;
inline constexpr std::uint32_t opacity_tween = 0x34;  // one-component approach record
inline constexpr std::uint32_t opacity_current = opacity_tween + tween::current(1);
inline constexpr std::uint32_t rect_tween = 0x44;  // four-component approach record
inline constexpr std::uint32_t rect_current = rect_tween + tween::current(4);
inline constexpr std::uint32_t state = 0x78;      // state_* below
inline constexpr std::uint32_t pass_time = 0x7C;  // f32 length of one animation pass

inline constexpr std::uint32_t state_waiting = 0;
inline constexpr std::uint32_t state_fading_in = 1;
inline constexpr std::uint32_t state_holding = 2;
inline constexpr std::uint32_t state_fading_out = 3;

}  // namespace game::uiparticle

// A glow's 32-byte local data and a flicker's 4 bytes.
namespace game::uiglow {

inline constexpr std::uint32_t size = 32;
inline constexpr std::uint32_t target = 0x00;
inline constexpr std::uint32_t unused_zero = 0x04;
inline constexpr std::uint32_t unused_minus_one = 0x08;
inline constexpr std::uint32_t strength_tween = 0x0C;  // one-component approach record
inline constexpr std::uint32_t strength = strength_tween + tween::current(1);

inline constexpr std::uint32_t flicker_size = 4;
inline constexpr std::uint32_t flicker_target = 0x00;

}  // namespace game::uiglow

// The blocks the two screen transition kinds are created with (zeroed, then filled).
namespace game::uitransition {

inline constexpr std::uint32_t in_size = 80;
inline constexpr std::uint32_t in_duration = 0x00;  // f32
inline constexpr std::uint32_t in_plain = 0x08;
inline constexpr std::uint32_t in_end_message = 0x2C;
inline constexpr std::uint32_t in_item_id = 0x30;
inline constexpr std::uint32_t in_item_count = 0x34;

// The rest of the incoming transition's local data (the block copied in whole).
inline constexpr std::uint32_t in_parent_fade = 0x04;  // f32 per time unit
inline constexpr std::uint32_t in_ghost = 0x0C;
inline constexpr std::uint32_t in_ghost_rect = 0x10;  // x, y, w, h
inline constexpr std::uint32_t in_ghost_grow_w = 0x20;
inline constexpr std::uint32_t in_ghost_grow_h = 0x24;
inline constexpr std::uint32_t in_ghost_fade = 0x28;
inline constexpr std::uint32_t in_boxes = 0x38;  // 5 words: the morph or collapse boxes
inline constexpr std::uint32_t in_boxes_count = 5;
inline constexpr std::uint32_t in_built = 0x4C;

// A morph box's local data and its 48-byte creation block.
inline constexpr std::uint32_t morph_size = 68;
inline constexpr std::uint32_t morph_saved_box = 0x34;  // the item's box colour and alpha
inline constexpr std::uint32_t morph_item = 0x38;
inline constexpr std::uint32_t morph_duration = 0x3C;
inline constexpr std::uint32_t morph_fade = 0x40;
inline constexpr std::uint32_t morph_block_size = 48;
inline constexpr std::uint32_t morph_block_start = 0x00;
inline constexpr std::uint32_t morph_block_target = 0x10;
inline constexpr std::uint32_t morph_block_item = 0x20;

// A collapse box's local data.
inline constexpr std::uint32_t collapse_size = 60;
inline constexpr std::uint32_t collapse_fade = 0x34;
inline constexpr std::uint32_t collapse_duration = 0x38;

// Every glide record: a four-component timed approach record at the start of the data.
inline constexpr std::uint32_t glide_start = tween::start(4);
inline constexpr std::uint32_t glide_current = tween::current(4);
inline constexpr std::uint32_t glide_target = tween::target(4);

inline constexpr std::uint32_t out_size = 168;
inline constexpr std::uint32_t out_duration = 0x00;  // f32
inline constexpr std::uint32_t out_plain = 0x0C;
inline constexpr std::uint32_t out_focus = 0x10;
inline constexpr std::uint32_t out_marker_id = 0x1C;
inline constexpr std::uint32_t out_marker_count = 0x20;
inline constexpr std::uint32_t out_end_message = 0x9C;

// The rest of the outgoing transition's local data (the block copied in whole), which is also
// the record the incoming side finds saved.
inline constexpr std::uint32_t out_parent_fade = 0x04;  // f32 per time unit
inline constexpr std::uint32_t out_parent_dim = 0x08;   // f32 per time unit
inline constexpr std::uint32_t out_focus_scale_speed = 0x14;
inline constexpr std::uint32_t out_focus_fade = 0x18;
inline constexpr std::uint32_t out_ghost = 0x24;
inline constexpr std::uint32_t out_ghost_rect = 0x28;  // x, y, w, h
inline constexpr std::uint32_t out_ghost_grow_w = 0x38;
inline constexpr std::uint32_t out_ghost_grow_h = 0x3C;
inline constexpr std::uint32_t out_ghost_fade = 0x40;
inline constexpr std::uint32_t out_ghost_frame = 0x44;
inline constexpr std::uint32_t out_markers = 0x48;  // a box list
inline constexpr std::uint32_t out_ghost_image = 0xA0;
inline constexpr std::uint32_t out_ghost_colour = 0xA4;  // 3 bytes

// The marker's local data: a four-component timed approach record.
inline constexpr std::uint32_t marker_size = 52;
inline constexpr std::uint32_t marker_current = tween::current(4);
inline constexpr std::uint32_t marker_target = tween::target(4);
inline constexpr std::uint32_t marker_remaining = tween::remaining(4);

}  // namespace game::uitransition

static_assert(game::uicursor::glide_current == 0xB8 && game::uicursor::glide_time == 0xD8);
static_assert(game::uiparticle::rect_current == 0x54 && game::uiglow::strength == 0x10);
