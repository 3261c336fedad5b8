#pragma once
// The front-end object record (268 bytes) that every screen, panel, item, text and picture of
// the front end is, the 84-byte template objects are initialised from, and the globals of the
// pool that holds the records.

#include <cstdint>

namespace game::uiobj {

inline constexpr std::uint32_t size = 0x10C;

inline constexpr std::uint32_t id = 0x00;          // 0 is never found by the searches
inline constexpr std::uint32_t state = 0x04;       // state_* bits below; the others are the handlers'
inline constexpr std::uint32_t age = 0x08;         // f32, time accumulated by ticks
inline constexpr std::uint32_t timer = 0x0C;       // f32 countdown
inline constexpr std::uint32_t style = 0x10;       // behaviour bits
inline constexpr std::uint32_t handler = 0x14;     // game address of the first handler
inline constexpr std::uint32_t handler2 = 0x18;    // game address of the second handler
inline constexpr std::uint32_t routine = 0x1C;     // game address of the object's routine
inline constexpr std::uint32_t routine_arg = 0x20;
inline constexpr std::uint32_t nav_step = 0x24;    // 4 signed bytes, for messages 22, 23, 20, 21
inline constexpr std::uint32_t rel_x = 0x28;       // f32 fractions of the parent's effective size
inline constexpr std::uint32_t rel_y = 0x2C;
inline constexpr std::uint32_t rel_w = 0x30;       // f32, 0.0 fits the content
inline constexpr std::uint32_t rel_h = 0x34;
inline constexpr std::uint32_t text2 = 0x38;       // used when text is 0
inline constexpr std::uint32_t text = 0x3C;
inline constexpr std::uint32_t text_style = 0x40;
inline constexpr std::uint32_t text_scale_x = 0x44;  // f32
inline constexpr std::uint32_t text_scale_y = 0x48;  // f32
inline constexpr std::uint32_t brightness = 0x4C;    // f32
inline constexpr std::uint32_t colour = 0x50;        // 3 bytes: red, green, blue
inline constexpr std::uint32_t image = 0x54;         // s16 image id, 0 none
inline constexpr std::uint32_t image_frame = 0x58;   // f32
inline constexpr std::uint32_t image_speed = 0x5C;   // f32 frames per unit of time
inline constexpr std::uint32_t image_frames = 0x60;  // 0 = not read yet
inline constexpr std::uint32_t box_colour = 0x64;    // 3 bytes
inline constexpr std::uint32_t box_alpha = 0x67;     // byte, 0 = no box
inline constexpr std::uint32_t opacity = 0x68;       // f32
inline constexpr std::uint32_t scale_x = 0x6C;       // f32
inline constexpr std::uint32_t scale_y = 0x70;       // f32
inline constexpr std::uint32_t local_data = 0x74;    // the inline area or a heap block
inline constexpr std::uint32_t inline_data = 0x78;   // 40 bytes
inline constexpr std::uint32_t inline_data_size = 40;
inline constexpr std::uint32_t forward = 0xA0;       // receives messages 13 and 14 around ours
inline constexpr std::uint32_t link_a4 = 0xA4;
inline constexpr std::uint32_t cursor = 0xA8;        // cursor object marking the focus inside
inline constexpr std::uint32_t x = 0xB0;             // f32 effective rectangle
inline constexpr std::uint32_t y = 0xB4;
inline constexpr std::uint32_t w = 0xB8;
inline constexpr std::uint32_t h = 0xBC;
inline constexpr std::uint32_t eff_opacity = 0xC0;
inline constexpr std::uint32_t eff_scale_x = 0xC4;
inline constexpr std::uint32_t eff_scale_y = 0xC8;
inline constexpr std::uint32_t eff_text_style = 0xCC;
inline constexpr std::uint32_t eff_text_scale_x = 0xD0;
inline constexpr std::uint32_t eff_text_scale_y = 0xD4;
inline constexpr std::uint32_t eff_brightness = 0xD8;
inline constexpr std::uint32_t eff_colour = 0xDC;    // 3 bytes
inline constexpr std::uint32_t focus = 0xE0;         // the focused child, 0 none
inline constexpr std::uint32_t next = 0xE4;          // next sibling
inline constexpr std::uint32_t prev = 0xE8;          // previous sibling
inline constexpr std::uint32_t parent = 0xEC;        // 0 = a root
inline constexpr std::uint32_t tree_flags = 0xF0;
inline constexpr std::uint32_t children = 0xF4;      // the child list below
inline constexpr std::uint32_t text_buf = 0x108;     // text buffer the object owns, 0 none

// The child list at +0xF4: first and last child, the offsets of the sibling links it chains
// through, and the count.
inline constexpr std::uint32_t first_child = 0xF4;
inline constexpr std::uint32_t last_child = 0xF8;
inline constexpr std::uint32_t child_prev_link = 0xFC;   // always prev
inline constexpr std::uint32_t child_next_link = 0x100;  // always next
inline constexpr std::uint32_t child_count = 0x104;

// Bits of state.
inline constexpr std::uint32_t state_alive = 0x80000000;
inline constexpr std::uint32_t state_visible = 0x40000000;
inline constexpr std::uint32_t state_input_blocked = 0x20000000;

// Bits of tree_flags.
inline constexpr std::uint32_t tree_marked = 0x80000000;
inline constexpr std::uint32_t tree_marked_below = 0x40000000;  // this object or a descendant
inline constexpr std::uint32_t tree_activated = 0x20000000;

// Bits of style that the tree itself looks at.
inline constexpr std::uint32_t style_focusable = 0x1;
inline constexpr std::uint32_t style_inactive = 0x800;
inline constexpr std::uint32_t style_opens_level = 0x100000;
inline constexpr std::uint32_t style_closes_level = 0x200000;

// The pool that holds the records, and the counters of records taken and given back.
inline constexpr std::uint32_t pool = 0x80125E40;
inline constexpr std::uint32_t taken_count = 0x80102A00;
inline constexpr std::uint32_t returned_count = 0x80102A04;
// f32 start value of opacity, scales and brightness.
inline constexpr std::uint32_t unit_float = 0x800F5A6C;
// f32 the fade step multiplies into an object's effective opacity; set by the screen that fades.
inline constexpr std::uint32_t fade_factor = 0x80102A10;

}  // namespace game::uiobj

