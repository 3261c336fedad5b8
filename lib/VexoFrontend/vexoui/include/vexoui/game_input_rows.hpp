#pragma once
// The rows of the controls page's bindings list: one per game input, with its name, its two
// bindings as binding buttons and a button that clears them or resets them to the defaults.
// Rows hold no policy: every press goes to the page's callbacks. A section wrapper groups the
// rows of one section under an optional heading.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vexoinput/game_inputs.hpp"
#include "vexoui/element.hpp"

namespace vexoui {

class BindingButton;
class IconButton;

struct GameInputContext {
    std::string name;
    std::string description;
    vexoinput::GameInput input = vexoinput::GameInput::COUNT;
    bool clearable = false;
};

// An invisible box reaching beyond its parent on every side: scrolling it into view keeps that
// margin visible around the parent.
class ScrollBuffer : public Element {
public:
    ScrollBuffer(ResourceId resource_id, Element* parent, float margin_dp);
    ~ScrollBuffer() override;
    std::string_view get_type_name() const override { return "ScrollBuffer"; }
};

class GameInputRow : public Element {
public:
    using BindingPressed = std::function<void(vexoinput::GameInput, std::int32_t binding_index)>;
    using ClearOrReset = std::function<void(vexoinput::GameInput, bool reset)>;

    GameInputRow(ResourceId resource_id, Element* parent, const GameInputContext& context,
                 std::function<void()> on_active, BindingPressed on_binding_pressed, ClearOrReset on_clear_or_reset);
    ~GameInputRow() override;
    std::string_view get_type_name() const override { return "GameInputRow"; }
    void handle_event(const Event& event) override;

    // Ends both recordings and redraws the slots whose binding differs from the one shown.
    void set_bindings(const std::array<vexoinput::InputBinding, 2>& bindings);

    vexoinput::GameInput input() const { return input_; }
    const std::array<vexoinput::InputBinding, 2>& shown_bindings() const { return shown_bindings_; }
    const std::array<BindingButton*, 2>& binding_buttons() const { return binding_buttons_; }
    IconButton* clear_or_reset_button() const { return clear_or_reset_button_; }
    ScrollBuffer* scroll_buffer() const { return scroll_buffer_; }

private:
    vexoinput::GameInput input_;
    std::array<vexoinput::InputBinding, 2> shown_bindings_{};
    ScrollBuffer* scroll_buffer_ = nullptr;
    std::array<BindingButton*, 2> binding_buttons_{};
    IconButton* clear_or_reset_button_ = nullptr;
    Style active_style_;
    std::function<void()> on_active_;
};

class GameInputRowsWrapper : public Element {
public:
    // An empty name gives no heading.
    GameInputRowsWrapper(ResourceId resource_id, Element* parent, std::string_view section_name, bool is_menu_section);
    ~GameInputRowsWrapper() override;
    std::string_view get_type_name() const override { return "GameInputRowsWrapper"; }

    bool is_menu_section;
};

}  // namespace vexoui
