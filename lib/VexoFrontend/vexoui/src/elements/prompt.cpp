// The global prompt. Its state has a lock of its own; every operation takes the UI's recursive
// lock before it, as the frame does, whose button presses reach the prompt with the UI lock held.
// So no thread ever waits for the UI lock while it holds the prompt's.

#include "vexoui/prompt.hpp"

#include <mutex>
#include <utility>

#include "../widgets/theme_colors.hpp"
#include "ui_mutex.hpp"
#include "vexoui/document.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// Layout sizes in dp. The two color values are passed with kThemeAlpha to the color setters.
constexpr float kPromptPanelMaxWidth = 700.0f;
constexpr float kPromptPanelRadius = 16.0f;
constexpr float kPromptMargin = 24.0f;
constexpr float kPromptButtonMinWidth = 185.0f;
constexpr int kPromptDimColor = 3;
constexpr int kPromptPanelColor = 4;

// TwoButtons shows confirm and cancel, OneButton shows only cancel, and Message hides the button
// row.
enum class PromptKind { TwoButtons, OneButton, Message };

// Built once by create_prompt_context, then refilled on each open. Actions are emptied when
// consumed or replaced, and view mirrors what is shown for current_prompt.
struct PromptState {
    ContextId context;
    Label* header = nullptr;
    Label* content = nullptr;
    Element* buttons = nullptr;
    Button* confirm_button = nullptr;
    Button* cancel_button = nullptr;
    std::function<void()> confirm_action;
    std::function<void()> cancel_action;
    PromptView view;
};

// Always taken after the UI lock.
std::mutex prompt_mutex;
PromptState prompt_state;

// Absolute position with a zero inset makes the element cover its parent.
void fill_prompt_parent(Element& element) {
    element.set_position(Position::Absolute);
    element.set_inset(0, Unit::Dp);
}

// A button's press: its action runs at most once per open, outside the prompt's lock, and the
// prompt hides itself afterwards.
void press_prompt_button(bool confirm) {
    std::function<void()> action;
    ContextId context;
    {
        std::lock_guard ui(ui_mutex());
        std::lock_guard lock(prompt_mutex);
        // The action is moved out and replaced with an empty function, so a second press before
        // the prompt reopens finds nothing to run.
        action = std::exchange(confirm ? prompt_state.confirm_action : prompt_state.cancel_action, {});
        context = prompt_state.context;
    }
    // The action runs after both locks are released. The prompt mutex is not recursive, so an
    // action that opens another prompt does not block on it.
    if (action) action();
    hide_context(context);
}

struct PromptOpenRequest {
    PromptKind form;
    std::string header;
    std::string content;
    std::string confirm_text;
    std::string cancel_text;
    std::function<void()> confirm_action;
    std::function<void()> cancel_action;
    ButtonStyle confirm_style = ButtonStyle::Success;
    ButtonStyle cancel_style = ButtonStyle::Danger;
    bool focus_cancel = false;
};

