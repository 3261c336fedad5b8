// Max-content widths for shrink-to-fit boxes and flex bases, cached for one layout pass.

#include <algorithm>

#include "layout_engine.hpp"

namespace vexoui::engine {

namespace {

// Returns the widest line the text would make with no wrapping. Lines split only at forced
// newlines, and each is measured in the text's computed style.
float text_width(LayoutEngine& engine, const Element& text) {
    const auto& v = text.computed();
    auto& measurer = engine.context().measurer();
    // Whitespace collapses under normal, nowrap and pre-line; other values keep spaces and tabs as
    // written.
    bool collapse = v.white_space == kw::Normal || v.white_space == kw::Nowrap || v.white_space == kw::PreLine;
    std::string line;
    float widest = 0;
    bool space = false;
    for (char c : text.text()) {
        // A newline forces a break except under normal and nowrap, where it is collapsible space.
        bool newline = c == '\n' && v.white_space != kw::Normal && v.white_space != kw::Nowrap;
        if (newline) {
            widest = std::max(widest, measurer.string_width(line, v));
            line.clear();
            space = false;
        } else if (collapse && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            // A whitespace run becomes one pending space, emitted only before the next visible
            // character. Leading and trailing runs therefore vanish: "  a  b " measures as "a b".
            space = !line.empty();
        } else {
            if (space) line += ' ';
            space = false;
            line += c;
        }
    }
    return std::max(widest, measurer.string_width(line, v));
}

// Percentages count as zero: there is no width to take them of.
float fixed(const Length& length) { return length.resolve(std::nullopt).value_or(0.f); }
float horizontal_frame(const ComputedValues& v) {
    return fixed(v.padding[1]) + fixed(v.padding[3]) + v.border_width[1] + v.border_width[3];
}

}  // namespace

// Results are cached per element and reused for the rest of the pass.
float LayoutEngine::max_content_width(Element& element) {
    if (auto it = max_content_cache_.find(&element); it != max_content_cache_.end()) return it->second;
    const auto& v = element.computed();
    float frame = element.is_text() ? 0 : horizontal_frame(v);
    float result;
    if (element.is_text()) {
        result = text_width(*this, element);
    } else if (auto width = v.width.resolve(std::nullopt)) {
        // A definite width decides the result: content-box adds the frame, and border-box keeps at
        // least the frame.
        result = v.box_sizing == kw::BorderBox ? std::max(*width, frame) : *width + frame;
    } else {
        bool flex_row = (v.display == kw::Flex || v.display == kw::InlineFlex) &&
                        (v.flex_direction == kw::Row || v.flex_direction == kw::RowReverse);
        float widest = 0, line = 0;
        int items = 0;
        for (std::size_t i = 0; i < element.child_count(); ++i) {
            Element& child = *element.child(i);
            const auto& cv = child.computed();
            if (cv.display == kw::DisplayNone || cv.is_out_of_flow()) continue;
            float w = max_content_width(child);
            if (!child.is_text()) w += fixed(cv.margin[1]) + fixed(cv.margin[3]);
            if (flex_row) {
                line += w;
                ++items;
            } else if (is_inline_level(child) && child.tag() != "br") {
                line += w;
            } else {
                widest = std::max(widest, line);
                line = 0;
                widest = std::max(widest, w);
            }
        }
        // n flex items add n-1 column gaps: three items with a 10px gap add 20.
        if (flex_row && items > 1) line += v.column_gap.resolve(std::nullopt).value_or(0.f) * static_cast<float>(items - 1);
        result = std::max(widest, line) + frame;
        // An image's intrinsic width replaces whatever its children gave.
        if (auto image = intrinsic_image_size(*this, element)) result = image->width + frame;
    }
    if (auto max = v.max_width.resolve(std::nullopt)) result = std::min(result, *max + (v.box_sizing == kw::BorderBox ? 0 : frame));
    // Min applies after max, so min wins when they conflict.
    if (auto min = v.min_width.resolve(std::nullopt)) result = std::max(result, *min + (v.box_sizing == kw::BorderBox ? 0 : frame));
    max_content_cache_[&element] = result;
    return result;
}

}  // namespace vexoui::engine
