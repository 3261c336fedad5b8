#pragma once
// The looks the round pressable widgets (icon and pill buttons) share: a transparent border,
// the pointer, dim text that brightens on hover and focus, and a disabled state at half
// opacity that shows no pointer.

#include "theme_colors.hpp"
#include "vexoui/style.hpp"

namespace vexoui {

inline void set_round_pressable_looks(Style& base, Style& hover, Style& focus, Style& disabled, Style& hover_disabled) {
    using namespace theme_index;
    base.set_border_color(kTransparent, kThemeAlpha);
    base.set_cursor(Cursor::Pointer);
    base.set_color(kTextDim, kThemeAlpha);
    base.set_tab_index_auto();
    base.set_opacity(1);

    hover.set_color(kText, kThemeAlpha);
    focus.set_color(kText, kThemeAlpha);
    disabled.set_color(kTextDim, kThemeAlpha);
    disabled.set_cursor(Cursor::None);
    disabled.set_opacity(0.5f);
    hover_disabled.set_color(kTextDim, kThemeAlpha);
}

}  // namespace vexoui
