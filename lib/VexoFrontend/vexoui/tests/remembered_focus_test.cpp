/*
 * Tests which element gets the focus back when a context shown over another is hidden again. It
 * should be the element the lower context remembered, or its autofocus element when nothing is
 * remembered, the remembered element was disabled or it was removed. The fixture builds context A
 * with two focusable buttons, marks one as autofocus and shows A. show_and_hide_b then shows B
 * over it, clears A's focus and hides B. Mouse mode is switched off before and after each case,
 * and one misuse case checks the remembered-focus query on an empty ContextId.
 */
#include <gtest/gtest.h>

#include "context_error_case.hpp"
#include "vexoui/document.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoui {
namespace {

// Context A holds an autofocus button and another button that had the focus; B is shown over A
// and hidden again.
class RememberedFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        programconfig::set_program_name("Vexo test");
        set_ui_mouse_mode(false);
        a = create_context();
        // Elements are created and the autofocus is set while A is open, and A is closed again
        // before it is shown.
        a.open();
        autofocus = button();
        chosen = button();
        a.set_autofocus_element(autofocus->rml_element());
        a.close();
        b = create_context();
        show_context(a);
    }
    void TearDown() override {
        hide_all_contexts();
        set_ui_mouse_mode(false);
    }
    Element* button() {
        // Hearing its own focus lets the root document record it.
        Element* element =
            a.create_element<Element>(a.get_root_element(), event_mask_bit(EventType::Focus), "button", false);
        element->enable_focus();
        element->set_height(20, Unit::Px);
        return element;
    }
    // Focuses the button in A and lets A's update pass record it.
    void focus_and_record(Element* element) {
        a.open();
        a.get_document()->context().update_document(*a.get_document(), 0);
        ASSERT_TRUE(element->focus());
        // The update pass is what stores the focused element as A's remembered focus; focus()
        // alone is not checked to do it.
        a.process_updates();
        EXPECT_EQ(a.get_remembered_focus_element(), element);
        a.close();
    }
    engine::Element* focused_in_a() { return a.get_document()->context().focus_element(); }
    void show_and_hide_b() {
        show_context(b);
        // Clearing A's engine focus while B is on top means the focus seen after the hide comes
        // from the restore, not from before.
        a.get_document()->context().focus(nullptr);
        hide_context(b);
    }

    ContextId a, b;
    Element* autofocus = nullptr;
    Element* chosen = nullptr;
};

TEST_F(RememberedFocusTest, HidingTheContextOnTopGivesTheFocusBackToTheRememberedElement) {
    focus_and_record(chosen);
    show_and_hide_b();
    EXPECT_EQ(focused_in_a(), chosen->rml_element());
}

TEST_F(RememberedFocusTest, InMouseModeToo) {
    focus_and_record(chosen);
    // Mouse mode does not stop the remembered element from getting the focus back.
    set_ui_mouse_mode(true);
    show_and_hide_b();
    EXPECT_EQ(focused_in_a(), chosen->rml_element());
}

TEST_F(RememberedFocusTest, ARememberedElementThatCannotTakeTheFocusGivesWayToTheAutofocusElement) {
    focus_and_record(chosen);
    a.open();
    chosen->set_enabled(false);
    a.close();
    show_and_hide_b();
    EXPECT_EQ(focused_in_a(), autofocus->rml_element());
}

TEST_F(RememberedFocusTest, ADestroyedRememberedElementGivesWayToTheAutofocusElement) {
    focus_and_record(chosen);
    a.open();
    a.get_root_element()->remove_child(chosen->resource_id(), true);
    // The remembered pointer is cleared as soon as the element is removed, before any update pass
    // runs.
    EXPECT_EQ(a.get_remembered_focus_element(), nullptr);
    a.close();
    show_and_hide_b();
    EXPECT_EQ(focused_in_a(), autofocus->rml_element());
}

TEST_F(RememberedFocusTest, NothingRememberedGivesTheAutofocusElement) {
    EXPECT_EQ(a.get_remembered_focus_element(), nullptr);
    show_and_hide_b();
    EXPECT_EQ(focused_in_a(), autofocus->rml_element());
}

INSTANTIATE_TEST_SUITE_P(RememberedFocusMisuse, ContextErrorTest,
                         ::testing::Values(ErrorCase{"RememberedFocusOfInvalid", 17,
                                                     [] { ContextId{}.get_remembered_focus_element(); }}),
                         error_case_name);

}  // namespace
}  // namespace vexoui
