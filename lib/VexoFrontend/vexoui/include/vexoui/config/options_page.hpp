#pragma once
// The settings page of one configuration: a column of option elements, a description pane
// beside it and, for a configuration whose changes wait for apply, an "Apply" button in the
// footer. Every edit is written into the configuration at once (pending while it waits for
// apply); the page follows what the configuration reports back on every update pass.

#include <string>
#include <vector>

#include "vexo/config/config.hpp"
#include "vexoui/config/option_elements.hpp"
#include "vexoui/widgets/config_page.hpp"

namespace vexoui {

class Button;

class ConfigPageOptionsMenu : public ConfigPage {
public:
    // rml_description: descriptions are markup (the settings tabs) rather than plain text.
    ConfigPageOptionsMenu(ResourceId resource_id, Element* parent, vexo::config::Config& config,
                          bool rml_description);
    ~ConfigPageOptionsMenu() override;
    void handle_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ConfigPageOptionsMenu"; }

    const std::vector<ConfigOptionElement*>& option_elements() const { return option_elements_; }
    Element* description() const { return description_; }
    const std::string& description_option_id() const { return description_option_id_; }
    // Null when the configuration does not wait for apply.
    Button* apply_button() const { return apply_button_; }

private:
    void render_config_options();
    void render_confirmation_footer();
    void show_description(const std::string& option_id);
    void set_description_text(const std::string& text);
    void change_value(const std::string& option_id, const vexo::config::Value& value);
    void follow_pending_changes();
    void apply_queued_updates();

    vexo::config::Config& config_;
    bool rml_description_;
    std::vector<ConfigOptionElement*> option_elements_;
    Element* description_ = nullptr;
    std::string description_option_id_;
    Button* apply_button_ = nullptr;
};

}  // namespace vexoui
