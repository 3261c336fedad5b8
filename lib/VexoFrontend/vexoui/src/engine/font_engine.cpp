/*
 * Loads font faces with FreeType and answers text measurement and glyph placement for a computed
 * font. Each call first picks a primary face by family, style and weight. It then maps every
 * decoded code point to a face and glyph, trying other loaded faces when the primary lacks that
 * glyph. Metrics, advances, glyph bitmaps and code point mappings are cached per face and pixel
 * size, and rendered coverage is packed into the atlas whose slots layout_glyphs hands out. Faces
 * and their info entries are appended together, so one index names both.
 */
#include "vexoui/engine/font_engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "vexoui/engine/utf8.hpp"

namespace vexoui::engine {

namespace {

// 64 MiB; larger files are refused before any bytes are read.
constexpr std::uintmax_t kMaxFontFileBytes = 64u << 20;
constexpr int kMaxPixelSize = 256;

// A non-finite size falls back to 16; other sizes are rounded and clamped to 1..256, so 13.6 gives
// 14 and 300 gives 256.
int pixel_size(const ComputedValues& font) {
    float size = std::isfinite(font.font_size) ? std::round(font.font_size) : 16.f;
    return static_cast<int>(std::clamp(size, 1.f, static_cast<float>(kMaxPixelSize)));
}

// Case-insensitive ASCII compare; strings of different length never match.
bool same_family(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The face index goes in bits 48 and up, the pixel size in bits 32..47 (sizes are at most 256),
// and the glyph index in the low 32 bits.
std::uint64_t glyph_key(std::size_t face, int px, unsigned glyph) {
    return (std::uint64_t{face} << 48) | (std::uint64_t(px) << 32) | glyph;
}

struct Face {
    FT_Face face = nullptr;
    std::vector<std::uint8_t> bytes;  // FreeType reads the face from here for as long as it lives
    // The pixel size last set on the FreeType face, which lets set_size skip repeated calls.
    int current_px = 0;
};

struct Metrics {
    // In pixels, with descender stored as a positive distance below the baseline.
    float ascender, descender, height;
};

struct Bitmap {
    // Empty when the glyph gave no grey bitmap or did not fit the atlas; left and top offset the
    // bitmap from the pen position, with top measured upward.
    std::optional<AtlasSlot> slot;
    int left = 0, top = 0;
};

}  // namespace

struct FontEngine::Impl {
    Reporter reporter;
    FT_Library library = nullptr;
    std::vector<Face> faces;
    std::unordered_map<std::uint64_t, Metrics> metrics;
    std::unordered_map<std::uint64_t, float> advances;
    std::unordered_map<std::uint64_t, Bitmap> bitmaps;
    // Values are the resolved face and glyph index, with glyph 0 when no face has the code point.
    std::unordered_map<std::uint64_t, std::pair<std::size_t, unsigned>> char_map;  // (face, code point)

    void report(const std::string& message) {
        if (reporter) reporter(message);
        else std::fprintf(stderr, "ui fonts: %s\n", message.c_str());
    }

    // A FreeType face holds one active size, so every method that loads or measures glyphs calls
    // this first.
    void set_size(std::size_t index, int px) {
        Face& f = faces[index];
        if (f.current_px == px) return;
        FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px));
        f.current_px = px;
    }

    const Metrics& face_metrics(std::size_t index, int px) {
        // The glyph part of the key is 0 here; this map holds only metrics, so the key cannot
        // clash with the glyph caches.
        auto key = glyph_key(index, px, 0);
        auto it = metrics.find(key);
        if (it != metrics.end()) return it->second;
        set_size(index, px);
        const auto& m = faces[index].face->size->metrics;
        // FreeType reports 26.6 fixed point, hence the division by 64; its descender is negative
        // and is flipped here.
        Metrics value{static_cast<float>(m.ascender) / 64.f, static_cast<float>(-m.descender) / 64.f,
                      static_cast<float>(m.height) / 64.f};
        // A zero, negative or NaN height falls back to proportions of the pixel size: 20 px gives
        // 16 above, 4 below and a 20 px line.
        if (!(value.height > 0)) value = {px * 0.8f, px * 0.2f, static_cast<float>(px)};
        return metrics.emplace(key, value).first->second;
    }

    // The face that draws a code point: the selected one, else the first fallback that has it, else
    // the selected one's missing-glyph shape.
    std::pair<std::size_t, unsigned> resolve(std::size_t primary, char32_t code_point) {
        // The primary index and a 32-bit code point share one key; misses are cached too, so a
        // code point that no face has is looked up only once.
        auto key = (std::uint64_t{primary} << 32) | code_point;
        auto it = char_map.find(key);
        if (it != char_map.end()) return it->second;
        std::pair<std::size_t, unsigned> found{primary, FT_Get_Char_Index(faces[primary].face, code_point)};
        if (found.second == 0)
            for (std::size_t i = 0; i < faces.size(); ++i) {
                if (i == primary) continue;
                if (unsigned glyph = FT_Get_Char_Index(faces[i].face, code_point)) {
                    found = {i, glyph};
                    break;
                }
            }
        return char_map.emplace(key, found).first->second;
    }

