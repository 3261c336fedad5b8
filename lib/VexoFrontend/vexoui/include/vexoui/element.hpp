#pragma once
// The base of every UI element: wraps one engine element, keeps the framework's view of the tree (a
// parent and the children it destroys with itself), applies its own properties and the styles
// attached for named states, tracks whether it is enabled, takes text, attributes and input values,
// hears engine events, and can be a navigation container. Elements are resources of a UI context
// and are used only by the thread that has that context open.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "vexoui/event.hpp"
#include "vexoui/style.hpp"
#include "vexoui/ui_callback_queue.hpp"

namespace vexoui::engine {
class Element;
class Event;
}  // namespace vexoui::engine

namespace vexoui {

// An input value: an unsigned number, a float, a double, or nothing (in this alternative order).
using ElementValue = std::variant<std::uint32_t, float, double, std::monostate>;

// The engine listeners an element added to its engine element; taken off again when the element
// goes while the engine element stays (a wrapped one).
class EngineListeners {
public:
    EngineListeners() = default;
    EngineListeners(const EngineListeners&) = delete;
    EngineListeners& operator=(const EngineListeners&) = delete;
    ~EngineListeners();
    void add(engine::Element& element, std::string type, std::function<void(engine::Event&)> listener);

private:
    engine::Element* element_ = nullptr;
    std::weak_ptr<const int> element_life_;
    std::vector<int> handles_;
};

// Navigation container types.
enum class NavigationType : std::int32_t { Spatial = 1, Vertical = 2, Horizontal = 3, Grid = 4, GridRow = 5 };

// What an element offers to navigation.
enum class NavState : std::int32_t {
    MayContainFocus = 0,  // cannot take focus itself, elements inside it may
    Focusable = 1,
    Unreachable = 2,      // hidden, switched off or focus none: nothing inside can take focus
};

class Element : public Style {
public:
    // Creates an engine element with the tag under the parent (or unattached without one). Needs
    // the calling thread's open context (error 5). Children of a text-accepting parent sit in its
    // engine tree but not in its children list.
    Element(ResourceId resource_id, Element* parent, std::uint32_t event_mask, std::string_view tag,
            bool accepts_text);
    // Wraps an engine element this object does not own: it neither destroys children nor touches it.
    Element(ResourceId resource_id, engine::Element* wrapped);
    ~Element() override;

    void set_property(engine::PropertyId id, engine::Property property) override;
    void remove_property(engine::PropertyId id) override;
    bool is_element() const override { return true; }
    // First say on a key press while listening to navigation; true when the key was used.
    virtual bool handle_key_navigation(engine::Event& event);
    virtual void handle_event(const Event& event);
    virtual ElementValue get_input_value() const;
    virtual void set_input_value(const ElementValue& value);
    virtual std::string_view get_type_name() const { return "Element"; }
    // Escaped, then queued on the open context; ignored unless the element accepts text.
    virtual void set_text(std::string_view text);

    // Identity and tree.
    const std::string& get_id() const { return id_; }
    void set_id(std::string id);
    const std::string& get_name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    engine::Element* rml_element() const { return rml_element_; }
    Element* parent() const { return parent_; }
    const std::vector<Element*>& children() const { return children_; }
    bool is_wrapper() const { return is_wrapper_; }
    bool accepts_text() const { return accepts_text_; }
    std::uint32_t event_mask() const { return event_mask_; }
    // Moves the element under another parent; nothing for an element that has none.
    void set_parent(Element& new_parent);
    bool remove_child(ResourceId child, bool destroy);
    void clear_children();

    // Styles attached for states; a style attached with no states is always on.
    void apply_style(const Style& style);
    void apply_styles();
    void add_style(Style& style, const std::vector<std::string_view>& states);
    void add_style(Style& style, std::initializer_list<std::string_view> states);
    void add_style(Style& style, std::string_view state);
    void set_style_enabled(std::string_view state, bool enabled);
    bool is_style_enabled(std::string_view state) const;

