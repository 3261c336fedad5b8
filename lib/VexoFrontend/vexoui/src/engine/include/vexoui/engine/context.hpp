#pragma once
// A context: documents of one size and density, their input, hover, focus, drag and scrolling.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexoui/engine/document.hpp"
#include "vexoui/engine/text_measurer.hpp"

namespace vexoui::engine {

enum class ScrollBehavior { Instant, Smooth };

class Context {
public:
    Context(int width, int height, float dp_ratio, TextMeasurer& measurer);
    ~Context();

    int width() const { return width_; }
    int height() const { return height_; }
    float dp_ratio() const { return dp_ratio_; }
    void set_dimensions(int width, int height);
    void set_dp_ratio(float ratio);

    // Documents are made empty and hidden; the load hook sees each one first (to give it its style sheet).
    Document* create_document(std::string base_path = {});
    void close_document(Document* document);
    using DocumentHook = std::function<void(Document&)>;
    void set_document_load_hook(DocumentHook hook) { load_hook_ = std::move(hook); }
    // Shown documents in drawing order; the last one is on top and gets input first.
    std::vector<Document*> shown_documents() const;

    // "on<event>" attributes become listeners through this instancer, when one is set.
    using EventListenerInstancer = std::function<EventListener(Element& element, std::string_view code)>;
    void set_event_listener_instancer(EventListenerInstancer instancer) { instancer_ = std::move(instancer); }

    void set_image_size_source(ImageSizeSource* source) { images_ = source; }

    // Style, layout and smooth scrolling of one document. Cheap when nothing changed.
    void update_document(Document& document, float elapsed_seconds);
    void update(float elapsed_seconds);

    // Input; each returns whether a shown document is under the pointer or has the focus.
    bool process_mouse_move(float x, float y, int modifiers);
    bool process_mouse_button_down(int button, int modifiers);
    bool process_mouse_button_up(int button, int modifiers);
    bool process_mouse_wheel(float delta, int modifiers);
    // The pointer left the window: nothing is hovered any more.
    void process_mouse_leave();
    bool process_key_down(int key_identifier, int modifiers);
    bool process_key_up(int key_identifier, int modifiers);
    bool process_text_input(std::string_view text);

    Element* hit_test(float x, float y) const;
    Element* hover_element() const { return hover_; }
    Element* focus_element() const { return focus_; }
    std::string cursor() const;

    // Moves the focus; false when the element cannot take it (hidden, focus none, or not in a shown document).
    bool focus(Element* element);
    void scroll_into_view(Element& element, ScrollBehavior behavior);

    // Keeps the context's pointers valid when an element leaves its tree.
    void forget_element(Element& element);
    void instance_event_attribute(Element& element, std::string_view event, std::string_view code);

    TextMeasurer& measurer() const { return measurer_; }
    ImageSizeSource* image_sizes() const { return images_; }

private:
    friend class Document;
    void show(Document& document);
    void hide(Document& document);
    void pull_to_front(Document& document);
    void set_hover(Element* element, int modifiers);
    void set_active(Element* element);
    void dispatch_mouse(const char* type, Element* target, int button, int modifiers);
    void advance_smooth_scrolls(Document& document, float elapsed_seconds);
    void navigate(int direction);
    Element* key_target() const;

    int width_, height_;
    float dp_ratio_;
    TextMeasurer& measurer_;
    ImageSizeSource* images_ = nullptr;
    std::vector<std::unique_ptr<Document>> documents_;
    std::vector<Document*> order_;  // shown and hidden, back to front
    DocumentHook load_hook_;
    EventListenerInstancer instancer_;

    float mouse_x_ = -1, mouse_y_ = -1;
    Element* hover_ = nullptr;
    Element* active_ = nullptr;
    Element* focus_ = nullptr;
    Element* drag_ = nullptr;
    bool dragging_ = false;
    Element* scroll_drag_ = nullptr;  // a sliderbar being dragged
    float scroll_drag_origin_ = 0, scroll_drag_start_ = 0;

    struct SmoothScroll {
        Element* element;
        float target_left, target_top;
    };
    std::vector<SmoothScroll> smooth_;
};

}  // namespace vexoui::engine
