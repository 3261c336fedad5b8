#include "vexoui/engine/element_factory.hpp"

#include <cctype>
#include <map>
#include <mutex>

#include "vexoui/engine/element.hpp"
#include "vexoui/engine/input_element.hpp"

namespace vexoui::engine {

namespace {

std::mutex registry_mutex;
std::map<std::string, ElementInstancer, std::less<>>& registry() {
    static std::map<std::string, ElementInstancer, std::less<>> instancers;
    return instancers;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::unique_ptr<Element> make_select() {
    auto select = std::make_unique<Element>("select");
    select->append_child(std::make_unique<Element>("selectvalue"), false);
    select->append_child(std::make_unique<Element>("selectarrow"), false);
    auto box = std::make_unique<Element>("selectbox");
    box->set_property(PropertyId::Display, Property::make_keyword(kw::DisplayNone));
    select->append_child(std::move(box), false);
    return select;
}

}  // namespace

void register_element_instancer(std::string_view tag, ElementInstancer instancer) {
    std::lock_guard lock(registry_mutex);
    if (instancer) registry()[lower(tag)] = std::move(instancer);
    else registry().erase(lower(tag));
}

std::unique_ptr<Element> create_element(std::string_view tag) {
    auto name = lower(tag);
    ElementInstancer instancer;
    {
        std::lock_guard lock(registry_mutex);
        if (auto it = registry().find(name); it != registry().end()) instancer = it->second;
    }
    if (instancer)
        if (auto element = instancer(name)) return element;
    if (name == "select") return make_select();
    if (name == "input") return std::make_unique<InputElement>(name);
    return std::make_unique<Element>(name);
}

void set_select_value(Element& select, std::string_view value) {
    if (select.tag() != "select") return;
    select.set_attribute("value", value);
    std::string shown;
    for (std::size_t i = 0; i < select.child_count(); ++i) {
        Element* option = select.child(i);
        if (option->tag() != "option" || option->get_attribute("value").value_or("") != value) continue;
        for (std::size_t j = 0; j < option->child_count(); ++j)
            if (option->child(j)->is_text()) shown += option->child(j)->text();
        break;
    }
    if (Element* shown_value = select.find_child_by_tag("selectvalue")) {
        while (shown_value->child_count() > 0) shown_value->remove_child(shown_value->child(0));
        auto text = std::make_unique<Element>("#text");
        text->set_text(shown);
        shown_value->append_child(std::move(text));
    }
}

}  // namespace vexoui::engine