// The template an object is initialised from.
namespace game::uitemplate {

inline constexpr std::uint32_t size = 0x54;

inline constexpr std::uint32_t rel_x = 0x00;  // f32 x, y, w, h
inline constexpr std::uint32_t rel_y = 0x04;
inline constexpr std::uint32_t rel_w = 0x08;
inline constexpr std::uint32_t rel_h = 0x0C;
inline constexpr std::uint32_t box_alpha = 0x10;    // byte
inline constexpr std::uint32_t box_colour = 0x14;   // address of 3 bytes, 0 none
inline constexpr std::uint32_t colour = 0x18;       // address of 3 bytes, 0 none
inline constexpr std::uint32_t image = 0x1C;        // s16
inline constexpr std::uint32_t image_frame = 0x20;  // f32
inline constexpr std::uint32_t image_speed = 0x24;  // f32
inline constexpr std::uint32_t text_scale_x = 0x28; // f32
inline constexpr std::uint32_t text2 = 0x2C;
inline constexpr std::uint32_t text = 0x30;
inline constexpr std::uint32_t text_style = 0x34;
inline constexpr std::uint32_t style = 0x38;
inline constexpr std::uint32_t id = 0x3C;
inline constexpr std::uint32_t routine = 0x40;
inline constexpr std::uint32_t routine_arg = 0x44;
inline constexpr std::uint32_t handler = 0x48;
inline constexpr std::uint32_t handler2 = 0x4C;
inline constexpr std::uint32_t nav_step = 0x50;     // 4 bytes

}  // namespace game::uitemplate
