/*
 * Context owns its documents in documents_ and keeps their stacking order separately in order_,
 * where the back entry is the front-most document. update goes through order_ and, for each
 * document, resolves dirty styles, then runs layout if needed, then advances smooth scrolls.
 * Changing the viewport size or the dp ratio marks every document style-dirty. Hover, active,
 * drag, scroll-drag and focus are raw pointers into the trees, so forget_element must run before
 * an element leaves its document.
 */
#include "vexoui/engine/context.hpp"

#include <algorithm>

#include "layout_engine.hpp"
#include "style_resolver.hpp"

namespace vexoui::engine {

// Negative sizes are clamped to 0.
Context::Context(int width, int height, float dp_ratio, TextMeasurer& measurer)
    : width_(std::max(0, width)), height_(std::max(0, height)), dp_ratio_(dp_ratio), measurer_(measurer) {}

Context::~Context() = default;

void Context::set_dimensions(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    for (auto& document : documents_) document->mark_style_dirty();
}

void Context::set_dp_ratio(float ratio) {
    dp_ratio_ = ratio;
    for (auto& document : documents_) document->mark_style_dirty();
}

Document* Context::create_document(std::string base_path) {
    // The document is added both as an owned entry and at the back of order_, which puts it in
    // front. The load hook sees it only after it is registered.
    documents_.push_back(std::make_unique<Document>(*this, std::move(base_path)));
    Document* document = documents_.back().get();
    order_.push_back(document);
    if (load_hook_) load_hook_(*document);
    return document;
}

void Context::close_document(Document* document) {
    // Pointers into the document are cleared first. It is then removed from order_ before the
    // erase from documents_ destroys it.
    forget_element(*document);
    std::erase(order_, document);
    std::erase_if(documents_, [&](const auto& d) { return d.get() == document; });
}

// Returned in stacking order, from back to front.
std::vector<Document*> Context::shown_documents() const {
    std::vector<Document*> shown;
    for (Document* d : order_)
        if (d->is_shown()) shown.push_back(d);
    return shown;
}

void Context::show(Document& document) {
    document.shown_ = true;
    document.mark_layout_dirty();
}

void Context::hide(Document& document) {
    document.shown_ = false;
    // Hiding a document drops focus and hover when they point inside it.
    if (focus_ && focus_->owner_document() == &document) focus(nullptr);
    if (hover_ && hover_->owner_document() == &document) set_hover(nullptr, 0);
}

void Context::pull_to_front(Document& document) {
    std::erase(order_, &document);
    order_.push_back(&document);
}

void Context::update_document(Document& document, float elapsed_seconds) {
    // Styles are resolved before layout because layout reads the computed values.
    if (document.subtree_style_dirty()) resolve_styles(document, dp_ratio_);
    if (document.layout_dirty()) {
        LayoutEngine(*this, document).run();
        document.clear_layout_dirty();
    }
    advance_smooth_scrolls(document, elapsed_seconds);
}

void Context::update(float elapsed_seconds) {
    for (Document* document : order_) update_document(*document, elapsed_seconds);
}

namespace {

// Walks up the parent chain, so an element counts as containing itself.
bool contains(const Element& ancestor, const Element* element) {
    for (; element; element = element->parent())
        if (element == &ancestor) return true;
    return false;
}

}  // namespace

void Context::forget_element(Element& element) {
    // Hover moves to the parent of the removed subtree instead of being cleared.
    if (contains(element, hover_)) hover_ = element.parent();
    if (contains(element, active_)) active_ = nullptr;
    // The comma operator resets both the drag element and the dragging flag.
    if (contains(element, drag_)) drag_ = nullptr, dragging_ = false;
    if (contains(element, scroll_drag_)) scroll_drag_ = nullptr;
    if (contains(element, focus_)) focus_ = nullptr;
    std::erase_if(smooth_, [&](const SmoothScroll& s) { return contains(element, s.element); });
    // Clears hover when the parent it moved to is not in any document, for example a detached
    // parent.
    if (hover_ && !hover_->owner_document()) hover_ = nullptr;
}

void Context::instance_event_attribute(Element& element, std::string_view event, std::string_view code) {
    if (!instancer_) return;
    // No listener is added when the instancer returns an empty function.
    if (auto listener = instancer_(element, code)) element.add_event_listener(std::string(event), std::move(listener));
}

// Gives an empty cursor name when nothing is hovered.
std::string Context::cursor() const { return hover_ ? hover_->computed().cursor : std::string(); }

}  // namespace vexoui::engine