void open_prompt(PromptOpenRequest request) {
    // The caller's context is closed before any lock is taken: a frame holding the UI lock may be
    // waiting to open it.
    const ContextId caller = close_current_context_if_open();
    {
        std::lock_guard ui(ui_mutex());
        std::lock_guard lock(prompt_mutex);
        // The previous cancel action is taken before it is overwritten. It runs below only when
        // the prompt is already shown, so replacing a shown prompt cancels the old one.
        std::function<void()> displaced = std::exchange(prompt_state.cancel_action, {});

        // The prompt's context is open only while its elements are edited, and it is closed before
        // autofocus and showing.
        prompt_state.context.open();
        prompt_state.header->set_text(request.header);
        prompt_state.content->set_text(request.content);
        const bool two = request.form == PromptKind::TwoButtons;
        const bool one = request.form == PromptKind::OneButton;
        prompt_state.buttons->set_display(two || one ? Display::Flex : Display::None);
        prompt_state.confirm_button->set_display(two ? Display::Flex : Display::None);
        prompt_state.cancel_button->set_display(two || one ? Display::Flex : Display::None);
        if (two) {
            prompt_state.confirm_button->set_text(request.confirm_text);
            prompt_state.confirm_button->set_style(request.confirm_style);
        }
        if (two || one) {
            prompt_state.cancel_button->set_text(request.cancel_text);
            prompt_state.cancel_button->set_style(request.cancel_style);
        }
        // Kinds that hide a button get an empty action for it, so an action from an earlier prompt
        // cannot run.
        prompt_state.confirm_action = two ? std::move(request.confirm_action) : std::function<void()>{};
        prompt_state.cancel_action = two || one ? std::move(request.cancel_action) : std::function<void()>{};
        prompt_state.context.close();

        // A one-button prompt always focuses cancel, because its confirm button is hidden.
        const bool focus_cancel = one || (two && request.focus_cancel);
        Button* focused = focus_cancel ? prompt_state.cancel_button : prompt_state.confirm_button;
        prompt_state.context.set_autofocus_element(focused->rml_element());

        prompt_state.view.header = std::move(request.header);
        prompt_state.view.content = std::move(request.content);
        prompt_state.view.confirm_text = two ? std::move(request.confirm_text) : std::string();
        prompt_state.view.cancel_text = two || one ? std::move(request.cancel_text) : std::string();
        prompt_state.view.confirm_visible = two;
        prompt_state.view.cancel_visible = two || one;
        // Styles are read back from the buttons, so the view holds what the buttons show.
        prompt_state.view.confirm_style = prompt_state.confirm_button->style();
        prompt_state.view.cancel_style = prompt_state.cancel_button->style();

        if (is_context_shown(prompt_state.context)) {
            if (displaced) displaced();
        } else {
            show_context(prompt_state.context);
        }
    }
    // The caller's context is reopened only after both locks are released.
    if (!caller.is_none()) caller.open();
}

}  // namespace

// Does nothing when the prompt already exists. It must run before any open function, since
// open_prompt uses the stored element pointers. The tree is root, then dim and wrapper, the panel,
// and the header, content and button row with confirm and cancel.
void create_prompt_context() {
    std::lock_guard ui(ui_mutex());
    std::lock_guard lock(prompt_mutex);
    if (!prompt_state.context.is_none()) return;
    const ContextId context = create_context();
    context.open();
    Document* document = context.get_root_element();

    Element* root = context.create_element(document);
    root->set_display(Display::Flex);
    root->set_flex_direction(FlexDirection::Column);
    root->set_background_color(kTransparent, kThemeAlpha);

    Element* dim = context.create_element(root);
    dim->set_background_color(kPromptDimColor, kThemeAlpha);
    fill_prompt_parent(*dim);

    // Both the dim layer and the wrapper fill the root. The wrapper is added after the dim layer
    // and centres the panel.
    Element* wrapper = context.create_element(root);
    wrapper->set_display(Display::Flex);
    fill_prompt_parent(*wrapper);
    wrapper->set_align_items(AlignItems::Center);
    wrapper->set_justify_content(JustifyContent::Center);

    Element* panel = context.create_element(wrapper);
    panel->set_display(Display::Flex);
    panel->set_position(Position::Relative);
    panel->set_flex(1, 1, 100, Unit::Percent);
    panel->set_flex_direction(FlexDirection::Column);
    panel->set_width(100, Unit::Percent);
    panel->set_max_width(kPromptPanelMaxWidth, Unit::Dp);
    panel->set_height_auto();
    panel->set_margin_auto();
    panel->set_border_width(kThemeBorderWidth, Unit::Dp);
    panel->set_border_radius(kPromptPanelRadius, Unit::Dp);
    panel->set_border_color(kWhiteA20, kThemeAlpha);
    panel->set_background_color(kPromptPanelColor, kThemeAlpha);

    prompt_state.header = context.create_element<Label>(panel, LabelStyle::Header);
    prompt_state.header->set_margin(kPromptMargin, Unit::Dp);
    prompt_state.content = context.create_element<Label>(panel, LabelStyle::Normal);
    prompt_state.content->set_margin(kPromptMargin, Unit::Dp);
    prompt_state.content->set_margin_top(0, Unit::Dp);

    prompt_state.buttons = context.create_element(panel);
    prompt_state.buttons->set_display(Display::Flex);
    prompt_state.buttons->set_flex_direction(FlexDirection::Row);
    // The button row is a horizontal navigation container, so focus moves between the two buttons.
    prompt_state.buttons->make_nav_container(NavigationType::Horizontal);
    prompt_state.buttons->set_justify_content(JustifyContent::SpaceBetween);
    prompt_state.buttons->set_align_items(AlignItems::Center);
    prompt_state.buttons->set_padding(kPromptMargin, Unit::Dp);
    prompt_state.buttons->set_border_top_width(kThemeBorderWidth, Unit::Dp);
    prompt_state.buttons->set_border_top_color(kBorderSoft, kThemeAlpha);

    prompt_state.confirm_button = context.create_element<Button>(prompt_state.buttons, "", ButtonStyle::Success);
    prompt_state.confirm_button->set_min_width(kPromptButtonMinWidth, Unit::Dp);
    prompt_state.confirm_button->add_press_handler([] { press_prompt_button(true); });
    prompt_state.cancel_button = context.create_element<Button>(prompt_state.buttons, "", ButtonStyle::Danger);
    prompt_state.cancel_button->set_min_width(kPromptButtonMinWidth, Unit::Dp);
    prompt_state.cancel_button->add_press_handler([] { press_prompt_button(false); });

    // The context is stored only once the tree is complete. It is what the early return above
    // checks.
    prompt_state.context = context;
    context.close();
}

