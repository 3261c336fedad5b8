// Feeds arbitrary style sheets and markup to the engine, lays the document out and sends it input, and
// checks what layout promises for any input: every box is finite and the tree stays within its depth limit.
// The input is the sheet, a NUL byte, then the markup; without a NUL it is markup under a sheet that makes
// every element a scrolling block.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fixed_measurer.hpp"

namespace {

using namespace vexoui::engine;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

void check(const Element& element, int depth) {
    require(depth <= kMaxTreeDepth + 2);  // scrollbars and their parts hang below the deepest element
    const auto& box = element.box();
    for (float v : {box.x, box.y, box.width, box.height}) require(std::isfinite(v));
    for (std::size_t i = 0; i < element.child_count_with_non_dom(); ++i) check(*element.child(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto split = input.find('\0');
    std::string_view sheet = "div, p { display: block; } div { overflow: auto; height: 50%; }";
    std::string_view markup = input;
    if (split != std::string_view::npos) {
        sheet = input.substr(0, split);
        markup = input.substr(split + 1);
    }
    testing::FixedMeasurer measurer;
    Context context(1280, 720, 1, measurer);
    Document* document = context.create_document();
    document->set_style_sheet(StyleSheetContainer::parse(sheet, "fuzz"));
    document->set_inner_rml(markup);
    document->show();
    context.update(0.016f);
    context.process_mouse_move(40, 40, 0);
    context.process_mouse_wheel(3, 0);
    context.process_key_down(KI_TAB, 0);
    context.update(0.016f);
    check(*document, 0);
    return 0;
}
