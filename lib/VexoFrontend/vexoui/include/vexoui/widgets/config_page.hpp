#pragma once
// The frame every settings page sits in: an optional header bar, a two-column body and an optional
// footer bar. The bar also heads every modal. The page's bottom corners are rounded unless the
// footer shows, whose own rounded corners then close the frame.

#include <cstdint>

#include "vexoui/element.hpp"

namespace vexoui {

class Container;

class ConfigHeaderFooter : public Element {
public:
    // `top` picks the header form (a line under it) over the footer form (a line above it and
    // rounded bottom corners).
    ConfigHeaderFooter(ResourceId resource_id, Element* parent, bool top);
    ~ConfigHeaderFooter() override;
    std::string_view get_type_name() const override { return "ConfigHeaderFooter"; }

    Container* left = nullptr;
    Container* right = nullptr;
};

class ConfigBody : public Element {
public:
    ConfigBody(ResourceId resource_id, Element* parent);
    ~ConfigBody() override;
    std::string_view get_type_name() const override { return "ConfigBody"; }

    Element* left = nullptr;
    Element* right = nullptr;
};

class ConfigPage : public Element {
public:
    static constexpr float kCornerRadius = 16.0f;

    // Both bars start hidden.
    ConfigPage(ResourceId resource_id, Element* parent, std::uint32_t event_mask);
    ~ConfigPage() override;
    std::string_view get_type_name() const override { return "ConfigPage"; }

    ConfigHeaderFooter* show_header();
    void hide_header();
    ConfigHeaderFooter* show_footer();
    void hide_footer();

    ConfigHeaderFooter* header = nullptr;
    ConfigBody* body = nullptr;
    ConfigHeaderFooter* footer = nullptr;
};

}  // namespace vexoui
