#pragma once
// One node of a document tree: tag, attributes, children, local properties, computed values, layout box,
// scroll state and event listeners. Text runs are elements with the tag "#text".

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexoui/engine/computed.hpp"
#include "vexoui/engine/event.hpp"

namespace vexoui::engine {

class Document;

// Deeper trees are refused: markup beyond this depth is dropped and append_child fails.
inline constexpr int kMaxTreeDepth = 256;

struct TextLine {
    float x = 0, y = 0, width = 0;  // relative to the text element's parent border box
    std::string text;
};

struct LayoutBox {
    float x = 0, y = 0;           // border-box position relative to the offset parent's border box
    float width = 0, height = 0;  // border box
    Edges margin, border, padding;
    float baseline = -1;          // from the margin-box top, -1 when the element has no line
    Element* offset_parent = nullptr;
};

class Element {
public:
    explicit Element(std::string tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& tag() const { return tag_; }
    bool is_text() const { return tag_ == "#text"; }

    // Tree. DOM children come first; non-DOM children (scrollbars, select parts) follow them.
    Element* parent() const { return parent_; }
    Document* owner_document() const;
    Element* append_child(std::unique_ptr<Element> child, bool dom = true);
    std::unique_ptr<Element> remove_child(Element* child);
    std::size_t child_count() const { return dom_children_; }
    std::size_t child_count_with_non_dom() const { return children_.size(); }
    Element* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    bool is_dom_child() const { return dom_; }
    Element* find_child_by_tag(std::string_view tag) const;
    Element* find_by_id(std::string_view id);
    int depth() const;
    int subtree_height() const;

    // Markup of the children, parsed; text of a text element.
    void set_inner_rml(std::string_view markup);
    const std::string& text() const { return text_; }
    void set_text(std::string text);

    // Attributes. "id", "class" and "style" also set the id, the classes and inline properties.
    void set_attribute(std::string_view name, std::string_view value);
    void remove_attribute(std::string_view name);
    std::optional<std::string> get_attribute(std::string_view name) const;
    bool has_attribute(std::string_view name) const { return get_attribute(name).has_value(); }
    // Called after an attribute was set or removed, for element kinds that react to their attributes.
    virtual void on_attribute_change(std::string_view name) { (void)name; }
    const std::string& id() const { return id_; }
    void set_id(std::string id) { set_attribute("id", id); }
    bool has_class(std::string_view name) const;
    void set_class(std::string_view name, bool on);

    // Local (inline) properties and the computed result of the cascade.
    void set_property(PropertyId id, Property value);
    bool set_property(std::string_view name, std::string_view value);
    void remove_property(PropertyId id);
    const Property* get_local_property(PropertyId id) const;
    const std::vector<std::pair<PropertyId, Property>>& local_properties() const { return local_; }
    const ComputedValues& computed() const { return computed_; }
    bool is_visible() const;  // displayed, and visibility visible

    // Pseudo-classes: hover, active and focus are set by the context, checked and disabled follow attributes.
    void set_pseudo_class(std::uint32_t bit, bool on);
    std::uint32_t pseudo_classes() const;
    bool is_pseudo_class_set(std::string_view name) const;

    // Listeners run at the target in both cases; elsewhere in their own phase only.
    int add_event_listener(std::string type, EventListener listener, bool capture = false);
    void remove_event_listener(int handle);
    void run_listeners(Event& event, std::optional<bool> capture_phase);
    // Expires when the element is destroyed; lets a walk outlive listeners that change the tree.
    std::weak_ptr<const int> life() const { return life_; }

    // Layout results and scrolling.
    const LayoutBox& box() const { return box_; }
    LayoutBox& mutable_box() { return box_; }
    std::vector<TextLine>& text_lines() { return text_lines_; }
    const std::vector<TextLine>& text_lines() const { return text_lines_; }
    float absolute_left() const;
    float absolute_top() const;
    float offset_top() const { return box_.y; }
    float client_width() const { return box_.width - box_.border.horizontal() - scrollbar_size_[1]; }
    float client_height() const { return box_.height - box_.border.vertical() - scrollbar_size_[0]; }
    float scroll_left() const { return scroll_[0]; }
    float scroll_top() const { return scroll_[1]; }
    float scroll_width() const { return std::max(scroll_extent_[0], client_width()); }
    float scroll_height() const { return std::max(scroll_extent_[1], client_height()); }
    void set_scroll_left(float value);
    void set_scroll_top(float value);
    void set_scroll_extent(float width, float height) { scroll_extent_[0] = width, scroll_extent_[1] = height; }
    // Height of a horizontal bar [0] and width of a vertical bar [1] now shown.
    void set_scrollbar_sizes(float horizontal_height, float vertical_width) {
        scrollbar_size_[0] = horizontal_height, scrollbar_size_[1] = vertical_width;
    }

    // Style bookkeeping for the resolver.
    void mark_style_dirty();
    bool style_dirty() const { return style_dirty_; }
    bool subtree_style_dirty() const { return subtree_style_dirty_; }
    void set_computed(ComputedValues values);
    void clear_subtree_style_dirty() { subtree_style_dirty_ = false; }

protected:
    Document* document_ = nullptr;  // set on documents themselves and on attach

private:
    void set_document_recursive(Document* document);
    void apply_style_attribute(std::string_view text);

    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
    std::string tag_;
    std::string id_;
    std::string text_;
    std::vector<std::string> classes_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<std::pair<PropertyId, Property>> local_;
    std::vector<std::unique_ptr<Element>> children_;
    std::size_t dom_children_ = 0;
    Element* parent_ = nullptr;
    bool dom_ = true;

    struct Listener {
        int handle;
        std::string type;
        EventListener function;
        bool capture;
    };
    std::vector<Listener> listeners_;
    int next_listener_ = 1;

    std::uint32_t pseudo_ = 0;
    ComputedValues computed_;
    bool style_dirty_ = true;
    bool subtree_style_dirty_ = true;
    LayoutBox box_;
    std::vector<TextLine> text_lines_;
    float scroll_[2] = {0, 0};
    float scroll_extent_[2] = {0, 0};
    float scrollbar_size_[2] = {0, 0};
};

}  // namespace vexoui::engine
