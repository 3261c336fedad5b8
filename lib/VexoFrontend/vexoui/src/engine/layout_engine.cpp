/*
 * Lays out a whole document tree. run sets a layout budget and sizes the document to its context.
 * layout_box resolves an element's edges and border-box size, reserves room for expected
 * scrollbars and hands its content to layout_content, which picks text field, select, flex or
 * block flow. Block flow stacks block children with flow_child and gathers inline-level ones into
 * runs laid out as line boxes. Absolutely positioned children wait in pending_ with their static
 * position until a positioned ancestor or the document has its size; place_absolutes then lays
 * them out against it, and relative offsets shift boxes after placement.
 */
#include "layout_engine.hpp"

#include <algorithm>
#include <cmath>

#include "scrollbars.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/input_element.hpp"

namespace vexoui::engine {

std::optional<ImageSize> intrinsic_image_size(LayoutEngine& engine, const Element& element) {
    // Only img elements have an intrinsic size, and only when the context supplies an image size
    // source and src resolves.
    if (element.tag() != "img" || !engine.context().image_sizes()) return std::nullopt;
    auto source = element.get_attribute("src");
    auto resolved = source ? engine.document().resolve_source(*source) : std::nullopt;
    return resolved ? engine.context().image_sizes()->image_size(*resolved) : std::nullopt;
}

namespace {

// Inline-block, inline-flex, inline-table and out-of-flow boxes size to their content instead of
// filling the available width.
bool shrinks_to_fit(const ComputedValues& v) {
    return v.display == kw::InlineBlock || v.display == kw::InlineFlex || v.display == kw::InlineTable ||
           v.is_out_of_flow();
}

// Keeps infinities and NaN out of box geometry.
float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.f; }

std::size_t subtree_size(const Element& element) {
    std::size_t size = 1;
    // Counts non-DOM children as well, so the budget set in run covers them.
    for (std::size_t i = 0; i < element.child_count_with_non_dom(); ++i) size += subtree_size(*element.child(i));
    return size;
}

// Places one block-level child below the flow's cursor and returns the cursor after it.
void flow_child(LayoutEngine& engine, Element& parent, Element& child, float content_width,
                 std::optional<float> content_height, float& cursor) {
    const auto& pbox = parent.box();
    engine.layout_box(child, content_width, content_height);
    auto& box = child.mutable_box();
    const auto& v = child.computed();
    // free is the room left on the row after the child's border box and margins, and auto margins
    // share it. With 400 of content width and a 200-wide child whose side margins are both auto,
    // each margin gets 100.
    float free = content_width - box.width - box.margin.horizontal();
    bool left_auto = v.margin[3].is_auto(), right_auto = v.margin[1].is_auto();
    if (free > 0 && left_auto && right_auto) box.margin.left += free / 2, box.margin.right += free / 2;
    else if (free > 0 && left_auto) box.margin.left += free;
    else if (free > 0 && right_auto) box.margin.right += free;
    // Coordinates are relative to the parent's border box.
    box.x = pbox.border.left + pbox.padding.left + box.margin.left;
    box.y = pbox.border.top + pbox.padding.top + cursor + box.margin.top;
    box.offset_parent = &parent;
    // Vertical margins add up rather than collapse.
    cursor += box.margin.top + box.height + box.margin.bottom;
}

}  // namespace

bool is_inline_level(const Element& element) {
    // Text nodes are always inline-level.
    if (element.is_text()) return true;
    int display = element.computed().display;
    return display == kw::Inline || display == kw::InlineBlock || display == kw::InlineFlex ||
           display == kw::InlineTable;
}

float clamp_size(float size, std::optional<float> min, std::optional<float> max) {
    // Max applies first and min last, so min wins: size 50 with min 80 and max 60 gives 80.
    if (max) size = std::min(size, *max);
    if (min) size = std::max(size, *min);
    return size;
}

LayoutEngine::LayoutEngine(Context& context, Document& document) : context_(context), document_(document) {}

