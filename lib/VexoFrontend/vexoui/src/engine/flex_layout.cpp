// Single-line flex layout in the four directions: basis, grow and shrink, gaps, justify-content, align-items.

#include <algorithm>
#include <cmath>

#include "layout_engine.hpp"

namespace vexoui::engine {

namespace {

struct Item {
    Element* element = nullptr;
    float base = 0;    // border-box main size before flexing
    float main = 0;    // after flexing
    float margin_start = 0, margin_end = 0;
    bool auto_start = false, auto_end = false;
    std::optional<float> min_main, max_main;
};

float outer_border(const Element& element, std::optional<float> size, float frame) {
    bool border_box = element.computed().box_sizing == kw::BorderBox;
    return border_box ? std::max(*size, frame) : *size + frame;
}

}  // namespace

float LayoutEngine::layout_flex(Element& container, float content_width, std::optional<float> content_height) {
    const auto& cv = container.computed();
    const auto& cbox = container.box();
    bool row = cv.flex_direction == kw::Row || cv.flex_direction == kw::RowReverse;
    bool reverse = cv.flex_direction == kw::RowReverse || cv.flex_direction == kw::ColumnReverse;
    std::optional<float> main_size = row ? std::optional<float>(content_width) : content_height;
    std::optional<float> cross_size = row ? content_height : std::optional<float>(content_width);
    float gap = std::max(0.f, (row ? cv.column_gap : cv.row_gap).resolve(main_size).value_or(0.f));
    float origin_x = cbox.border.left + cbox.padding.left, origin_y = cbox.border.top + cbox.padding.top;

    std::vector<Item> items;
    for (std::size_t i = 0; i < container.child_count(); ++i) {
        Element& child = *container.child(i);
        const auto& v = child.computed();
        if (leaves_flow(child, origin_x, origin_y)) continue;
        resolve_edges(child, content_width);
        const auto& box = child.box();
        Item item;
        item.element = &child;
        float frame = row ? box.padding.horizontal() + box.border.horizontal()
                          : box.padding.vertical() + box.border.vertical();
        item.margin_start = row ? box.margin.left : box.margin.top;
        item.margin_end = row ? box.margin.right : box.margin.bottom;
        item.auto_start = v.margin[row ? 3 : 0].is_auto();
        item.auto_end = v.margin[row ? 1 : 2].is_auto();
        const Length& main_length = row ? v.width : v.height;
        auto min = (row ? v.min_width : v.min_height).resolve(main_size);
        auto max = (row ? v.max_width : v.max_height).resolve(main_size);
        if (min) item.min_main = outer_border(child, min, frame);
        if (max) item.max_main = outer_border(child, max, frame);

        if (auto basis = v.flex_basis.resolve(main_size)) {
            item.base = outer_border(child, basis, frame);
        } else if (auto size = main_length.resolve(main_size)) {
            item.base = outer_border(child, size, frame);
        } else if (row) {
            item.base = max_content_width(child);
        } else {
            layout_box(child, content_width, content_height,
                       {cv.align_items == kw::AlignStretch && v.width.is_auto()
                            ? std::optional<float>(std::max(0.f, content_width - box.margin.horizontal()))
                            : std::nullopt,
                        std::nullopt});
            item.base = child.box().height;
        }
        item.base = std::max(item.base, frame);
        items.push_back(item);
    }

    auto outer_sum = [&](bool flexed) {
        float sum = items.empty() ? 0 : gap * static_cast<float>(items.size() - 1);
        for (const auto& item : items)
            sum += (flexed ? item.main : clamp_size(item.base, item.min_main, item.max_main)) + item.margin_start +
                   item.margin_end;
        return sum;
    };
    float used_main = main_size ? *main_size : outer_sum(false);
    float free = used_main - outer_sum(false);
    float grow_total = 0, shrink_total = 0;
    for (const auto& item : items) {
        grow_total += item.element->computed().flex_grow;
        shrink_total += item.element->computed().flex_shrink * item.base;
    }
    for (auto& item : items) {
        const auto& v = item.element->computed();
        float hypothetical = clamp_size(item.base, item.min_main, item.max_main);
        float share = 0;
        if (free > 0 && grow_total > 0) share = free * v.flex_grow / grow_total;
        else if (free < 0 && shrink_total > 0) share = free * v.flex_shrink * item.base / shrink_total;
        item.main = std::max(0.f, clamp_size(hypothetical + share, item.min_main, item.max_main));
    }

    // Cross sizes: lay each item out at its main size, then stretch to the line.
    auto lay_out = [&](Item& item, std::optional<float> cross) {
        GivenSize given;
        (row ? given.width : given.height) = item.main;
        (row ? given.height : given.width) = cross;
        layout_box(*item.element, content_width, content_height, given);
    };
    auto cross_of = [&](const Element& e) { return row ? e.box().height : e.box().width; };
    auto cross_margins = [&](const Element& e) {
        return row ? e.box().margin.vertical() : e.box().margin.horizontal();
    };
    auto stretches = [&](const Item& item) {
        const auto& v = item.element->computed();
        return cv.align_items == kw::AlignStretch && (row ? v.height : v.width).is_auto() &&
               !v.margin[row ? 0 : 3].is_auto() && !v.margin[row ? 2 : 1].is_auto();
    };
    float line_cross = 0;
    for (auto& item : items) {
        lay_out(item, std::nullopt);
        line_cross = std::max(line_cross, cross_of(*item.element) + cross_margins(*item.element));
    }
    float container_cross = cross_size ? *cross_size : line_cross;
    for (auto& item : items)
        if (stretches(item)) {
            float stretched = std::max(0.f, container_cross - cross_margins(*item.element));
            if (std::fabs(stretched - cross_of(*item.element)) > 0.001f) lay_out(item, stretched);
        }

    // Main axis: auto margins first, then justify-content.
    float remaining = used_main - outer_sum(true);
    int auto_margins = 0;
    for (const auto& item : items) auto_margins += item.auto_start + item.auto_end;
    if (remaining > 0 && auto_margins > 0) {
        float each = remaining / static_cast<float>(auto_margins);
        for (auto& item : items) {
            if (item.auto_start) item.margin_start += each;
            if (item.auto_end) item.margin_end += each;
        }
        remaining = 0;
    }
    float lead = 0, between = gap;
    auto count = static_cast<float>(items.size());
    switch (cv.justify_content) {
        case kw::JustifyFlexEnd: lead = remaining; break;
        case kw::JustifyCenter: lead = remaining / 2; break;
        case kw::SpaceBetween:
            if (remaining > 0 && items.size() > 1) between += remaining / (count - 1);
            break;
        case kw::SpaceAround:
            if (remaining > 0) lead = remaining / count / 2, between += remaining / count;
            break;
        case kw::SpaceEvenly:
            if (remaining > 0) lead = remaining / (count + 1), between += remaining / (count + 1);
            break;
        default: break;
    }

    float max_baseline = 0;
    auto baseline_of = [&](const Element& e) {
        const auto& box = e.box();
        return box.margin.top + (box.baseline >= 0 ? box.baseline : box.height);
    };
    bool baseline = row && cv.align_items == kw::AlignBaseline;
    if (baseline)
        for (const auto& item : items) max_baseline = std::max(max_baseline, baseline_of(*item.element));

    float cursor = lead;
    for (auto& item : items) {
        Element& e = *item.element;
        auto& box = e.mutable_box();
        float main_position = cursor + item.margin_start;
        if (reverse) main_position = used_main - main_position - item.main;
        float free_cross = container_cross - cross_of(e) - cross_margins(e);
        const auto& v = e.computed();
        bool start_auto = v.margin[row ? 0 : 3].is_auto(), end_auto = v.margin[row ? 2 : 1].is_auto();
        float cross_position = 0;
        if (start_auto || end_auto) {
            cross_position = free_cross > 0 ? (start_auto && end_auto ? free_cross / 2 : start_auto ? free_cross : 0) : 0;
        } else if (baseline) {
            cross_position = max_baseline - baseline_of(e);
        } else if (cv.align_items == kw::AlignFlexEnd) {
            cross_position = free_cross;
        } else if (cv.align_items == kw::AlignCenter) {
            cross_position = free_cross / 2;
        }
        cross_position += row ? box.margin.top : box.margin.left;
        box.x = origin_x + (row ? main_position : cross_position);
        box.y = origin_y + (row ? cross_position : main_position);
        box.offset_parent = &container;
        if (baseline && container.box().baseline < 0 && box.baseline >= 0)
            container.mutable_box().baseline = box.y + box.baseline;
        cursor += item.margin_start + item.main + item.margin_end + between;
    }
    return row ? container_cross : used_main;
}

}  // namespace vexoui::engine
