#pragma once
// The drop-down chooser: a 48 dp box showing the chosen entry with a caret at its right end, over
// the engine's own select, whose list of option elements opens below it. Every choice reaches the
// change handlers with the chosen record and its index.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vexoui/element.hpp"

namespace vexoui {

class Svg;

// One choice. The value is what the engine reports when the entry is chosen and the key by which
// the first choice is found; the tag only travels with the record to the change handlers.
struct SelectOption {
    std::string text;
    std::string value;
    std::int32_t tag = 0;
};

class Option : public Element {
public:
    Option(ResourceId resource_id, Element* parent, SelectOption option);
    ~Option() override;
    void handle_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Option"; }

    const SelectOption& option() const { return option_; }

private:
    SelectOption option_;
    Style hover_style_;
    Style focus_style_;
    Style disabled_style_;
    Style active_style_;
};

class Select : public Element {
public:
    using ChangeHandler = std::function<void(SelectOption&, std::int32_t)>;

    // Shows the option whose value is selected_value; an empty one shows none.
    Select(ResourceId resource_id, Element* parent, std::vector<SelectOption> options, std::string selected_value);
    ~Select() override;
    void handle_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Select"; }

    void add_change_handler(ChangeHandler handler) { change_handlers_.push_back(std::move(handler)); }
    // Recreates the option elements from the options and marks the selected value's.
    void rebuild_options();

    std::int32_t selected_index() const { return selected_index_; }
    const std::string& selected_value() const { return selected_value_; }
    Element* wrapper() const { return wrapper_; }
    Svg* caret() const { return caret_; }
    const std::vector<SelectOption>& options() const { return options_; }
    const std::vector<Option*>& option_elements() const { return option_elements_; }
    bool list_open() const { return list_open_; }

private:
    void style_engine_parts();

    std::int32_t selected_index_ = -1;
    std::string selected_value_;
    Element* wrapper_ = nullptr;
    Svg* caret_ = nullptr;
    std::vector<SelectOption> options_;
    std::vector<Option*> option_elements_;
    bool list_open_ = false;
    Style hover_style_;
    Style focus_style_;
    Style disabled_style_;
    Style hover_disabled_style_;
    std::vector<ChangeHandler> change_handlers_;
};

}  // namespace vexoui
