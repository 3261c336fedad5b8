/*
 * Creates, sizes and places scrollbar elements as non-DOM children of an element that scrolls.
 * Each bar holds four parts in a fixed order (decrement arrow, track, slider, increment arrow),
 * and other code finds them by position. expected_scrollbars guesses the bar sizes before the
 * content is laid out. fit_scrollbars then decides which bars are needed, lays the content out
 * again when a bar appeared or disappeared, measures the scroll extent and places the bars.
 * place_sliders works out the slider's size and offset from the scroll state, and scrollbar_owner
 * finds the scrolled element from any part of a bar.
 */
#include "scrollbars.hpp"

#include <algorithm>

#include "layout_engine.hpp"
#include "style_resolver.hpp"

namespace vexoui::engine {

namespace {

constexpr const char* kVertical = "scrollbarvertical";
constexpr const char* kHorizontal = "scrollbarhorizontal";

// Only the non-DOM range of children is searched, so a DOM child with the same tag is never taken
// for a bar.
Element* find_bar(Element& element, const char* tag) {
    for (std::size_t i = element.child_count(); i < element.child_count_with_non_dom(); ++i)
        if (element.child(i)->tag() == tag) return element.child(i);
    return nullptr;
}

// The element's scrollbar of the given tag, made when missing; null when the tree refuses it (at its depth limit).
Element* ensure_bar(LayoutEngine& engine, Element& element, const char* tag) {
    if (Element* bar = find_bar(element, tag)) return bar;
    auto bar = std::make_unique<Element>(tag);
    for (const char* part : {"sliderarrowdec", "slidertrack", "sliderbar", "sliderarrowinc"})
        bar->append_child(std::make_unique<Element>(part));
    // find_bar looks for the bar only among the non-DOM children.
    Element* raw = element.append_child(std::move(bar), false);
    if (!raw) return nullptr;
    // Styles are resolved right away so that bar_thickness can read the new bar's size.
    resolve_subtree(*raw, &element.computed(), engine.document().style_sheet().get(), engine.context().dp_ratio());
    return raw;
}

void drop_bar(Element& element, const char* tag) {
    if (Element* bar = find_bar(element, tag)) element.remove_child(bar);
}

// Zero when the bar could not be made: the element then scrolls without one.
float bar_thickness(LayoutEngine& engine, Element& element, const char* tag, bool vertical) {
    Element* bar = ensure_bar(engine, element, tag);
    if (!bar) return 0;
    const auto& length = vertical ? bar->computed().width : bar->computed().height;
    // The size is read from width for a vertical bar and height for a horizontal one, with no
    // reference length. Anything that fails to resolve gives 0, and negative values are clamped to
    // 0.
    return std::max(0.f, length.resolve(std::nullopt).value_or(0.f));
}

// The element's content extent, measured from its padding box's top-left corner.
void measure_extent(Element& element) {
    const auto& box = element.box();
    float right = 0, bottom = 0;
    // Only visible children whose offset parent is this element count. Text lines extend only the
    // right edge. Example: a child at x 10 that is 100 wide, with a 5 px right margin and a 2 px
    // left border, reaches 113; with 8 px of right padding the scroll width is 121.
    for (std::size_t i = 0; i < element.child_count(); ++i) {
        const Element& child = *element.child(i);
        const auto& c = child.box();
        if (child.computed().display == kw::DisplayNone || c.offset_parent != &element) continue;
        right = std::max(right, c.x + c.width + c.margin.right - box.border.left);
        bottom = std::max(bottom, c.y + c.height + c.margin.bottom - box.border.top);
        for (const auto& line : child.text_lines()) {
            right = std::max(right, line.x + line.width - box.border.left);
        }
    }
    element.set_scroll_extent(right + box.padding.right, bottom + box.padding.bottom);
}

// The bottom of the in-flow children's margin boxes, measured from the content box's top.
float flow_bottom(const Element& element) {
    const auto& box = element.box();
    float bottom = 0;
    for (std::size_t i = 0; i < element.child_count(); ++i) {
        const Element& child = *element.child(i);
        const auto& c = child.box();
        // Hidden, out-of-flow and foreign-positioned children are left out.
        if (child.computed().display == kw::DisplayNone || child.computed().is_out_of_flow() ||
            c.offset_parent != &element)
            continue;
        bottom = std::max(bottom, c.y + c.height + c.margin.bottom - box.border.top - box.padding.top);
    }
    return bottom;
}

// The bar sits inside the border at the right or bottom edge. Each arrow takes its own computed
// length and the track gets what is left. Example: length 200 with 16 px arrows gives a 168 px
// track at 16 and the increment arrow at 184. The slider first covers the whole track until
// place_sliders sizes it.
void place_bar(LayoutEngine& engine, Element& element, Element& bar, bool vertical, float thickness, float length) {
    const auto& box = element.box();
    engine.layout_box(bar, length, length, {vertical ? thickness : length, vertical ? length : thickness});
    auto& b = bar.mutable_box();
    b.offset_parent = &element;
    b.x = vertical ? box.width - box.border.right - thickness : box.border.left;
    b.y = vertical ? box.border.top : box.height - box.border.bottom - thickness;
    auto part_length = [&](Element& part) {
        const auto& v = part.computed();
        return std::max(0.f, (vertical ? v.height : v.width).resolve(length).value_or(0.f));
    };
    Element& dec = *bar.child(0);
    Element& track = *bar.child(1);
    Element& inc = *bar.child(3);
    float dec_length = part_length(dec), inc_length = part_length(inc);
    float track_length = std::max(0.f, length - dec_length - inc_length);
    auto place = [&](Element& part, float offset, float size) {
        engine.layout_box(part, thickness, length, {vertical ? thickness : size, vertical ? size : thickness});
        auto& p = part.mutable_box();
        p.offset_parent = &bar;
        p.x = vertical ? 0 : offset;
        p.y = vertical ? offset : 0;
    };
    place(dec, 0, dec_length);
    place(track, dec_length, track_length);
    place(inc, dec_length + track_length, inc_length);
    place(*bar.child(2), dec_length, track_length);
}

}  // namespace

// overflow scroll always reserves a bar. overflow auto reserves one only if a bar is still there
// from an earlier layout, so that layout's result becomes the first guess. Any other value
// reserves nothing.
ScrollbarSizes expected_scrollbars(LayoutEngine& engine, Element& element) {
    const auto& v = element.computed();
    auto expected = [&](int overflow, const char* tag, bool vertical) {
        if (overflow == kw::OverflowScroll) return bar_thickness(engine, element, tag, vertical);
        if (overflow != kw::OverflowAuto || !find_bar(element, tag)) return 0.f;
        return bar_thickness(engine, element, tag, vertical);
    };
    ScrollbarSizes sizes{expected(v.overflow_y, kVertical, true), expected(v.overflow_x, kHorizontal, false)};
    element.set_scrollbar_sizes(sizes.horizontal_height, sizes.vertical_width);
    return sizes;
}

// The vertical bar is decided first, from content_size against the inner height. The horizontal
// bar is decided next, from the measured extent against the width left after the vertical bar.
void fit_scrollbars(LayoutEngine& engine, Element& element, float content_width, std::optional<float> content_height,
                    float content_size, ScrollbarSizes laid_out) {
    const auto& v = element.computed();
    const auto& box = element.box();
    // Lays the content out again when a bar came or went since it was laid out last.
    auto lay_out_for = [&](ScrollbarSizes bars) {
        // A change in the horizontal bar's height matters only when the content height is
        // definite.
        if (bars.vertical_width == laid_out.vertical_width &&
            (!content_height || bars.horizontal_height == laid_out.horizontal_height))
            return;
        element.set_scrollbar_sizes(bars.horizontal_height, bars.vertical_width);
        engine.layout_content(element, std::max(0.f, content_width - bars.vertical_width),
                              content_height ? std::optional<float>(std::max(0.f, *content_height - bars.horizontal_height))
                                             : std::nullopt);
        laid_out = bars;
    };
    float inner_height = box.height - box.padding.vertical() - box.border.vertical();
    // A flex line's items may overflow the content size it reports.
    if (v.display == kw::Flex || v.display == kw::InlineFlex) content_size = std::max(content_size, flow_bottom(element));
    // The 0.5 px slack means content 100.3 tall in a 100 px box gets no bar, while 100.6 gets one.
    bool vertical = v.overflow_y == kw::OverflowScroll ||
                    (v.overflow_y == kw::OverflowAuto && content_size > inner_height + 0.5f);
    float vertical_width = vertical ? bar_thickness(engine, element, kVertical, true) : 0;
    if (!vertical) drop_bar(element, kVertical);
    lay_out_for({vertical_width, laid_out.horizontal_height});
    measure_extent(element);
    float inner_width = box.width - box.padding.horizontal() - box.border.horizontal() - vertical_width;
    float extent_width = element.scroll_width() - box.padding.horizontal();
    bool horizontal = v.overflow_x == kw::OverflowScroll ||
                      (v.overflow_x == kw::OverflowAuto && extent_width > inner_width + 0.5f);
    float horizontal_height = horizontal ? bar_thickness(engine, element, kHorizontal, false) : 0;
    if (!horizontal) drop_bar(element, kHorizontal);
    // The horizontal bar takes its height from a definite content box: stretched and percentage heights shrink.
    ScrollbarSizes before = laid_out;
    lay_out_for({vertical_width, horizontal_height});
    // The extent is measured again only if laying out again changed the horizontal bar's height.
    if (before.horizontal_height != laid_out.horizontal_height) measure_extent(element);
    element.set_scrollbar_sizes(horizontal_height, vertical_width);
    // The current offsets are applied again now that the extent and the bar sizes are final.
    element.set_scroll_left(element.scroll_left());
    element.set_scroll_top(element.scroll_top());
    if (Element* bar = vertical ? find_bar(element, kVertical) : nullptr)
        place_bar(engine, element, *bar, true, vertical_width, element.client_height());
    if (Element* bar = horizontal ? find_bar(element, kHorizontal) : nullptr)
        place_bar(engine, element, *bar, false, horizontal_height, element.client_width());
    place_sliders(element);
}

// The slider's length is the track length times client/total, kept between the track's thickness
// and its full length. Its offset follows scroll/range. Example: a 168 px track starting at 16,
// client 200 and total 800 gives 42. With range 600 and scroll 300 the offset is 16 + 126*0.5 =
// 79.
void place_sliders(Element& element) {
    for (bool vertical : {true, false}) {
        Element* bar = find_bar(element, vertical ? kVertical : kHorizontal);
        // Bars with fewer than four parts are skipped.
        if (!bar || bar->child_count() < 4) continue;
        const auto& track = bar->child(1)->box();
        float track_length = vertical ? track.height : track.width;
        float client = vertical ? element.client_height() : element.client_width();
        float total = vertical ? element.scroll_height() : element.scroll_width();
        float scroll = vertical ? element.scroll_top() : element.scroll_left();
        float thickness = vertical ? track.width : track.height;
        float length = total > 0 ? track_length * client / total : track_length;
        length = std::min(track_length, std::max(length, thickness));
        float range = total - client;
        float offset = (vertical ? track.y : track.x) + (range > 0 ? (track_length - length) * scroll / range : 0);
        auto& slider = bar->child(2)->mutable_box();
        (vertical ? slider.y : slider.x) = offset;
        (vertical ? slider.height : slider.width) = length;
    }
}

// Walks up from any part to the nearest bar and returns that bar's parent. Writes the direction
// only when the pointer is non-null. Returns null for elements that are not inside a bar.
Element* scrollbar_owner(Element* part, bool* vertical) {
    for (Element* e = part; e; e = e->parent()) {
        bool is_vertical = e->tag() == kVertical;
        if (is_vertical || e->tag() == kHorizontal) {
            if (vertical) *vertical = is_vertical;
            return e->parent();
        }
    }
    return nullptr;
}

}  // namespace vexoui::engine
