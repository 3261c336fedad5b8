#pragma once
// Fonts through FreeType: faces loaded from files (family, weight and style read from the face),
// selection by family, nearest weight and style, fallback faces consulted glyph by glyph, advances
// with the face's kerning and letter-spacing, and glyphs rasterised once into the glyph atlas.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexoui/engine/glyph_atlas.hpp"
#include "vexoui/engine/text_measurer.hpp"

namespace vexoui::engine {

struct FontFaceInfo {
    std::string family;
    int weight = 400;
    bool italic = false;
    std::string source;  // file name or the name given with the bytes
    bool fallback = false;
};

// One glyph of a laid-out run: its quad in the run's coordinates and its place in the atlas.
struct PositionedGlyph {
    float x0, y0, x1, y1;
    AtlasSlot slot;
};

class FontEngine : public TextMeasurer {
public:
    using Reporter = std::function<void(const std::string& message)>;
    // Problems with font files go to the reporter (standard error when none is given).
    explicit FontEngine(Reporter reporter = {});
    ~FontEngine() override;
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    // A missing or damaged face is reported and false returned; the faces loaded so far stay usable.
    // Fallback faces are never selected by family: they only supply glyphs the selected face lacks.
    bool load_face_file(const std::string& path, bool fallback = false);
    bool load_face_bytes(std::vector<std::uint8_t> bytes, const std::string& name, bool fallback = false);
    const std::vector<FontFaceInfo>& faces() const { return infos_; }
    // Passes a problem with fonts on to the reporter.
    void report(const std::string& message);
    // The face a font selects, null while no face is loaded.
    const FontFaceInfo* selected_face(const ComputedValues& font) const;
    // The face that draws a code point in a font: the selected face when it has the code point,
    // else the first other face that has it; null when none has it, and the selected face's
    // missing-glyph shape is drawn in its place.
    const FontFaceInfo* face_drawing(char32_t code_point, const ComputedValues& font);

    float string_width(std::string_view text, const ComputedValues& font) override;
    float line_height(const ComputedValues& font) override;
    float baseline(const ComputedValues& font) override;

    // Glyphs of a run whose baseline starts at (x, baseline_y); each is rasterised on first use.
    void layout_glyphs(std::string_view text, const ComputedValues& font, float x, float baseline_y,
                       std::vector<PositionedGlyph>& out);

    GlyphAtlas& atlas() { return atlas_; }
    // How many glyph bitmaps were made so far (a glyph is made once per face and size).
    std::size_t rasterised_glyphs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<FontFaceInfo> infos_;
    GlyphAtlas atlas_;
};

}  // namespace vexoui::engine