void LayoutEngine::run() {
    // Nested flex items and scrolling elements lay their content out more than once, so sheets from
    // outside could make a pass take time exponential in the tree's depth. A pass lays out at most a
    // generous number of boxes per element; boxes past that keep their last layout.
    constexpr std::size_t kLayoutsPerElement = 64, kLeastLayouts = 1u << 16;
    // A document of 100 elements gets max(65536, 6400) = 65536 layouts.
    layouts_left_ = std::max(kLeastLayouts, kLayoutsPerElement * subtree_size(document_));
    auto width = static_cast<float>(context_.width());
    auto height = static_cast<float>(context_.height());
    auto& box = document_.mutable_box();
    box.offset_parent = nullptr;
    // The document always fills its context.
    layout_box(document_, width, height, {width, height});
    // The document sits at its own margin offset.
    box.x = box.margin.left;
    box.y = box.margin.top;
    place_absolutes(document_);
}

void LayoutEngine::resolve_edges(Element& element, float containing_width) {
    const auto& v = element.computed();
    auto& box = element.mutable_box();
    // Every side resolves against the containing width, vertical padding and margins included.
    // Lengths that don't resolve, and non-finite results, count as 0.
    auto side = [&](const Length& length) { return finite_or_zero(length.resolve(containing_width).value_or(0.f)); };
    box.padding = {side(v.padding[0]), side(v.padding[1]), side(v.padding[2]), side(v.padding[3])};
    box.margin = {side(v.margin[0]), side(v.margin[1]), side(v.margin[2]), side(v.margin[3])};
    // Border widths are taken as computed, with no percentage resolution.
    box.border = {v.border_width[0], v.border_width[1], v.border_width[2], v.border_width[3]};
}

void LayoutEngine::layout_box(Element& element, float containing_width, std::optional<float> containing_height,
                              GivenSize given) {
    // Once the budget is spent the element keeps its previous box.
    if (layouts_left_ == 0) return;
    --layouts_left_;
    const auto& v = element.computed();
    auto& box = element.mutable_box();
    resolve_edges(element, containing_width);
    // -1 means no baseline yet; block flow sets it from the first child that has one.
    box.baseline = -1;
    float frame_w = box.padding.horizontal() + box.border.horizontal();
    float frame_h = box.padding.vertical() + box.border.vertical();
    bool border_box = v.box_sizing == kw::BorderBox;
    // Turns a specified size into a border-box size. Content-box adds the frame, so width 100 with
    // 10 padding and 1 border per side gives 122; border-box never drops below the frame.
    auto outer = [&](std::optional<float> size, float frame) -> std::optional<float> {
        if (!size) return std::nullopt;
        return border_box ? std::max(*size, frame) : *size + frame;
    };
    auto min_w = outer(v.min_width.resolve(containing_width), frame_w);
    auto max_w = outer(v.max_width.resolve(containing_width), frame_w);
    auto min_h = outer(v.min_height.resolve(containing_height), frame_h);
    auto max_h = outer(v.max_height.resolve(containing_height), frame_h);
    auto image = intrinsic_image_size(*this, element);

    auto specified_w = outer(v.width.resolve(containing_width), frame_w);
    auto specified_h = outer(v.height.resolve(containing_height), frame_h);
    // An img without a width takes it from the specified height and the image's aspect ratio:
    // height 50 with no frame on a 200×100 image gives width 100. Without a height it uses the
    // image's own width.
    if (image && !specified_w)
        specified_w = specified_h && image->height > 0 ? (*specified_h - frame_h) * image->width / image->height + frame_w
                                                        : image->width + frame_w;
    // specified_w is always set by now when image is, so the height follows from the width and the
    // image's ratio.
    if (image && !specified_h)
        specified_h = image->width > 0 ? (*specified_w - frame_w) * image->height / image->width + frame_h
                                       : image->height + frame_h;

    float width;
    // A size given from outside is used as is, without min and max.
    if (given.width) {
        width = *given.width;
    } else {
        float available = containing_width - box.margin.horizontal();
        // A specified width wins. Shrink-to-fit boxes take their max-content width, but no more
        // than the room available. Other boxes fill the available width.
        if (specified_w) width = *specified_w;
        else if (shrinks_to_fit(v)) width = std::min(max_content_width(element), std::max(available, 0.f));
        else width = available;
        width = clamp_size(width, min_w, max_w);
    }
    // The border box is never narrower than padding plus border.
    width = std::max(finite_or_zero(width), frame_w);

    std::optional<float> height = given.height;
    if (!height && specified_h) height = clamp_size(*specified_h, min_h, max_h);
    if (height) height = std::max(finite_or_zero(*height), frame_h);

    box.width = width;
    float content_w = width - frame_w;
    std::optional<float> content_h;
    if (height) content_h = *height - frame_h;
    // Scrollbars and their parts never scroll themselves, whatever the sheet says.
    bool scrolls = v.clips() && !scrollbar_owner(&element);
    // Room for expected scrollbars comes off the content box before the content is laid out.
    ScrollbarSizes bars = scrolls ? expected_scrollbars(*this, element) : ScrollbarSizes{};
    float content = layout_content(element, std::max(0.f, content_w - bars.vertical_width),
                                   content_h ? std::optional<float>(std::max(0.f, *content_h - bars.horizontal_height))
                                             : std::nullopt);
    // Without a definite height the box fits its content plus frame, clamped by min and max.
    box.height = height ? *height : std::max(clamp_size(content + frame_h, min_h, max_h), frame_h);

    if (auto* select = dynamic_cast<SelectElement*>(&element)) place_select_box(*select);
    if (scrolls) fit_scrollbars(*this, element, content_w, content_h, content, bars);
    else element.set_scrollbar_sizes(0, 0);
    // A positioned element or the document is a containing block, so absolutes waiting on it are
    // laid out now that its size is known.
    if (v.is_positioned() || &element == &document_) place_absolutes(element);
}