    void set_enabled(bool enabled);
    bool is_enabled() const { return enabled_ && !disabled_by_parent_; }

    // Taken as markup.
    void set_text_unescaped(std::string text);
    void set_attribute(std::string_view name, std::string_view value);
    void set_src(std::string_view source);
    std::string get_input_text() const;
    void set_input_text(std::string_view text);
    std::uint32_t get_input_value_u32() const;
    float get_input_value_float() const;
    bool is_pseudo_class_set(std::string_view name) const;
    // Only on an engine element whose tag is "select".
    void set_select_value(std::string_view value);
    // A wrapper, outside every context, of the first engine child with the tag; throws when none has it.
    Element find_child_by_tag(std::string_view tag) const;

    bool focus();
    void enable_focus();
    void scroll_into_view(bool smooth);
    float get_absolute_left() const;
    float get_absolute_top() const;
    float get_offset_top() const;
    float get_scroll_top() const;
    float get_client_width() const;
    float get_client_height() const;

    // Delivers an Update on the open context's next update pass.
    void queue_update();
    void add_mod_callback(ContextId context, std::uint32_t function, std::uint32_t user_data);
    const std::vector<ModCallback>& mod_callbacks() const { return mod_callbacks_; }
    // Stores the event kinds the element hears and listens for the engine events behind them.
    void register_event_listeners(std::uint32_t event_mask);
    // Turns an engine event into the element's own events, with the element's context open.
    void process_event(engine::Event& event);
    // Queues the event for each registered mod callback, in order, then handles it.
    void dispatch_event(const Event& event);

    // Navigation containers.
    void make_nav_container(NavigationType type);
    // The nearest container among the ancestors, never the element itself.
    Element* find_nav_container() const;
    bool is_nav_container() const { return is_nav_container_; }
    NavigationType nav_type() const { return nav_type_; }
    bool nav_wrapping() const { return nav_wrapping_; }
    void set_nav_wrapping(bool wrapping) { nav_wrapping_ = wrapping; }
    bool preferred_focus() const { return preferred_focus_; }
    void set_preferred_focus(bool preferred) { preferred_focus_ = preferred; }
    std::vector<Element*>& nav_candidates() { return nav_candidates_; }
    NavState get_nav_state() const;
    // Fills target's candidates from this subtree; the current element is listed wherever it lies.
    void collect_nav_candidates(Element& target, const Element* current);
    void collect_focusable_descendants(Element& target);

protected:
    // What a pressable element (button, radio option, clickable) shows for an Enable event: the
    // "disabled" state, the pointer cursor and focus only while enabled.
    void show_pressable_enabled(bool enabled);
    // The root document destroys its children and its engine document like a created element.
    void clear_wrapper_flag() { is_wrapper_ = false; }

private:
    void attach_under(Element& parent);
    void propagate_enabled(bool parent_disabled);

    engine::Element* rml_element_ = nullptr;
    std::unique_ptr<engine::Element> owned_rml_element_;
    std::uint32_t event_mask_ = 0;
    std::vector<Style*> styles_;
    std::vector<std::uint32_t> missing_states_;
    std::unordered_set<std::string_view> enabled_states_;
    std::unordered_multimap<std::string_view, std::uint32_t> state_styles_;
    std::vector<ModCallback> mod_callbacks_;
    Element* parent_ = nullptr;
    std::vector<Element*> children_;
    std::string id_;
    std::string name_;
    bool is_wrapper_ = false;
    bool enabled_ = true;
    bool disabled_ = false;
    bool disabled_by_parent_ = false;
    bool accepts_text_ = false;
    bool is_nav_container_ = false;
    bool nav_wrapping_ = false;
    NavigationType nav_type_ = NavigationType::Spatial;
    bool preferred_focus_ = false;
    std::vector<Element*> nav_candidates_;
    EngineListeners engine_listeners_;
};

// Text as markup shows it: newline, quotation mark, ampersand, less-than and greater-than escaped.
std::string escape_text(std::string_view text);

}  // namespace vexoui
