/*
 * Exercises the modal widgets through their public calls: a plain Modal's element tree and prompt
 * bar, menu actions with their labels, the prompt device following the last input kind, tab pages
 * built during update passes with veto callbacks, disabled tabs, and a multiplayer case with no
 * device. SetUp clears the menu bindings on both single-player profiles, so each test binds only
 * what it expects to see. frame() and press() open the modal's context around their call and close
 * it afterwards. The prompt input query returns the fixture's last_controller flag, so flipping
 * that flag switches which device's glyphs the bar shows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vexoinput/game_inputs.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/document.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/config_page.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/modal.hpp"
#include "vexoui/widgets/tabs.hpp"

namespace vexoui {
namespace modal_test {

using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

constexpr std::int32_t kReturn = 40;
constexpr std::int32_t kEscape = 41;
constexpr std::int32_t kF = 9;
constexpr std::int32_t kF15 = 106;
constexpr std::int32_t kF17 = 108;
constexpr std::int32_t kButtonA = 0;

// Reads the text of the first child of the element's engine node, and gives an empty string when
// that node has no children.
std::string shown_text(const Element& element) {
    const engine::Element* rml = element.rml_element();
    return rml->child_count() == 0 ? std::string() : rml->child(0)->text();
}

// Each prompt as "label glyph glyph", in bar order.
std::vector<std::string> prompt_texts(const Modal& modal) {
    std::vector<std::string> texts;
    // A modal without a prompt bar yields an empty list instead of walking a null container.
    if (modal.button_prompts == nullptr) return texts;
    for (const Element* prompt : modal.button_prompts->children()) {
        std::string text;
        // Parts are joined with single spaces, so a label part followed by two glyph parts gives
        // "label glyph glyph".
        for (const Element* part : prompt->children()) text += (text.empty() ? "" : " ") + shown_text(*part);
        texts.push_back(text);
    }
    return texts;
}

// Builds expected prompt strings from the glyph text the input library gives for a keyboard
// binding.
std::string key(std::int32_t scancode) { return vexoinput::binding_to_text({InputType::Keyboard, scancode}); }

class ModalTest : public ::testing::Test {
protected:
    void SetUp() override {
        programconfig::set_program_name("Vexo test");
        // Profiles are created only once per process; later tests reuse them and rely on the
        // clearing below.
        if (vexoinput::get_sp_keyboard_profile() == vexoinput::no_profile) vexoinput::create_sp_profiles();
        keyboard = vexoinput::get_sp_keyboard_profile();
        controller = vexoinput::get_sp_controller_profile();
        // Clears every input from TOGGLE_MENU through TAB_RIGHT_MENU, in enum order, on both
        // profiles, so no binding from an earlier test leaks into a prompt.
        for (std::int32_t profile : {keyboard, controller})
            for (int input = static_cast<int>(GameInput::TOGGLE_MENU); input <= static_cast<int>(GameInput::TAB_RIGHT_MENU); ++input)
                vexoinput::clear_input_bindings(profile, static_cast<GameInput>(input));
        vexoinput::set_single_player_mode(true);
        // The prompt bar asks this query whether the controller was used last; returning
        // last_controller lets a test switch the bar to the controller profile.
        set_prompt_input_query([this] { return last_controller; });
    }
    void TearDown() override {
        // Closes any context still open before the query is reset, so the lambda that captures
        // this is not called after the fixture is gone. Every context is then destroyed, so the
        // next test starts with none.
        close_current_context_if_open();
        set_prompt_input_query({});
        destroy_all_contexts();
    }
    void bind(std::int32_t profile, GameInput input, std::uint32_t index, InputBinding binding) {
        vexoinput::set_input_binding(profile, input, index, binding);
    }
    // Update passes of the modal's context, as the frame runs them.
    void frame(const Modal& modal) {
        modal.context.open();
        modal.context.process_updates();
        modal.context.close();
    }
    // Sends a menu action straight to the modal's event handler, bypassing input bindings
    // entirely.
    void press(Modal& modal, MenuAction action) {
        modal.context.open();
        modal.dispatch_event({EventType::MenuAction, EventMenuAction{action}});
        modal.context.close();
    }

    std::int32_t keyboard = -1;
    std::int32_t controller = -1;
    bool last_controller = false;
};

TEST_F(ModalTest, APlainModalBuildsItsTreeClosedWithTheClosePrompt) {
    bind(keyboard, GameInput::TOGGLE_MENU, 0, {InputType::Keyboard, kEscape});
    Modal* modal = Modal::create_modal(ModalType::Default);
    EXPECT_EQ(modal->get_type_name(), "Modal");
    EXPECT_FALSE(modal->is_open());
    EXPECT_EQ(modal->parent(), modal->context.get_root_element());
    EXPECT_EQ(modal->overlay->parent(), modal);
    EXPECT_EQ(modal->overlay->get_type_name(), "ModalOverlay");
    EXPECT_EQ(modal->body->parent()->parent(), modal->overlay);
    EXPECT_EQ(modal->body->children(), (std::vector<Element*>{modal->header, modal->content}));
    EXPECT_EQ(modal->header->get_type_name(), "ConfigHeaderFooter");
    EXPECT_TRUE(modal->body->is_nav_container());
    EXPECT_TRUE(modal->body->nav_wrapping());
    EXPECT_EQ(modal->button_prompts->parent(), modal->overlay);
    // A single update pass fills the prompt bar even though the modal is not open yet.
    frame(*modal);
    EXPECT_EQ(prompt_texts(*modal), (std::vector<std::string>{"Close: " + key(kEscape)}));
    // With last_controller false the bar uses device 1 and the keyboard profile; the controller
    // test below expects device 0.
    EXPECT_EQ(modal->prompt_device(), 1);
    EXPECT_EQ(modal->prompt_profile(), keyboard);

    std::vector<std::string> seen;
    modal->set_close_handler([&] { seen.push_back("closed"); });
    modal->open();
    EXPECT_TRUE(modal->is_open());
    EXPECT_TRUE(is_context_shown(modal->context));
    // Toggle closes the modal: its context is hidden and the close handler runs exactly once.
    press(*modal, MenuAction::Toggle);
    EXPECT_FALSE(modal->is_open());
    EXPECT_FALSE(is_context_shown(modal->context));
    EXPECT_EQ(seen, (std::vector<std::string>{"closed"}));
}

TEST_F(ModalTest, ThePromptBarKeepsItsOrderAndLeavesOutWhatShowsNothing) {
    bind(keyboard, GameInput::ACCEPT_MENU, 0, {InputType::Keyboard, kReturn});
    bind(keyboard, GameInput::ACCEPT_MENU, 1, {InputType::Keyboard, kF});
    bind(keyboard, GameInput::APPLY_MENU, 1, {InputType::Keyboard, kF});  // only the second binding
    bind(keyboard, GameInput::TOGGLE_MENU, 0, {InputType::Keyboard, kEscape});
    bind(keyboard, GameInput::BACK_MENU, 0, {InputType::Keyboard, kF15});  // stand-in keys only
    bind(keyboard, GameInput::TAB_RIGHT_MENU, 0, {InputType::Keyboard, kF17});
    bind(keyboard, GameInput::TAB_RIGHT_MENU, 1, {InputType::Keyboard, kReturn});
    Modal* modal = Modal::create_modal(ModalType::Default);
    modal->context.open();
    int applied = 0;
    int accepted = 0;
    // The actions are set while the context is open, and the bar picks them up in the
    // process_updates below.
    modal->set_menu_action(MenuAction::Apply, [&] { ++applied; }, "Apply");
    modal->set_menu_action(MenuAction::TabRight, [] {}, "Next");
    modal->set_menu_action(MenuAction::Back, [] {}, "Back");
    modal->set_menu_action(MenuAction::Accept, [&] { ++accepted; }, "");  // runs, but no prompt
    // TabLeft has no binding after SetUp, so it gets no prompt despite its label.
    modal->set_menu_action(MenuAction::TabLeft, [] {}, "Unbound");
    modal->context.process_updates();
    modal->context.close();
    // The bar follows a fixed action order, not the call order: Apply was set before Next but
    // comes after it. As expected here, Back is absent, Next lists only Return, and Apply shows
    // only its second binding.
    EXPECT_EQ(prompt_texts(*modal), (std::vector<std::string>{"Close: " + key(kEscape), "Next: " + key(kReturn),
                                                              "Apply: " + key(kF)}));
    // Accept still runs its callback even though its empty label gave it no prompt.
    press(*modal, MenuAction::Accept);
    EXPECT_EQ(accepted, 1);

    // Replacing an action replaces its label and callback and keeps the bar's order.
    modal->context.open();
    modal->set_menu_action(MenuAction::Accept, [&] { accepted += 10; }, "OK");
    modal->context.process_updates();
    modal->context.close();
    // Once Accept has a label, its prompt leads the bar and lists both of its bindings in index
    // order.
    EXPECT_EQ(prompt_texts(*modal), (std::vector<std::string>{"OK: " + key(kReturn) + " " + key(kF),
                                                              "Close: " + key(kEscape), "Next: " + key(kReturn),
                                                              "Apply: " + key(kF)}));
    press(*modal, MenuAction::Accept);
    press(*modal, MenuAction::Apply);
    // 1 from the first press plus 10 from the replacement callback: the old callback did not run
    // again.
    EXPECT_EQ(accepted, 11);
    EXPECT_EQ(applied, 1);
}

TEST_F(ModalTest, ASwitchToTheControllerRebuildsThePromptsOnTheNextFrameOnlyWhileOpen) {
    bind(keyboard, GameInput::TOGGLE_MENU, 0, {InputType::Keyboard, kEscape});
    bind(controller, GameInput::TOGGLE_MENU, 0, {InputType::ControllerButton, kButtonA});
    const std::string pad = vexoinput::binding_to_text({InputType::ControllerButton, kButtonA});
    Modal* modal = Modal::create_modal(ModalType::Default);
    frame(*modal);
    last_controller = true;
    frame(*modal);  // closed: nothing follows the switch
    EXPECT_EQ(prompt_texts(*modal), (std::vector<std::string>{"Close: " + key(kEscape)}));
    modal->open();
    // Once the modal is open, the next update pass reads the query and moves both device and
    // profile to the controller.
    frame(*modal);
    EXPECT_EQ(modal->prompt_device(), 0);
    EXPECT_EQ(modal->prompt_profile(), controller);
    EXPECT_EQ(prompt_texts(*modal), (std::vector<std::string>{"Close: " + pad}));
    last_controller = false;
    // Switching back also takes effect on the following pass.
    frame(*modal);
    EXPECT_EQ(prompt_texts(*modal), (std::vector<std::string>{"Close: " + key(kEscape)}));
    modal->close();
}

// Shared record of the page callbacks; only tab t0's veto reads the two refuse flags.
struct TabLog {
    std::vector<std::string> events;
    bool refuse_switch = false;
    bool refuse_close = false;
};

// Makes count tabs named t0, t1, ... Each page builder adds one element to content. Only t0 can
// refuse, and the flag it checks depends on whether it is being switched away from or closed.
TabbedModal* tabbed_with_pages(TabLog& log, int count) {
    TabbedModal* modal = TabbedModal::create_modal(ModalType::Default);
    modal->context.open();
    for (int i = 0; i < count; ++i) {
        const std::string name = "t" + std::to_string(i);
        modal->add_tab(
            name, name,
            [&log, name](ContextId context, Element* content) {
                log.events.push_back("build " + name);
                context.create_element(content);
            },
            [&log, name, i](TabCloseContext why) {
                log.events.push_back((why == TabCloseContext::SwitchingTab ? "may switch " : "may close ") + name);
                if (i != 0) return true;
                return why == TabCloseContext::SwitchingTab ? !log.refuse_switch : !log.refuse_close;
            },
            [&log, name](TabCloseContext why) {
                log.events.push_back((why == TabCloseContext::SwitchingTab ? "left " : "closed ") + name);
            });
    }
    modal->context.close();
    return modal;
}

TEST_F(ModalTest, TabsBuildTheirPagesInTheUpdatePassAndAskBeforeLeaving) {
    TabLog log;
    TabbedModal* modal = tabbed_with_pages(log, 3);
    EXPECT_EQ(modal->get_type_name(), "TabbedModal");
    ASSERT_NE(modal->tab_set(), nullptr);
    EXPECT_EQ(modal->tab_set()->parent(), modal->header->left);
    // -1 before opening; open() selects the first tab but builds nothing.
    EXPECT_EQ(modal->current_tab(), -1);
    modal->open();
    EXPECT_EQ(modal->current_tab(), 0);
    EXPECT_TRUE(log.events.empty());
    // The page is built during the update pass, not by open().
    frame(*modal);
    EXPECT_EQ(log.events, (std::vector<std::string>{"build t0"}));
    EXPECT_EQ(modal->rendered_tab(), 0);
    EXPECT_EQ(modal->content->children().size(), 1u);
    frame(*modal);  // nothing changed: nothing rebuilt
    EXPECT_EQ(log.events.size(), 1u);

    log.events.clear();
    log.refuse_switch = true;
    modal->context.open();
    // A click on t2 leaves the selection on t0 and the tab set still marks t0 as checked.
    modal->tab_set()->tabs()[2]->dispatch_event({EventType::Click, EventClick{}});
    modal->context.close();
    EXPECT_EQ(modal->current_tab(), 0);
    EXPECT_EQ(modal->tab_set()->active_index(), 0);
    EXPECT_TRUE(modal->tab_set()->tabs()[0]->is_style_enabled("checked"));
    frame(*modal);
    // The veto is asked only during the update pass; once refused, t0 is neither left nor is t2
    // built.
    EXPECT_EQ(log.events, (std::vector<std::string>{"may switch t0"}));

    log.events.clear();
    log.refuse_switch = false;
    press(*modal, MenuAction::TabLeft);  // wraps to the last tab
    EXPECT_EQ(modal->current_tab(), 2);
    frame(*modal);
    // A granted switch asks the old tab, notifies it, then builds the new page, which replaces the
    // old one so content keeps a single child.
    EXPECT_EQ(log.events, (std::vector<std::string>{"may switch t0", "left t0", "build t2"}));
    EXPECT_EQ(modal->content->children().size(), 1u);

    log.events.clear();
    modal->context.open();
    modal->set_selected_tab(std::string("t2"));  // already active: no checks
    // An unknown tab name is ignored without calling any tab callback.
    modal->set_selected_tab(std::string("none"));
    modal->context.close();
    EXPECT_TRUE(log.events.empty());
    modal->close();
    // Closing asks the current tab with the closing reason and then notifies it with that reason.
    EXPECT_EQ(log.events, (std::vector<std::string>{"may close t2", "closed t2"}));

    // Reopening asks the current tab again although it does not change.
    log.events.clear();
    modal->open();
    // Both calls happen inside open() itself, before any update pass.
    EXPECT_EQ(log.events, (std::vector<std::string>{"may switch t2", "left t2"}));
    EXPECT_EQ(modal->current_tab(), 2);
    modal->close();
}

TEST_F(ModalTest, ARefusedCloseKeepsTheModalOpen) {
    TabLog log;
    TabbedModal* modal = tabbed_with_pages(log, 2);
    int closed = 0;
    modal->set_close_handler([&] { ++closed; });
    modal->open();
    log.refuse_close = true;
    // close() reports the refusal by returning false, and a Toggle press is refused the same way.
    EXPECT_FALSE(modal->close());
    press(*modal, MenuAction::Toggle);
    EXPECT_TRUE(modal->is_open());
    EXPECT_TRUE(is_context_shown(modal->context));
    EXPECT_EQ(closed, 0);
    log.refuse_close = false;
    EXPECT_TRUE(modal->close());
    EXPECT_EQ(closed, 1);
}

TEST_F(ModalTest, ATabbedModalWithoutTabsIgnoresItsTabActions) {
    TabbedModal* modal = TabbedModal::create_modal(ModalType::Default);
    modal->open();
    // With no tabs, none of these actions selects a tab or builds a page.
    for (MenuAction action : {MenuAction::Back, MenuAction::TabLeft, MenuAction::TabRight}) press(*modal, action);
    frame(*modal);
    EXPECT_EQ(modal->tab_set(), nullptr);
    EXPECT_EQ(modal->current_tab(), -1);
    EXPECT_TRUE(modal->content->children().empty());
    EXPECT_TRUE(modal->close());
}

TEST_F(ModalTest, DisablingTheCurrentTabMovesToTheNextEnabledOne) {
    TabLog log;
    TabbedModal* modal = tabbed_with_pages(log, 3);
    modal->open();
    modal->context.open();
    modal->set_tab_enabled("t1", false);
    modal->context.close();
    // From t0, TabRight skips the disabled t1 and lands on t2.
    press(*modal, MenuAction::TabRight);  // skips the disabled tab
    EXPECT_EQ(modal->current_tab(), 2);
    modal->context.open();
    modal->set_tab_enabled("t2", false);
    modal->context.close();
    // Disabling the current tab moves the selection at once, without an update pass; it wraps from
    // t2 to t0 because t1 is still disabled.
    EXPECT_EQ(modal->current_tab(), 0);
    modal->close();
}

// Changes the live player table, so it runs in a process of its own.
class ModalMultiplayer : public ModalTest {};

TEST_F(ModalMultiplayer, NoDeviceForPlayerOneShowsAnEmptyBarUntilOneIsAssigned) {
    bind(keyboard, GameInput::TOGGLE_MENU, 0, {InputType::Keyboard, kEscape});
    vexoinput::set_player_count_limits(1, 4);
    vexoinput::set_single_player_mode(false);
    vexoinput::start_player_assignment();
    vexoinput::add_keyboard_player();
    vexoinput::stop_player_assignment_and_apply();
    // An empty slot leaves player one with no device, so the bar has no profile to show glyphs
    // from.
    vexoinput::set_player_slot(0, false, vexoinput::PlayerSlot{});
    ASSERT_FALSE(vexoinput::is_single_player_mode());

    Modal* modal = Modal::create_modal(ModalType::Default);
    modal->open();
    frame(*modal);
    EXPECT_TRUE(prompt_texts(*modal).empty());
    EXPECT_EQ(modal->prompt_device(), Modal::kNoPromptDevice);
    EXPECT_EQ(modal->prompt_profile(), -1);

    // A keyboard player whose profile names no profile shows no glyphs rather than failing.
    vexoinput::PlayerSlot slot;
    slot.keyboard = 1;
    vexoinput::set_player_slot(0, false, slot);
    // A profile index five past the end of the profile table.
    vexoinput::set_player_profile(0, vexoinput::get_input_profile_count() + 5, vexoinput::DeviceKind::Keyboard);
    frame(*modal);
    EXPECT_TRUE(prompt_texts(*modal).empty());
    // The keyboard device is known even though its profile lookup fails.
    EXPECT_EQ(modal->prompt_device(), 1);

    vexoinput::set_player_profile(0, keyboard, vexoinput::DeviceKind::Keyboard);
    frame(*modal);
    EXPECT_EQ(prompt_texts(*modal), (std::vector<std::string>{"Close: " + key(kEscape)}));
    modal->close();
}

}  // namespace modal_test
}  // namespace vexoui