    float advance(std::size_t index, int px, unsigned glyph) {
        auto key = glyph_key(index, px, glyph);
        auto it = advances.find(key);
        if (it != advances.end()) return it->second;
        set_size(index, px);
        float value = 0;
        // A glyph that fails to load advances by 0, and that 0 is cached.
        if (FT_Load_Glyph(faces[index].face, glyph, FT_LOAD_DEFAULT) == 0)
            value = static_cast<float>(faces[index].face->glyph->advance.x) / 64.f;
        return advances.emplace(key, value).first->second;
    }

    float kerning(std::size_t index, int px, unsigned left, unsigned right) {
        FT_Face face = faces[index].face;
        // Kerning is not cached; glyph 0 is the missing-glyph shape and gets no kerning.
        if (!FT_HAS_KERNING(face) || left == 0 || right == 0) return 0;
        set_size(index, px);
        FT_Vector delta{};
        if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
        return static_cast<float>(delta.x) / 64.f;
    }

    const Bitmap& bitmap(std::size_t index, int px, unsigned glyph, GlyphAtlas& atlas) {
        auto key = glyph_key(index, px, glyph);
        auto it = bitmaps.find(key);
        if (it != bitmaps.end()) return it->second;
        set_size(index, px);
        Bitmap value;
        FT_Face face = faces[index].face;
        // Normal render mode yields 8-bit grey coverage, which is the only format copied into the
        // atlas.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            // The atlas refuses empty bitmaps, such as a space's, and the slot then stays empty.
            if (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.pitch > 0)
                value.slot = atlas.add(static_cast<int>(b.width), static_cast<int>(b.rows), b.buffer, b.pitch);
            value.left = face->glyph->bitmap_left;
            value.top = face->glyph->bitmap_top;
        }
        // Failures are cached as well, so each glyph is rendered at most once per face and size;
        // references into an unordered_map stay valid as the map grows.
        return bitmaps.emplace(key, value).first->second;
    }
};

FontEngine::FontEngine(Reporter reporter) : impl_(std::make_unique<Impl>()) {
    impl_->reporter = std::move(reporter);
    // On failure the library stays null and load_face_bytes refuses every face, so all
    // measurements fall back to values based on font size.
    if (FT_Init_FreeType(&impl_->library) != 0) {
        impl_->library = nullptr;
        impl_->report("FreeType could not start; text draws without glyphs");
    }
}

FontEngine::~FontEngine() {
    // Faces are released before the library they were created from.
    for (auto& face : impl_->faces) FT_Done_Face(face.face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

void FontEngine::report(const std::string& message) { impl_->report(message); }

bool FontEngine::load_face_file(const std::string& path, bool fallback) {
    // Opening at the end makes tellg give the file size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        impl_->report("font file not found: " + path);
        return false;
    }
    // A failed tellg yields -1, which this cast turns into a huge value that is reported as too
    // large.
    auto size = static_cast<std::uintmax_t>(file.tellg());
    if (size > kMaxFontFileBytes) {
        impl_->report("font file too large: " + path);
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        impl_->report("font file unreadable: " + path);
        return false;
    }
    return load_face_bytes(std::move(bytes), path, fallback);
}

bool FontEngine::load_face_bytes(std::vector<std::uint8_t> bytes, const std::string& name, bool fallback) {
    if (!impl_->library) return false;
    Face face;
    face.bytes = std::move(bytes);
    // Only face 0 of the file is opened; FreeType keeps pointing into face.bytes, whose buffer
    // survives the moves below because moving a vector keeps its storage.
    if (FT_New_Memory_Face(impl_->library, face.bytes.data(), static_cast<FT_Long>(face.bytes.size()), 0, &face.face) != 0) {
        impl_->report("damaged font, not loaded: " + name);
        return false;
    }
    // Faces that cannot scale, lack a family name or glyphs, or refuse a 16 px size are closed and
    // dropped.
    if (!FT_IS_SCALABLE(face.face) || !face.face->family_name || face.face->num_glyphs <= 0 ||
        FT_Set_Pixel_Sizes(face.face, 0, 16) != 0) {
        impl_->report("unusable font, not loaded: " + name);
        FT_Done_Face(face.face);
        return false;
    }
    FontFaceInfo info;
    info.family = face.face->family_name;
    info.italic = (face.face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // The style flags give a coarse 400 or 700, which the OS/2 weight class replaces when that
    // table is present, versioned and in 1..1000.
    info.weight = (face.face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face.face, FT_SFNT_OS2)))
        if (os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) info.weight = os2->usWeightClass;
    info.source = name;
    info.fallback = fallback;
    // Matches the 16 px size set by the check above.
    face.current_px = 16;
    impl_->faces.push_back(std::move(face));
    infos_.push_back(std::move(info));
    return true;
}

