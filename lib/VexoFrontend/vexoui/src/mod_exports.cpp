/*
 * Builds the table of mod-callable exports and registers each entry with the overlay system by
 * name. Each entry pairs a string with a function pointer, and both come from one token, so the
 * registered name always equals the C++ function's identifier in mod_api. Image exports sit in a
 * separate table with their own entry point, so they can be registered without the rest of the UI
 * exports. register_mod_ui_exports registers both tables: the UI table first, then the image
 * table. A function defined in mod_api is callable by mods only once its name appears in one of
 * these tables.
 */
#include "vexoui/mod_exports.hpp"

#include "mod_api/exports.hpp"
#include "vexo/overlays.hpp"
#include "vexoui/mod_images.hpp"

namespace vexoui {

namespace {

// One registration record. name points at a string literal, so the table needs no storage of its
// own and stays constexpr.
struct Export {
    const char* name;
    MipsFunction function;
};

// Stringizing the argument keeps the two fields in step: VEXOUI_EXPORT(vexoui_set_left) yields
// {"vexoui_set_left", &mod_api::vexoui_set_left}. A misspelt name fails to compile instead of
// registering a wrong string.
#define VEXOUI_EXPORT(name) Export{#name, &mod_api::name}

// Entries are registered in the order listed here. Adding an export means defining it in mod_api
// and adding one line here; without that line, mods cannot reach the function even though it
// compiles.
constexpr Export kExports[] = {
    VEXOUI_EXPORT(vexoui_create_context),
    VEXOUI_EXPORT(vexoui_open_context),
    VEXOUI_EXPORT(vexoui_close_context),
    VEXOUI_EXPORT(vexoui_context_root),
    VEXOUI_EXPORT(vexoui_show_context),
    VEXOUI_EXPORT(vexoui_hide_context),
    VEXOUI_EXPORT(vexoui_set_context_captures_input),
    VEXOUI_EXPORT(vexoui_set_context_captures_mouse),
    VEXOUI_EXPORT(vexoui_create_style),
    VEXOUI_EXPORT(vexoui_create_element),
    VEXOUI_EXPORT(vexoui_destroy_element),
    VEXOUI_EXPORT(vexoui_create_button),
    VEXOUI_EXPORT(vexoui_create_label),
    VEXOUI_EXPORT(vexoui_create_textinput),
    VEXOUI_EXPORT(vexoui_create_passwordinput),
    VEXOUI_EXPORT(vexoui_create_labelradio),
    VEXOUI_EXPORT(vexoui_create_slider),
    VEXOUI_EXPORT(vexoui_set_visibility),
    VEXOUI_EXPORT(vexoui_set_position),
    VEXOUI_EXPORT(vexoui_set_left),
    VEXOUI_EXPORT(vexoui_set_top),
    VEXOUI_EXPORT(vexoui_set_right),
    VEXOUI_EXPORT(vexoui_set_bottom),
    VEXOUI_EXPORT(vexoui_set_width),
    VEXOUI_EXPORT(vexoui_set_width_auto),
    VEXOUI_EXPORT(vexoui_set_height),
    VEXOUI_EXPORT(vexoui_set_height_auto),
    VEXOUI_EXPORT(vexoui_set_min_width),
    VEXOUI_EXPORT(vexoui_set_min_height),
    VEXOUI_EXPORT(vexoui_set_max_width),
    VEXOUI_EXPORT(vexoui_set_max_height),
    VEXOUI_EXPORT(vexoui_set_padding),
    VEXOUI_EXPORT(vexoui_set_padding_left),
    VEXOUI_EXPORT(vexoui_set_padding_top),
    VEXOUI_EXPORT(vexoui_set_padding_right),
    VEXOUI_EXPORT(vexoui_set_padding_bottom),
    VEXOUI_EXPORT(vexoui_set_margin),
    VEXOUI_EXPORT(vexoui_set_margin_left),
    VEXOUI_EXPORT(vexoui_set_margin_top),
    VEXOUI_EXPORT(vexoui_set_margin_right),
    VEXOUI_EXPORT(vexoui_set_margin_bottom),
    VEXOUI_EXPORT(vexoui_set_margin_auto),
    VEXOUI_EXPORT(vexoui_set_margin_left_auto),
    VEXOUI_EXPORT(vexoui_set_margin_top_auto),
    VEXOUI_EXPORT(vexoui_set_margin_right_auto),
    VEXOUI_EXPORT(vexoui_set_margin_bottom_auto),
    VEXOUI_EXPORT(vexoui_set_border_width),
    VEXOUI_EXPORT(vexoui_set_border_left_width),
    VEXOUI_EXPORT(vexoui_set_border_top_width),
    VEXOUI_EXPORT(vexoui_set_border_right_width),
    VEXOUI_EXPORT(vexoui_set_border_bottom_width),
    VEXOUI_EXPORT(vexoui_set_border_radius),
    VEXOUI_EXPORT(vexoui_set_border_top_left_radius),
    VEXOUI_EXPORT(vexoui_set_border_top_right_radius),
    VEXOUI_EXPORT(vexoui_set_border_bottom_left_radius),
    VEXOUI_EXPORT(vexoui_set_border_bottom_right_radius),
    VEXOUI_EXPORT(vexoui_set_background_color),
    VEXOUI_EXPORT(vexoui_set_border_color),
    VEXOUI_EXPORT(vexoui_set_border_left_color),
    VEXOUI_EXPORT(vexoui_set_border_top_color),
    VEXOUI_EXPORT(vexoui_set_border_right_color),
    VEXOUI_EXPORT(vexoui_set_border_bottom_color),
    VEXOUI_EXPORT(vexoui_set_color),
    VEXOUI_EXPORT(vexoui_set_cursor),
    VEXOUI_EXPORT(vexoui_set_opacity),
    VEXOUI_EXPORT(vexoui_set_display),
    VEXOUI_EXPORT(vexoui_set_justify_content),
    VEXOUI_EXPORT(vexoui_set_flex_grow),
    VEXOUI_EXPORT(vexoui_set_flex_shrink),
    VEXOUI_EXPORT(vexoui_set_flex_basis_auto),
    VEXOUI_EXPORT(vexoui_set_flex_basis),
    VEXOUI_EXPORT(vexoui_set_flex_direction),
    VEXOUI_EXPORT(vexoui_set_align_items),
    VEXOUI_EXPORT(vexoui_set_overflow),
    VEXOUI_EXPORT(vexoui_set_overflow_x),
    VEXOUI_EXPORT(vexoui_set_overflow_y),
    VEXOUI_EXPORT(vexoui_set_text),
    VEXOUI_EXPORT(vexoui_set_font_size),
    VEXOUI_EXPORT(vexoui_set_letter_spacing),
    VEXOUI_EXPORT(vexoui_set_line_height),
    VEXOUI_EXPORT(vexoui_set_font_style),
    VEXOUI_EXPORT(vexoui_set_font_weight),
    VEXOUI_EXPORT(vexoui_set_text_align),
    VEXOUI_EXPORT(vexoui_set_gap),
    VEXOUI_EXPORT(vexoui_set_row_gap),
    VEXOUI_EXPORT(vexoui_set_column_gap),
    VEXOUI_EXPORT(vexoui_set_drag),
    VEXOUI_EXPORT(vexoui_set_tab_index),
    VEXOUI_EXPORT(vexoui_get_input_value_u32),
    VEXOUI_EXPORT(vexoui_get_input_value_float),
    VEXOUI_EXPORT(vexoui_get_input_text),
    VEXOUI_EXPORT(vexoui_set_input_value_u32),
    VEXOUI_EXPORT(vexoui_set_input_value_float),
    VEXOUI_EXPORT(vexoui_set_input_text),
    VEXOUI_EXPORT(vexoui_set_nav_auto),
    VEXOUI_EXPORT(vexoui_set_nav_none),
    VEXOUI_EXPORT(vexoui_set_nav),
    VEXOUI_EXPORT(vexoui_register_callback),
};

// Texture and image-view exports. register_mod_image_exports reads only this table, so it can be
// called alone.
constexpr Export kImageExports[] = {
    VEXOUI_EXPORT(vexoui_create_texture_rgba32),
    VEXOUI_EXPORT(vexoui_create_texture_image_bytes),
    VEXOUI_EXPORT(vexoui_destroy_texture),
    VEXOUI_EXPORT(vexoui_create_imageview),
    VEXOUI_EXPORT(vexoui_set_imageview_texture),
};

#undef VEXOUI_EXPORT

}  // namespace

// Registers only the five image-related exports, in table order.
void register_mod_image_exports() {
    for (const Export& entry : kImageExports) vexo::overlays::register_base_export(entry.name, entry.function);
}

// Registers the general UI table and then the image table, so one call exposes every export listed
// in this file.
void register_mod_ui_exports() {
    for (const Export& entry : kExports) vexo::overlays::register_base_export(entry.name, entry.function);
    register_mod_image_exports();
}

}  // namespace vexoui