float LayoutEngine::layout_content(Element& element, float content_width, std::optional<float> content_height) {
    // A text field holds one line of its own text.
    if (auto* field = dynamic_cast<InputElement*>(&element); field && field->is_text_field()) {
        const auto& v = element.computed();
        // A non-positive line height falls back to the measurer's.
        return v.line_height > 0 ? v.line_height : context_.measurer().line_height(v);
    }
    if (auto* select = dynamic_cast<SelectElement*>(&element)) return layout_select(*select, content_width);
    int display = element.computed().display;
    // Flex and inline-flex use flex layout; every other display, table keywords included, uses
    // block flow.
    if (display == kw::Flex || display == kw::InlineFlex) return layout_flex(element, content_width, content_height);
    return layout_flow(element, content_width, content_height);
}

float LayoutEngine::layout_flow(Element& element, float content_width, std::optional<float> content_height) {
    // cursor is the height of the content stacked so far.
    float cursor = 0;
    std::vector<Element*> run;
    const auto& ebox = element.box();
    // Consecutive inline-level children collect into run. flush lays them out as line boxes
    // starting at cursor and adds their height.
    auto flush = [&] {
        if (run.empty()) return;
        cursor += layout_inline_run(element, run, content_width, cursor);
        run.clear();
    };
    for (std::size_t i = 0; i < element.child_count(); ++i) {
        Element& child = *element.child(i);
        // An out-of-flow child's static position is the current cursor, within the parent's border
        // box.
        if (leaves_flow(child, ebox.border.left + ebox.padding.left, ebox.border.top + ebox.padding.top + cursor))
            continue;
        if (is_inline_level(child)) {
            run.push_back(&child);
            continue;
        }
        flush();
        flow_child(*this, element, child, content_width, content_height, cursor);
        // The container's baseline comes from the first block child that has one, moved into the
        // container's coordinates.
        if (element.box().baseline < 0 && child.box().baseline >= 0)
            element.mutable_box().baseline = child.box().y + child.box().baseline;
        // Relative offsets are applied after the cursor has advanced, so they never move siblings.
        place_relative(child, content_width, content_height);
    }
    flush();
    return cursor;
}

void LayoutEngine::place_relative(Element& element, float containing_width, std::optional<float> containing_height) {
    const auto& v = element.computed();
    if (v.position != kw::Relative) return;
    auto& box = element.mutable_box();
    // Left beats right and top beats bottom.
    if (auto left = v.inset[3].resolve(containing_width)) box.x += *left;
    else if (auto right = v.inset[1].resolve(containing_width)) box.x -= *right;
    if (auto top = v.inset[0].resolve(containing_height)) box.y += *top;
    else if (auto bottom = v.inset[2].resolve(containing_height)) box.y -= *bottom;
}

