// Single-line flex layout in the four directions: flexible lengths resolved with freezing, gaps, justify-content,
// align-items, fit-content and clamped stretched cross sizes.

#include <algorithm>
#include <cmath>

#include "layout_engine.hpp"

namespace vexoui::engine {

namespace {

struct Item {
    Element* element = nullptr;
    float frame = 0;         // padding and border along the main axis
    float base = 0;          // flex base size, border box
    float hypothetical = 0;  // the base size clamped by min and max
    float main = 0;          // target main size while flexing, then the used one
    bool frozen = false;
    float clamped_by = 0;    // what clamping added to the last target
    float margin_start = 0, margin_end = 0;  // in flow order: in a reversed line the start is the right or bottom
    bool auto_start = false, auto_end = false;
    std::optional<float> min_main, max_main;

    float clamp(float size) const { return std::max(clamp_size(size, min_main, max_main), frame); }
    float outer(float size) const { return size + margin_start + margin_end; }
};

float outer_border(const Element& element, std::optional<float> size, float frame) {
    bool border_box = element.computed().box_sizing == kw::BorderBox;
    return border_box ? std::max(*size, frame) : *size + frame;
}

// Shares the line's free space among the items: items whose share breaks their min or max are clamped and
// frozen, and the space they gave up or took is shared again among the rest.
void resolve_flexible_lengths(std::vector<Item>& items, float line_main) {
    float hypothetical_sum = 0;
    for (const auto& item : items) hypothetical_sum += item.outer(item.hypothetical);
    bool growing = hypothetical_sum < line_main;
    auto factor = [&](const Item& item) {
        const auto& v = item.element->computed();
        return std::max(0.f, growing ? v.flex_grow : v.flex_shrink);
    };
    for (auto& item : items) {
        item.main = item.base;
        item.frozen = factor(item) == 0 || (growing && item.base > item.hypothetical) ||
                      (!growing && item.base < item.hypothetical);
        if (item.frozen) item.main = item.hypothetical;
    }
    auto free_space = [&] {
        float free = line_main;
        for (const auto& item : items) free -= item.outer(item.frozen ? item.main : item.base);
        return free;
    };
    const float initial_free = free_space();
    while (std::any_of(items.begin(), items.end(), [](const Item& item) { return !item.frozen; })) {
        float remaining = free_space();
        float factor_sum = 0, scaled_shrink_sum = 0;
        for (const auto& item : items)
            if (!item.frozen) {
                factor_sum += factor(item);
                scaled_shrink_sum += factor(item) * (item.base - item.frame);
            }
        // Factors summing below one hand out only that fraction of the space.
        if (factor_sum < 1 && std::fabs(initial_free * factor_sum) < std::fabs(remaining))
            remaining = initial_free * factor_sum;
        float violation = 0;
        for (auto& item : items) {
            if (item.frozen) continue;
            float target = item.base;
            if (growing && factor_sum > 0) target += remaining * factor(item) / factor_sum;
            else if (!growing && scaled_shrink_sum > 0)
                target -= std::fabs(remaining) * factor(item) * (item.base - item.frame) / scaled_shrink_sum;
            item.main = item.clamp(target);
            item.clamped_by = item.main - target;
            violation += item.clamped_by;
        }
        // Nothing clamped: all sizes hold. Else freeze the items clamped the way the total leans, and go again.
        // Sizes beyond float range leave no total (NaN): they are taken as they are, so the loop always ends.
        bool leans = violation > 0 || violation < 0;
        for (auto& item : items)
            if (!item.frozen)
                item.frozen = !leans || (violation > 0 && item.clamped_by > 0) || (violation < 0 && item.clamped_by < 0);
    }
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
    // Margin sides by index (top, right, bottom, left) at the start and end of each axis, in flow order.
    int main_start = row ? (reverse ? 1 : 3) : (reverse ? 2 : 0), main_end = (main_start + 2) % 4;
    int cross_start = row ? 0 : 3, cross_end = row ? 2 : 1;

    auto cross_margins = [&](const Element& e) {
        return row ? e.box().margin.vertical() : e.box().margin.horizontal();
    };
    auto stretches = [&](const Element& e) {
        const auto& v = e.computed();
        return cv.align_items == kw::AlignStretch && (row ? v.height : v.width).is_auto() &&
               !v.margin[cross_start].is_auto() && !v.margin[cross_end].is_auto();
    };
    // A size clamped by the item's own cross-axis min and max, border box.
    auto clamp_cross = [&](const Element& e, float size) {
        const auto& v = e.computed();
        const auto& box = e.box();
        float frame = row ? box.padding.vertical() + box.border.vertical()
                          : box.padding.horizontal() + box.border.horizontal();
        auto min = (row ? v.min_height : v.min_width).resolve(cross_size);
        auto max = (row ? v.max_height : v.max_width).resolve(cross_size);
        if (min) min = outer_border(e, min, frame);
        if (max) max = outer_border(e, max, frame);
        return std::max(clamp_size(size, min, max), frame);
    };
    // A column's item of auto width is given its width up front: the column's (clamped) when it stretches,
    // else its fit-content width. A row's item finds its height from its content.
    auto column_width = [&](Element& e) -> std::optional<float> {
        if (row || !e.computed().width.is_auto()) return std::nullopt;
        float available = std::max(0.f, content_width - e.box().margin.horizontal());
        return clamp_cross(e, stretches(e) ? available : std::min(max_content_width(e), available));
    };

    std::vector<Item> items;
    for (std::size_t i = 0; i < container.child_count(); ++i) {
        Element& child = *container.child(i);
        const auto& v = child.computed();
        if (leaves_flow(child, origin_x, origin_y)) continue;
        resolve_edges(child, content_width);
        const auto& box = child.box();
        const float margins[4] = {box.margin.top, box.margin.right, box.margin.bottom, box.margin.left};
        Item item;
        item.element = &child;
        item.frame = row ? box.padding.horizontal() + box.border.horizontal()
                         : box.padding.vertical() + box.border.vertical();
        item.margin_start = margins[main_start];
        item.margin_end = margins[main_end];
        item.auto_start = v.margin[main_start].is_auto();
        item.auto_end = v.margin[main_end].is_auto();
        const Length& main_length = row ? v.width : v.height;
        auto min = (row ? v.min_width : v.min_height).resolve(main_size);
        auto max = (row ? v.max_width : v.max_height).resolve(main_size);
        if (min) item.min_main = outer_border(child, min, item.frame);
        if (max) item.max_main = outer_border(child, max, item.frame);

        if (auto basis = v.flex_basis.resolve(main_size)) {
            item.base = outer_border(child, basis, item.frame);
        } else if (auto size = main_length.resolve(main_size)) {
            item.base = outer_border(child, size, item.frame);
        } else if (row) {
            item.base = max_content_width(child);
        } else {
            layout_box(child, content_width, content_height, {column_width(child), std::nullopt});
            item.base = child.box().height;
        }
        item.base = std::max(item.base, item.frame);
        item.hypothetical = item.clamp(item.base);
        items.push_back(item);
    }

    float gaps = items.empty() ? 0 : gap * static_cast<float>(items.size() - 1);
    auto outer_sum = [&](bool flexed) {
        float sum = gaps;
        for (const auto& item : items) sum += item.outer(flexed ? item.main : item.hypothetical);
        return sum;
    };
    float used_main = main_size ? *main_size : outer_sum(false);
    resolve_flexible_lengths(items, used_main - gaps);

    // Cross sizes: lay each item out at its main size, then stretch the stretched ones to the line.
    auto lay_out = [&](Item& item, std::optional<float> cross) {
        GivenSize given;
        (row ? given.width : given.height) = item.main;
        (row ? given.height : given.width) = cross;
        layout_box(*item.element, content_width, content_height, given);
    };
    auto cross_of = [&](const Element& e) { return row ? e.box().height : e.box().width; };
    float line_cross = 0;
    for (auto& item : items) {
        lay_out(item, column_width(*item.element));
        line_cross = std::max(line_cross, cross_of(*item.element) + cross_margins(*item.element));
    }
    float container_cross = cross_size ? *cross_size : line_cross;
    for (auto& item : items)
        if (stretches(*item.element)) {
            float stretched = clamp_cross(*item.element, std::max(0.f, container_cross - cross_margins(*item.element)));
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
        bool start_auto = v.margin[cross_start].is_auto(), end_auto = v.margin[cross_end].is_auto();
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