namespace {

// The face for a font: same family (or the first face's family), then the right style, then the
// nearest weight. SIZE_MAX when nothing is loaded.
std::size_t select_face(const std::vector<FontFaceInfo>& infos, const ComputedValues& font) {
    // Family matching is case-insensitive. When no primary face matches, the first primary face's
    // family is used, and when there are no primary faces at all, only fallback faces compete.
    const std::string* family = nullptr;
    for (const auto& info : infos)
        if (!info.fallback && same_family(info.family, font.font_family)) family = &info.family;
    for (const auto& info : infos)
        if (!family && !info.fallback) family = &info.family;
    std::size_t best = SIZE_MAX;
    int best_score = 0;
    bool italic = font.font_style == kw::Italic;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const auto& info = infos[i];
        if (info.fallback != (family == nullptr) || (family && info.family != *family)) continue;
        // The style penalty outweighs any gap between valid weights, so style decides first: when
        // asking for 700 italic, a 400 italic face scores 300 and a 700 upright face scores 10000.
        // On a tie the earlier face is kept.
        int score = std::abs(info.weight - font.font_weight) + (info.italic == italic ? 0 : 10000);
        if (best == SIZE_MAX || score < best_score) best = i, best_score = score;
    }
    return best;
}

}  // namespace

const FontFaceInfo* FontEngine::selected_face(const ComputedValues& font) const {
    std::size_t index = select_face(infos_, font);
    return index == SIZE_MAX ? nullptr : &infos_[index];
}

const FontFaceInfo* FontEngine::face_drawing(char32_t code_point, const ComputedValues& font) {
    std::size_t primary = select_face(infos_, font);
    if (primary == SIZE_MAX) return nullptr;
    auto [face, glyph] = impl_->resolve(primary, code_point);
    // Null when no loaded face has a glyph for the code point.
    return glyph == 0 ? nullptr : &infos_[face];
}

float FontEngine::string_width(std::string_view text, const ComputedValues& font) {
    std::size_t primary = select_face(infos_, font);
    if (primary == SIZE_MAX) return 0;
    int px = pixel_size(font);
    float width = 0;
    std::size_t previous_face = SIZE_MAX;
    unsigned previous_glyph = 0;
    for (std::size_t i = 0; i < text.size();) {
        // decode_utf8 moves i past the decoded sequence, and that is what advances the loop.
        auto [face, glyph] = impl_->resolve(primary, decode_utf8(text, i));
        // Kerning applies only between neighbours drawn from the same face.
        if (face == previous_face) width += impl_->kerning(face, px, previous_glyph, glyph);
        // Letter spacing is added after every glyph, including the last one.
        width += impl_->advance(face, px, glyph) + font.letter_spacing;
        previous_face = face, previous_glyph = glyph;
    }
    return width;
}

float FontEngine::line_height(const ComputedValues& font) {
    std::size_t primary = select_face(infos_, font);
    // With no faces loaded, the font size itself stands in.
    return primary == SIZE_MAX ? font.font_size : impl_->face_metrics(primary, pixel_size(font)).height;
}

float FontEngine::baseline(const ComputedValues& font) {
    std::size_t primary = select_face(infos_, font);
    // Without faces this is 80% of the font size, the same split face_metrics uses for a face with
    // no height.
    if (primary == SIZE_MAX) return font.font_size * 0.8f;
    // With ascender 15, descender 4 and height 22, the 3 px gap splits evenly and the baseline
    // lands at 16.5.
    const auto& m = impl_->face_metrics(primary, pixel_size(font));
    // The face's line gap is shared out above and below the glyphs.
    return m.ascender + (m.height - m.ascender - m.descender) / 2;
}

void FontEngine::layout_glyphs(std::string_view text, const ComputedValues& font, float x, float baseline_y,
                               std::vector<PositionedGlyph>& out) {
    std::size_t primary = select_face(infos_, font);
    if (primary == SIZE_MAX) return;
    int px = pixel_size(font);
    std::size_t previous_face = SIZE_MAX;
    unsigned previous_glyph = 0;
    // out is appended to and never cleared.
    for (std::size_t i = 0; i < text.size();) {
        auto [face, glyph] = impl_->resolve(primary, decode_utf8(text, i));
        if (face == previous_face) x += impl_->kerning(face, px, previous_glyph, glyph);
        const Bitmap& b = impl_->bitmap(face, px, glyph, atlas_);
        if (b.slot) {
            // The pen is rounded to whole pixels for each glyph while x keeps its fractional sum,
            // so rounding error does not build up along the line; top subtracts bitmap_top because
            // that offset points upward from the baseline.
            float left = std::round(x) + static_cast<float>(b.left), top = std::round(baseline_y) - static_cast<float>(b.top);
            out.push_back({left, top, left + static_cast<float>(b.slot->width), top + static_cast<float>(b.slot->height), *b.slot});
        }
        // Glyphs without a slot, such as spaces, still advance the pen.
        x += impl_->advance(face, px, glyph) + font.letter_spacing;
        previous_face = face, previous_glyph = glyph;
    }
}

// Counts every cached glyph, including those that got no atlas slot.
std::size_t FontEngine::rasterised_glyphs() const { return impl_->bitmaps.size(); }

}  // namespace vexoui::engine