bool LayoutEngine::leaves_flow(Element& child, float static_x, float static_y) {
    const auto& v = child.computed();
    if (v.display == kw::DisplayNone) {
        // The box is zeroed so no stale geometry is left from an earlier layout.
        child.mutable_box() = {};
        return true;
    }
    if (!v.is_out_of_flow()) return false;
    defer_absolute(child, static_x, static_y);
    return true;
}

void LayoutEngine::defer_absolute(Element& element, float static_x, float static_y) {
    // A container laid out twice (flex passes, scrollbars) defers its absolute descendants again.
    std::erase_if(pending_, [&](const PendingAbsolute& p) { return p.element == &element; });
    // Static positions are relative to the parent's border box.
    pending_.push_back({&element, static_x, static_y});
}

void LayoutEngine::place_absolutes(Element& containing_block) {
    // Absolute descendants wait for their containing block's size; they may queue their own in turn.
    for (std::size_t i = 0; i < pending_.size();) {
        // The record is copied because pending_ may change during layout_absolute.
        auto record = pending_[i];
        Element* block = record.element->parent();
        float x = record.static_x, y = record.static_y;
        // Walks up from the parent, adding each non-positioned ancestor's offset, so the static
        // position ends up relative to the containing block.
        while (block && block != &containing_block && !block->computed().is_positioned() && block != &document_) {
            x += block->box().x;
            y += block->box().y;
            block = block->box().offset_parent;
        }
        // Records whose containing block is another element stay queued for it.
        if (block != &containing_block) {
            ++i;
            continue;
        }
        // The record is removed before layout, which may queue new ones. i stays put because the
        // erase shifts the next record into its slot.
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        layout_absolute(*record.element, containing_block, x, y);
    }
}

void LayoutEngine::layout_absolute(Element& element, Element& block, float static_x, float static_y) {
    const auto& cb = block.box();
    // Insets and percentages use the containing block's padding box: its border box minus borders.
    float pad_x = cb.border.left, pad_y = cb.border.top;
    float pad_w = cb.width - cb.border.horizontal(), pad_h = cb.height - cb.border.vertical();
    const auto& v = element.computed();
    auto top = v.inset[0].resolve(pad_h), right = v.inset[1].resolve(pad_w);
    auto bottom = v.inset[2].resolve(pad_h), left = v.inset[3].resolve(pad_w);
    resolve_edges(element, pad_w);
    const auto& margin = element.box().margin;

    GivenSize given;
    // With width auto and both left and right set, the box stretches between them: a padding-box
    // width of 300, left 10, right 20 and no margins give 270.
    if (v.width.is_auto() && left && right) given.width = std::max(0.f, pad_w - *left - *right - margin.horizontal());
    if (v.height.is_auto() && top && bottom) given.height = std::max(0.f, pad_h - *top - *bottom - margin.vertical());
    layout_box(element, pad_w, pad_h, given);
    auto& box = element.mutable_box();

    // When both insets on an axis are set, auto margins on that axis share the leftover space;
    // nothing changes when there is none.
    auto centre = [](float free, bool start_auto, bool end_auto, float& start, float& end) {
        if (free <= 0) return;
        if (start_auto && end_auto) start += free / 2, end += free / 2;
        else if (start_auto) start += free;
        else if (end_auto) end += free;
    };
    if (left && right)
        centre(pad_w - *left - *right - box.width - box.margin.horizontal(), v.margin[3].is_auto(),
               v.margin[1].is_auto(), box.margin.left, box.margin.right);
    if (top && bottom)
        centre(pad_h - *top - *bottom - box.height - box.margin.vertical(), v.margin[0].is_auto(),
               v.margin[2].is_auto(), box.margin.top, box.margin.bottom);

    // Left beats right and top beats bottom; with neither, the box stays at its static position.
    if (left) box.x = pad_x + *left + box.margin.left;
    else if (right) box.x = pad_x + pad_w - *right - box.margin.right - box.width;
    else box.x = static_x + box.margin.left;
    if (top) box.y = pad_y + *top + box.margin.top;
    else if (bottom) box.y = pad_y + pad_h - *bottom - box.margin.bottom - box.height;
    else box.y = static_y + box.margin.top;
    box.offset_parent = &block;
}

}  // namespace vexoui::engine
