/*
 * Every declaration shares one signature, game memory plus the calling mod's register state, so
 * the exports can sit in one table; arguments and results pass only through that state. The bodies
 * shown read arguments with arg_u32, arg_handle and arg_float and resolve handles against a
 * context. On misuse they end the program through mod_error or a context error instead of
 * returning a failure code. The context exports take the context id in a0, while the element,
 * navigation and callback exports look handles up in the thread's open context.
 */
#pragma once
// The native functions behind the UI exports for mods, in the order they are registered. Each
// takes its arguments from the calling mod's registers and stack and writes its result back there.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace vexoui::mod_api {

// The new context's id goes to v0.
void vexoui_create_context(std::uint8_t* rdram, MipsContext* ctx);
// Opens the context whose id is in a0.
void vexoui_open_context(std::uint8_t* rdram, MipsContext* ctx);
// Closes the context whose id is in a0.
void vexoui_close_context(std::uint8_t* rdram, MipsContext* ctx);
// v0 gets -2 whatever is open; it names no context, and each export that takes a handle maps it to
// a root element itself.
void vexoui_context_root(std::uint8_t* rdram, MipsContext* ctx);
// a0 is the context id handed to show_context.
void vexoui_show_context(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_hide_context(std::uint8_t* rdram, MipsContext* ctx);
// a1 is the flag: any nonzero word, such as 2, counts as true; the same holds for the mouse
// variant.
void vexoui_set_context_captures_input(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_context_captures_mouse(std::uint8_t* rdram, MipsContext* ctx);
// a0 is the context; the new style's resource id goes to v0.
void vexoui_create_style(std::uint8_t* rdram, MipsContext* ctx);
// a0 is the context and a1 the parent handle: -1 gives no parent, -2 that context's root, and a
// plain style ends the program.
void vexoui_create_element(std::uint8_t* rdram, MipsContext* ctx);
// a0 is the parent handle and a1 the child's id; a parent that is not an element, or a child not
// under it, ends the program.
void vexoui_destroy_element(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_create_button(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_create_label(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_create_textinput(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_create_passwordinput(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_create_labelradio(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_create_slider(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_visibility(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_position(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_left(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_top(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_right(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_bottom(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_width(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_width_auto(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_height(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_height_auto(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_min_width(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_min_height(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_max_width(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_max_height(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_padding(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_padding_left(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_padding_top(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_padding_right(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_padding_bottom(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_margin(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_margin_left(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_margin_top(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_margin_right(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_margin_bottom(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_margin_auto(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_margin_left_auto(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_margin_top_auto(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_margin_right_auto(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_margin_bottom_auto(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_width(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_left_width(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_top_width(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_right_width(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_bottom_width(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_radius(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_top_left_radius(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_top_right_radius(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_bottom_left_radius(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_bottom_right_radius(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_background_color(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_color(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_left_color(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_top_color(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_right_color(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_border_bottom_color(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_color(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_cursor(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_opacity(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_display(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_justify_content(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_flex_grow(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_flex_shrink(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_flex_basis_auto(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_flex_basis(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_flex_direction(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_align_items(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_overflow(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_overflow_x(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_overflow_y(std::uint8_t* rdram, MipsContext* ctx);
// a0 is the element and a1 the address of a terminated string.
void vexoui_set_text(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_font_size(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_letter_spacing(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_line_height(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_font_style(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_font_weight(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_text_align(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_gap(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_row_gap(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_column_gap(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_drag(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_tab_index(std::uint8_t* rdram, MipsContext* ctx);
// Each getter takes the element in a0; the text getter returns the address of a new mod heap copy,
// or 0.
void vexoui_get_input_value_u32(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_get_input_value_float(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_get_input_text(std::uint8_t* rdram, MipsContext* ctx);
// The setters take the element in a0 and the value, or a string address, in a1.
void vexoui_set_input_value_u32(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_input_value_float(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_input_text(std::uint8_t* rdram, MipsContext* ctx);
// The three direction exports need an open context; a direction past the last one is ignored only
// after the element, and for vexoui_set_nav the target in a2, have been checked.
void vexoui_set_nav_auto(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_nav_none(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_set_nav(std::uint8_t* rdram, MipsContext* ctx);
// The words in a1 and a2 are stored with the open context's id; when the element's events run, the
// callback runner calls the stored function with the element id in a0, the event record in a1 and
// the user word in a2.
void vexoui_register_callback(std::uint8_t* rdram, MipsContext* ctx);
// a0 is the pixel address, a1 the width and a2 the height; for 16 by 8, 512 bytes are read. The
// new texture id goes to v0.
void vexoui_create_texture_rgba32(std::uint8_t* rdram, MipsContext* ctx);
// a0 is the address and a1 the byte count of an encoded image.
void vexoui_create_texture_image_bytes(std::uint8_t* rdram, MipsContext* ctx);
// a0 is the texture id; an id that is not live ends the program.
void vexoui_destroy_texture(std::uint8_t* rdram, MipsContext* ctx);
void vexoui_create_imageview(std::uint8_t* rdram, MipsContext* ctx);
// a0 is the element and a1 the texture id, turned into that texture's source name without a
// lookup.
void vexoui_set_imageview_texture(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace vexoui::mod_api
