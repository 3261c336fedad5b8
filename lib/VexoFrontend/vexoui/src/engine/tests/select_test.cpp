/*
 * Tests SelectElement on a fixture page: a 100x20 select with three 20 px options, followed by a
 * block. It covers opening by click or Return, choosing by pointer or arrow keys, closing by
 * Escape or an outside click, and values set from code. Each change event's value is collected in
 * changes.
 */
#include <gtest/gtest.h>

#include "fixed_measurer.hpp"
#include "vexoui/engine/element_factory.hpp"
#include "vexoui/engine/select_element.hpp"

namespace vexoui::engine {
namespace {

struct Select : ::testing::Test {
    testing::Page page{"body { font-size: 10px; } select { width: 100px; height: 20px; tab-index: auto; }"
                       "option { height: 20px; } #after { display: block; height: 20px; }",
                       "<select id='s' value='a'><option value='a'>Ay</option><option value='b'>Bee</option>"
                       "<option value='c'>Cee</option></select><div id='after'/>"};
    // The static_cast assumes get returns a SelectElement for the select tag.
    SelectElement& select = static_cast<SelectElement&>(page.get("s"));
    std::vector<std::string> changes;

    Select() {
        select.add_event_listener("change", [this](Event& e) { changes.push_back(e.get_string("value")); });
        // Setting the value from code fires no change, so changes starts empty in every test.
        set_select_value(select, "a");
        page.update();
    }
    // A full click is a move, a press and a release of button 0, then an update so layout reflects
    // the opened or closed list.
    void click(float x, float y) {
        page.context.process_mouse_move(x, y, 0);
        page.context.process_mouse_button_down(0, 0);
        page.context.process_mouse_button_up(0, 0);
        page.update();
    }
    // While the list is open, the select_value element carries :checked.
    bool checked() const { return select.select_value().is_pseudo_class_set("checked"); }
    std::string shown() const {
        const Element& value = select.select_value();
        // Gives the text of the shown value's first child, or empty when no option matches.
        return value.child_count() ? value.child(0)->text() : "";
    }
};

TEST_F(Select, OpensOnClickAndChoosesByPointer) {
    EXPECT_FALSE(select.is_open());
    EXPECT_FALSE(checked());
    click(50, 10);
    ASSERT_TRUE(select.is_open());
    EXPECT_TRUE(checked());
    // Open options stack from y 20, so the second starts at 40.
    Element* bee = select.options()[1];
    EXPECT_FLOAT_EQ(bee->absolute_top(), 40);  // the list hangs under the 20-pixel box
    EXPECT_EQ(page.context.hit_test(50, 45), bee);
    click(50, 45);
    EXPECT_FALSE(select.is_open());
    EXPECT_FALSE(checked());
    EXPECT_EQ(select.value(), "b");
    EXPECT_EQ(shown(), "Bee");
    EXPECT_EQ(changes, std::vector<std::string>{"b"});
}

TEST_F(Select, ChoosesByKeysAndClosesWithEscapeOrAnOutsideClick) {
    // The sheet gives select tab-index: auto; focus must succeed for the keys below to reach it.
    ASSERT_TRUE(page.context.focus(&select));
    page.context.process_key_down(KI_RETURN, 0);
    EXPECT_TRUE(select.is_open());
    // Opening by key highlights the current option, index 0 for value a.
    EXPECT_EQ(select.highlighted(), 0);
    page.context.process_key_down(KI_DOWN, 0);
    page.context.process_key_down(KI_DOWN, 0);
    page.context.process_key_down(KI_DOWN, 0);  // stays on the last option
    EXPECT_EQ(page.context.focus_element(), &select);
    page.context.process_key_down(KI_RETURN, 0);
    EXPECT_FALSE(select.is_open());
    EXPECT_EQ(shown(), "Cee");
    EXPECT_EQ(changes, std::vector<std::string>{"c"});

    // Return reopens the list; Escape then closes it without choosing.
    page.context.process_key_down(KI_RETURN, 0);
    page.context.process_key_down(KI_ESCAPE, 0);
    EXPECT_FALSE(select.is_open());
    EXPECT_FALSE(checked());
    click(50, 10);
    ASSERT_TRUE(select.is_open());
    click(300, 300);
    EXPECT_FALSE(select.is_open());
    EXPECT_FALSE(checked());
    // Neither Escape nor the outside click fired a change.
    EXPECT_EQ(changes, std::vector<std::string>{"c"});
}

TEST_F(Select, ValueSetFromCodeIsShownWithoutAChange) {
    EXPECT_EQ(shown(), "Ay");
    set_select_value(select, "b");
    EXPECT_EQ(shown(), "Bee");
    EXPECT_EQ(select.value(), "b");
    // An unknown value clears the shown text. Values set from code never add to changes.
    set_select_value(select, "missing");
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(changes.empty());
    // Closed, the options take no room and catch no pointer.
    EXPECT_FLOAT_EQ(page.get("after").absolute_top(), 20);
    EXPECT_NE(page.context.hit_test(50, 45), select.options()[1]);
}

}  // namespace
}  // namespace vexoui::engine
