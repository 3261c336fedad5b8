// Exports that set one style property each on a mod's style or element: each resolves its target
// and calls the Style setter of the same name with the remaining argument words.

#include "mod_api/exports.hpp"

#include "mod_api/mod_api.hpp"
#include "vexoui/style.hpp"

namespace vexoui::mod_api {

namespace {

using LengthSetter = void (Style::*)(float, Unit);
using AutoSetter = void (Style::*)();
using ColorSetter = void (Style::*)(Color);
using NumberSetter = void (Style::*)(float);

Style& target(const std::uint8_t* rdram, const MipsContext* ctx, const char* name) {
    return *resolve_target(arg_handle(rdram, ctx, 0, name));
}

void set_length(const std::uint8_t* rdram, const MipsContext* ctx, const char* name, LengthSetter setter) {
    Style& style = target(rdram, ctx, name);
    (style.*setter)(arg_float(rdram, ctx, 1, name), static_cast<Unit>(arg_u32(rdram, ctx, 2, name)));
}

void set_auto(const std::uint8_t* rdram, const MipsContext* ctx, const char* name, AutoSetter setter) {
    (target(rdram, ctx, name).*setter)();
}

void set_color(const std::uint8_t* rdram, const MipsContext* ctx, const char* name, ColorSetter setter) {
    Style& style = target(rdram, ctx, name);
    (style.*setter)(read_color(rdram, arg_u32(rdram, ctx, 1, name), name));
}

void set_number(const std::uint8_t* rdram, const MipsContext* ctx, const char* name, NumberSetter setter) {
    Style& style = target(rdram, ctx, name);
    (style.*setter)(arg_float(rdram, ctx, 1, name));
}

// Keyword values pass unchanged: the setter decides what an unknown one means.
template <typename Keyword>
void set_keyword(const std::uint8_t* rdram, const MipsContext* ctx, const char* name, void (Style::*setter)(Keyword)) {
    Style& style = target(rdram, ctx, name);
    (style.*setter)(static_cast<Keyword>(arg_u32(rdram, ctx, 1, name)));
}

}  // namespace

#define VEXOUI_LENGTH_EXPORT(word) \
    void vexoui_set_##word(std::uint8_t* rdram, MipsContext* ctx) { \
        set_length(rdram, ctx, "vexoui_set_" #word, &Style::set_##word); \
    }
#define VEXOUI_AUTO_EXPORT(word) \
    void vexoui_set_##word(std::uint8_t* rdram, MipsContext* ctx) { \
        set_auto(rdram, ctx, "vexoui_set_" #word, &Style::set_##word); \
    }
#define VEXOUI_COLOR_EXPORT(word) \
    void vexoui_set_##word(std::uint8_t* rdram, MipsContext* ctx) { \
        set_color(rdram, ctx, "vexoui_set_" #word, &Style::set_##word); \
    }
#define VEXOUI_NUMBER_EXPORT(word) \
    void vexoui_set_##word(std::uint8_t* rdram, MipsContext* ctx) { \
        set_number(rdram, ctx, "vexoui_set_" #word, &Style::set_##word); \
    }
#define VEXOUI_KEYWORD_EXPORT(word, Keyword) \
    void vexoui_set_##word(std::uint8_t* rdram, MipsContext* ctx) { \
        set_keyword<Keyword>(rdram, ctx, "vexoui_set_" #word, &Style::set_##word); \
    }

VEXOUI_LENGTH_EXPORT(left)
VEXOUI_LENGTH_EXPORT(top)
VEXOUI_LENGTH_EXPORT(right)
VEXOUI_LENGTH_EXPORT(bottom)
VEXOUI_LENGTH_EXPORT(width)
VEXOUI_LENGTH_EXPORT(height)
VEXOUI_LENGTH_EXPORT(min_width)
VEXOUI_LENGTH_EXPORT(min_height)
VEXOUI_LENGTH_EXPORT(max_width)
VEXOUI_LENGTH_EXPORT(max_height)
VEXOUI_LENGTH_EXPORT(padding)
VEXOUI_LENGTH_EXPORT(padding_left)
VEXOUI_LENGTH_EXPORT(padding_top)
VEXOUI_LENGTH_EXPORT(padding_right)
VEXOUI_LENGTH_EXPORT(padding_bottom)
VEXOUI_LENGTH_EXPORT(margin)
VEXOUI_LENGTH_EXPORT(margin_left)
VEXOUI_LENGTH_EXPORT(margin_top)
VEXOUI_LENGTH_EXPORT(margin_right)
VEXOUI_LENGTH_EXPORT(margin_bottom)
VEXOUI_LENGTH_EXPORT(border_width)
VEXOUI_LENGTH_EXPORT(border_left_width)
VEXOUI_LENGTH_EXPORT(border_top_width)
VEXOUI_LENGTH_EXPORT(border_right_width)
VEXOUI_LENGTH_EXPORT(border_bottom_width)
VEXOUI_LENGTH_EXPORT(border_radius)
VEXOUI_LENGTH_EXPORT(border_top_left_radius)
VEXOUI_LENGTH_EXPORT(border_top_right_radius)
VEXOUI_LENGTH_EXPORT(border_bottom_left_radius)
VEXOUI_LENGTH_EXPORT(border_bottom_right_radius)
VEXOUI_LENGTH_EXPORT(flex_basis)
VEXOUI_LENGTH_EXPORT(font_size)
VEXOUI_LENGTH_EXPORT(letter_spacing)
VEXOUI_LENGTH_EXPORT(line_height)
VEXOUI_LENGTH_EXPORT(gap)
VEXOUI_LENGTH_EXPORT(row_gap)
VEXOUI_LENGTH_EXPORT(column_gap)

VEXOUI_AUTO_EXPORT(width_auto)
VEXOUI_AUTO_EXPORT(height_auto)
VEXOUI_AUTO_EXPORT(margin_auto)
VEXOUI_AUTO_EXPORT(margin_left_auto)
VEXOUI_AUTO_EXPORT(margin_top_auto)
VEXOUI_AUTO_EXPORT(margin_right_auto)
VEXOUI_AUTO_EXPORT(margin_bottom_auto)
VEXOUI_AUTO_EXPORT(flex_basis_auto)

VEXOUI_COLOR_EXPORT(background_color)
VEXOUI_COLOR_EXPORT(border_color)
VEXOUI_COLOR_EXPORT(border_left_color)
VEXOUI_COLOR_EXPORT(border_top_color)
VEXOUI_COLOR_EXPORT(border_right_color)
VEXOUI_COLOR_EXPORT(border_bottom_color)
VEXOUI_COLOR_EXPORT(color)

VEXOUI_NUMBER_EXPORT(opacity)
VEXOUI_NUMBER_EXPORT(flex_grow)
VEXOUI_NUMBER_EXPORT(flex_shrink)

VEXOUI_KEYWORD_EXPORT(visibility, Visibility)
VEXOUI_KEYWORD_EXPORT(position, Position)
VEXOUI_KEYWORD_EXPORT(cursor, Cursor)
VEXOUI_KEYWORD_EXPORT(display, Display)
VEXOUI_KEYWORD_EXPORT(justify_content, JustifyContent)
VEXOUI_KEYWORD_EXPORT(flex_direction, FlexDirection)
VEXOUI_KEYWORD_EXPORT(align_items, AlignItems)
VEXOUI_KEYWORD_EXPORT(overflow, Overflow)
VEXOUI_KEYWORD_EXPORT(overflow_x, Overflow)
VEXOUI_KEYWORD_EXPORT(overflow_y, Overflow)
VEXOUI_KEYWORD_EXPORT(font_style, FontStyle)
VEXOUI_KEYWORD_EXPORT(font_weight, FontWeight)
VEXOUI_KEYWORD_EXPORT(text_align, TextAlign)
VEXOUI_KEYWORD_EXPORT(drag, Drag)
VEXOUI_KEYWORD_EXPORT(tab_index, TabIndex)

#undef VEXOUI_LENGTH_EXPORT
#undef VEXOUI_AUTO_EXPORT
#undef VEXOUI_COLOR_EXPORT
#undef VEXOUI_NUMBER_EXPORT
#undef VEXOUI_KEYWORD_EXPORT

}  // namespace vexoui::mod_api
