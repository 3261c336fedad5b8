#pragma once
// The right-hand pane of the mod menu: one mod's thumbnail, name, version, authors and
// description, a large switch that enables it with a line saying why the switch is locked, and
// a "Configure" button. The panel holds no mod logic: its owner fills it, decides what is
// usable and installs what the switch and the button run.

#include <cstdint>
#include <functional>
#include <string_view>

#include "vexo/mods/mod_types.hpp"
#include "vexoui/element.hpp"

namespace vexoui {

class Button;
class Container;
class Image;
class Label;
class ScrollContainer;
class Toggle;

class ModDetailsPanel : public Element {
public:
    ModDetailsPanel(ResourceId resource_id, Element* parent);
    ~ModDetailsPanel() override;
    std::string_view get_type_name() const override { return "ModDetailsPanel"; }

    // A reason of 0 with `blocked` means another enabled mod requires this one.
    void set_mod_details(const vexo::mods::ModDetails& mod, std::string_view thumbnail_source, bool enabled,
                         bool toggle_enabled, bool blocked, bool has_config, std::int32_t incompatibility_reason);
    void set_toggle_handler(std::function<void(bool)> handler) { toggle_handler_ = std::move(handler); }
    void set_configure_handler(std::function<void()> handler) { configure_handler_ = std::move(handler); }
    // Only the next set_mod_details enables the switch again.
    void disable_toggle();

    const vexo::mods::ModDetails& details() const { return details_; }
    Image* thumbnail() const { return thumbnail_; }
    Label* name_label() const { return name_label_; }
    Label* version_label() const { return version_label_; }
    Label* authors_label() const { return authors_label_; }
    Label* description_label() const { return description_label_; }
    Toggle* enable_toggle() const { return enable_toggle_; }
    Label* reason_label() const { return reason_label_; }
    Button* configure_button() const { return configure_button_; }

private:
    vexo::mods::ModDetails details_;
    Container* thumbnail_frame_ = nullptr;
    Image* thumbnail_ = nullptr;
    Container* header_ = nullptr;
    Container* title_column_ = nullptr;
    Label* name_label_ = nullptr;
    Label* version_label_ = nullptr;
    ScrollContainer* body_ = nullptr;
    Label* description_label_ = nullptr;
    Label* authors_label_ = nullptr;
    Container* footer_ = nullptr;
    Container* toggle_row_ = nullptr;
    Toggle* enable_toggle_ = nullptr;
    Label* reason_label_ = nullptr;
    Button* configure_button_ = nullptr;
    std::function<void(bool)> toggle_handler_;
    std::function<void()> configure_handler_;
};

}  // namespace vexoui
