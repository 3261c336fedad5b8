/*
 * Gives names to the theme colour entries that the widget files use. Each name is an index into
 * the theme's colour table, not a colour. The widgets pass these indices to their colour setters,
 * together with kThemeAlpha or an explicit alpha. The file also holds two corner radii in dp that
 * all widgets share.
 */
#pragma once
// Indices of the theme colours the widgets name.

namespace vexoui::theme_index {

inline constexpr int kBackground3 = 2;
inline constexpr int kBGOverlay = 3;
inline constexpr int kModalOverlay = 4;
inline constexpr int kBGShadow = 5;
inline constexpr int kText = 7;
inline constexpr int kTextActive = 8;
inline constexpr int kTextDim = 9;
inline constexpr int kTextInactive = 10;
inline constexpr int kTextA50 = 14;
inline constexpr int kTextA80 = 15;
inline constexpr int kPrimary = 16;
inline constexpr int kPrimaryL = 17;
inline constexpr int kPrimaryD = 18;
inline constexpr int kPrimaryA20 = 20;
inline constexpr int kPrimaryA30 = 21;
inline constexpr int kSecondary = 24;
inline constexpr int kSecondaryL = 25;
inline constexpr int kSecondaryD = 26;
inline constexpr int kSecondaryA30 = 29;
inline constexpr int kSecondaryA80 = 31;
inline constexpr int kWarning = 32;
inline constexpr int kDanger = 40;
inline constexpr int kSuccess = 48;
inline constexpr int kBorder = 56;
inline constexpr int kBorderSoft = 57;
inline constexpr int kBorderHard = 58;
inline constexpr int kBorderSolid = 59;
inline constexpr int kElevated = 60;
inline constexpr int kElevatedSoft = 61;
inline constexpr int kElevatedBorder = 62;
inline constexpr int kElevatedBorderHard = 63;
inline constexpr int kTransparent = 64;
inline constexpr int kWhite = 73;
inline constexpr int kWhiteA5 = 74;
inline constexpr int kWhiteA20 = 75;
inline constexpr int kWhiteA80 = 78;
inline constexpr int kBW25 = 81;
inline constexpr int kBW50 = 82;

// Theme corner radii in dp.
inline constexpr float kSmallCornerRadius = 8.0f;
// Only kSmallCornerRadius is used by the widgets shown, on slider handles, text fields and
// elsewhere; this larger radius is for callers that want the theme's standard rounding.
inline constexpr float kCornerRadius = 12.0f;

// The alpha argument of the theme colour setters that keeps the theme entry's own alpha.
inline constexpr int kThemeAlpha = -1;

}  // namespace vexoui::theme_index
