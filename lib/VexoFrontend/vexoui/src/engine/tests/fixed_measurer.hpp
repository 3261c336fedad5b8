#pragma once
// Text measured at a fixed advance: every code point is half the font size wide, lines are one font size high.

#include "vexoui/engine/context.hpp"

namespace vexoui::engine::testing {

class FixedMeasurer : public TextMeasurer {
public:
    float string_width(std::string_view text, const ComputedValues& font) override;
    float line_height(const ComputedValues& font) override { return font.font_size; }
    float baseline(const ComputedValues& font) override { return font.font_size * 0.75f; }
};

// A context of 800x600 pixels at dp ratio 1 with one shown document.
struct Page {
    FixedMeasurer measurer;
    Context context{800, 600, 1.f, measurer};
    Document* document = context.create_document();

    Page() { document->show(); }
    explicit Page(std::string_view sheet, std::string_view markup) : Page() { load(sheet, markup); }
    void load(std::string_view sheet, std::string_view markup) {
        document->set_style_sheet(StyleSheetContainer::parse(sheet, "test"));
        document->set_inner_rml(markup);
        update();
    }
    void update(float seconds = 0) { context.update(seconds); }
    Element& get(std::string_view id) { return *document->find_by_id(id); }
};

}  // namespace vexoui::engine::testing
