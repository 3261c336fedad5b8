// The options page of one configuration.

#include "vexoui/config/options_page.hpp"

#include <cstdio>
#include <mutex>
#include <variant>

#include "vexoui/config/registry.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

// Event mask for the three event types that handle_event acts on; the constructor passes it to
// ConfigPage.
constexpr std::uint32_t kPageEvents = event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Update) |
                                      event_mask_bit(EventType::MenuAction);
constexpr float kListPadding = 16.0f;
// Typography preset index applied to the description paragraph.
constexpr int kDescriptionPreset = 7;
constexpr float kDescriptionLineHeight = 28.0f;
constexpr float kDescriptionPadding = 8.0f;

}  // namespace

// rml_description picks how description text is set (see set_description_text);
// create_options_page in the registry always passes true.
ConfigPageOptionsMenu::ConfigPageOptionsMenu(ResourceId resource_id, Element* parent, vexo::config::Config& config,
                                             bool rml_description)
    : ConfigPage(resource_id, parent, kPageEvents), config_(config), rml_description_(rml_description) {
    // The option rows are built into body->left before the description paragraph exists, so
    // show_description must tolerate a null description_.
    make_nav_container(NavigationType::Vertical);
    render_config_options();

    description_ = get_current_context().create_element<Element>(body->right, 0u, "p", true);
    description_->set_typography(kDescriptionPreset);
    description_->set_line_height(kDescriptionLineHeight, Unit::Dp);
    description_->set_padding(kDescriptionPadding, Unit::Dp);
    // Starts the description empty; it fills only when an option row reports a hover.
    set_description_text("");

    // The Apply footer exists only for configurations that need apply, so apply_button_ is only
    // set here; follow_pending_changes skips a null button.
    if (config_.requires_apply) render_confirmation_footer();
}

ConfigPageOptionsMenu::~ConfigPageOptionsMenu() = default;

// Rebuilds the whole option list from the schema, so it can be called again to replace every row.
void ConfigPageOptionsMenu::render_config_options() {
    const ContextId context = get_current_context();
    Element* column = body->left;
    // Old rows are dropped before new ones are made, so the column holds exactly one list.
    column->clear_children();
    column->set_padding(0, Unit::Dp);
    column->set_display(Display::Block);
    column->set_position(Position::Relative);
    column->set_height(100, Unit::Percent);

    Element* list = context.create_element<Element>(column, 0u, "div", false);
    list->set_display(Display::Block);
    list->set_width(100, Unit::Percent);
    list->set_min_height(100, Unit::Percent);
    list->set_max_height(100, Unit::Percent);
    list->set_padding(kListPadding, Unit::Dp);
    // The list is capped at the column height and scrolls vertically when the options do not fit.
    list->set_overflow_y(Overflow::Auto);
    list->make_nav_container(NavigationType::Vertical);

    // option_elements_ is rebuilt to match the new rows, because apply_queued_updates finds rows
    // only through it.
    option_elements_.clear();
    // Each row reports hover and value changes back to this page by option id; the lambdas hold
    // this, so rows call into the page that made them.
    const OptionHoverCallback on_hover = [this](const std::string& id) { show_description(id); };
    const OptionChangeCallback on_change = [this](const std::string& id, const vexo::config::Value& value) {
        change_value(id, value);
    };
    const auto& options = config_.get_schema().options;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const vexo::config::Option& option = options[i];
        ConfigOptionElement* element = nullptr;
        switch (option.type) {
            case vexo::config::OptionType::Number:
                // Each row also gets its schema index i and the shared config, which it reads to
                // show and change the value.
                element = context.create_element<ConfigOptionNumber>(list, option.id, i, &config_, on_change, on_hover);
                break;
            case vexo::config::OptionType::String:
                element = context.create_element<ConfigOptionString>(list, option.id, i, &config_, on_change, on_hover);
                break;
            case vexo::config::OptionType::Bool:
                element = context.create_element<ConfigOptionBool>(list, option.id, i, &config_, on_change, on_hover);
                break;
            // Any type other than Number, String or Bool gets an enum row.
            default:
                element = context.create_element<ConfigOptionEnum>(list, option.id, i, &config_, on_change, on_hover);
                break;
        }
        // Sets each new row's disabled and hidden state from the config at once, instead of
        // waiting for a queued update.
        element->update_disabled();
        element->update_hidden();
        option_elements_.push_back(element);
    }
}

// Makes the footer with a single Apply button. It starts disabled because a fresh page has no
// edits; follow_pending_changes enables it once changes are pending.
void ConfigPageOptionsMenu::render_confirmation_footer() {
    ConfigHeaderFooter* bar = show_footer();
    bar->make_nav_container(NavigationType::Horizontal);
    apply_button_ = get_current_context().create_element<Button>(bar->right, "Apply", ButtonStyle::Secondary);
    apply_button_->set_enabled(false);
    apply_button_->set_preferred_focus(true);
    apply_button_->add_press_handler([this] {
        // The recursive config mutex is held across apply and the button refresh, so the button
        // reflects the state just after apply.
        std::lock_guard lock(config::config_mutex());
        config_.apply_changes();
        follow_pending_changes();
    });
}