// Returns a none context until create_prompt_context has run.
ContextId prompt_context_id() {
    UiLock ui;
    std::lock_guard lock(prompt_mutex);
    return prompt_state.context;
}

void open_two_button_prompt(std::string header, std::string content, std::string confirm_text,
                            std::string cancel_text, std::function<void()> confirm_action,
                            std::function<void()> cancel_action, ButtonStyle confirm_style,
                            ButtonStyle cancel_style, bool focus_cancel) {
    open_prompt({PromptKind::TwoButtons, std::move(header), std::move(content), std::move(confirm_text),
                 std::move(cancel_text), std::move(confirm_action), std::move(cancel_action), confirm_style,
                 cancel_style, focus_cancel});
}

void open_one_button_prompt(std::string header, std::string content, std::string button_text,
                            std::function<void()> action, ButtonStyle style) {
    // A one-button prompt uses the cancel slot for its text, action and style.
    PromptOpenRequest request{PromptKind::OneButton, std::move(header), std::move(content)};
    request.cancel_text = std::move(button_text);
    request.cancel_action = std::move(action);
    request.cancel_style = style;
    open_prompt(std::move(request));
}

void open_message_prompt(std::string header, std::string content) {
    open_prompt({PromptKind::Message, std::move(header), std::move(content)});
}

// Does nothing when the prompt is not shown. Otherwise it runs the stored cancel action while both
// locks are held, then hides the context.
void hide_prompt() {
    UiLock ui;
    std::lock_guard lock(prompt_mutex);
    if (!is_context_shown(prompt_state.context)) return;
    if (prompt_state.cancel_action) prompt_state.cancel_action();
    hide_context(prompt_state.context);
}

PromptView current_prompt() {
    UiLock ui;
    std::lock_guard lock(prompt_mutex);
    PromptView view = prompt_state.view;
    // Shown is worked out on each call, from the context as it is now.
    view.shown = !prompt_state.context.is_none() && is_context_shown(prompt_state.context);
    return view;
}

// Null until create_prompt_context has run.
Button* prompt_confirm_button() {
    UiLock ui;
    std::lock_guard lock(prompt_mutex);
    return prompt_state.confirm_button;
}

Button* prompt_cancel_button() {
    UiLock ui;
    std::lock_guard lock(prompt_mutex);
    return prompt_state.cancel_button;
}

}  // namespace vexoui
