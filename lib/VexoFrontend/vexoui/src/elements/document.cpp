#include "vexoui/document.hpp"

#include <atomic>
#include <string>

#include "vexoui/engine/document.hpp"

namespace vexoui {

namespace {

constexpr std::uint32_t kDocumentEvents = (1u << static_cast<std::uint32_t>(EventType::Focus)) |
                                          (1u << static_cast<std::uint32_t>(EventType::Update)) |
                                          (1u << static_cast<std::uint32_t>(EventType::Navigate));

std::atomic<unsigned> documents_made{0};

}  // namespace

Document::Document(ResourceId resource_id, engine::Document* document) : Element(resource_id, document) {
    clear_wrapper_flag();
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    make_nav_container(NavigationType::Vertical);
    set_name("Document #" + std::to_string(documents_made++));
    register_event_listeners(kDocumentEvents);
}

Document::~Document() = default;

void Document::forget_child(const Element* element) {
    if (focused_element_ == element) focused_element_ = nullptr;
    if (hover_candidate_ == element) hover_candidate_ = nullptr;
}

}  // namespace vexoui