// When rml_description_ is true, set_text_unescaped is used, so description strings reach the
// element without escaping; otherwise set_text is used.
void ConfigPageOptionsMenu::set_description_text(const std::string& text) {
    if (rml_description_) {
        description_->set_text_unescaped(text);
    } else {
        description_->set_text(text);
    }
}

void ConfigPageOptionsMenu::show_description(const std::string& option_id) {
    if (description_ == nullptr) return;
    // Remembered so a later Description update refreshes the text only if it belongs to the option
    // now shown.
    description_option_id_ = option_id;
    std::lock_guard lock(config::config_mutex());
    // Looks the option up by id under the config lock and shows its description.
    set_description_text(config_.get_option_by_id(option_id).description);
}

// Keeps the Apply button's enabled state equal to whether the config has pending changes, calling
// set_enabled only when the two differ. It reads the config unlocked, so callers hold
// config_mutex.
void ConfigPageOptionsMenu::follow_pending_changes() {
    if (apply_button_ != nullptr && apply_button_->is_enabled() != config_.has_pending_changes()) {
        apply_button_->set_enabled(config_.has_pending_changes());
    }
}

void ConfigPageOptionsMenu::change_value(const std::string& option_id, const vexo::config::Value& value) {
    std::lock_guard lock(config::config_mutex());
    config_.set_option_value(option_id, value);
    // Configs without apply have no button to refresh; their edits are committed when the tab is
    // left.
    if (config_.requires_apply) follow_pending_changes();
}

void ConfigPageOptionsMenu::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::MenuAction:
            // A menu Apply action commits only for configs that require apply; others ignore it.
            if (std::get<EventMenuAction>(event.payload).action == MenuAction::Apply && config_.requires_apply) {
                std::lock_guard lock(config::config_mutex());
                config_.apply_changes();
            }
            break;
        case EventType::Hover:
            // Leaving the page clears the description text; description_option_id_ keeps its
            // value.
            if (!std::get<EventHover>(event.payload).active) set_description_text("");
            break;
        case EventType::Update: {
            // One lock covers the button refresh and the queued-update pass, because
            // apply_queued_updates reads and clears config_.queued_updates without locking.
            std::lock_guard lock(config::config_mutex());
            follow_pending_changes();
            queue_update();
            apply_queued_updates();
            break;
        }
        default:
            break;
    }
}

// Turns each queued option update into calls on the matching row, then empties the queue so each
// update is handled once.
void ConfigPageOptionsMenu::apply_queued_updates() {
    const auto& options = config_.get_schema().options;
    for (const vexo::config::OptionUpdate& update : config_.queued_updates) {
        // Updates whose index lies past the schema's options are skipped.
        if (update.index >= options.size()) continue;
        const std::string& id = options[update.index].id;
        ConfigOptionElement* element = nullptr;
        // Linear search by option id. With duplicate ids the first row wins.
        for (ConfigOptionElement* candidate : option_elements_) {
            if (candidate->option_id() == id) {
                element = candidate;
                break;
            }
        }
        // A schema option with no row, for example one added after the last rebuild, is logged and
        // skipped.
        if (element == nullptr) {
            std::printf("Failed to update conf option: '%s'\n", id.c_str());
            continue;
        }
        // Null for non-enum rows, so the Note and EnumValues kinds do nothing on them.
        auto* enum_element = dynamic_cast<ConfigOptionEnum*>(element);
        for (const vexo::config::OptionUpdateKind kind : update.kinds) {
            switch (kind) {
                case vexo::config::OptionUpdateKind::Disabled:
                    element->update_disabled();
                    break;
                case vexo::config::OptionUpdateKind::Hidden:
                    element->update_hidden();
                    break;
                case vexo::config::OptionUpdateKind::Note:
                    if (enum_element != nullptr) enum_element->update_note();
                    break;
                case vexo::config::OptionUpdateKind::EnumValues:
                    if (enum_element != nullptr) enum_element->update_disabled();
                    break;
                case vexo::config::OptionUpdateKind::ValueChanged:
                    element->update_value();
                    break;
                case vexo::config::OptionUpdateKind::Description:
                    // Refreshes the text only when the updated option's description is the one on
                    // screen.
                    if (description_ != nullptr && description_option_id_ == id) {
                        set_description_text(options[update.index].description);
                    }
                    break;
            }
        }
    }
    config_.queued_updates.clear();
}

}  // namespace vexoui
