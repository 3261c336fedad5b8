/*
 * Tests the Select widget: the tree and styles it builds around the engine's select element, how
 * the selected value marks options, the change handlers a choice runs, the caret turning while the
 * list is open, hover output and colours, and what disabling switches off. Helpers read back the
 * text a subtree shows, the caret's rotation and each option's "active" style. The fixture shows
 * its document and brings it to the front. Its click sends a pointer move, press and release to
 * the engine context with layout updated on both sides, so choices go through the engine's own
 * open-and-choose path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "element_probes.hpp"
#include "open_context_fixture.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/engine/select_element.hpp"
#include "vexoui/theme.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/select.hpp"

namespace vexoui {
namespace select_widget_test {

using engine::PropertyId;

using element_probes::length_of;

// The text an engine subtree shows.
std::string shown_text(const engine::Element& element) {
    // Text nodes return their own text; other elements join their children's text depth first in
    // child order, so an empty subtree gives "".
    if (element.is_text()) return element.text();
    std::string text;
    for (std::size_t i = 0; i < element.child_count(); ++i) text += shown_text(*element.child(i));
    return text;
}

// The caret's turn in degrees, 0 without one.
float rotation_of(const Element& element) {
    // The x of the first Rotate primitive is taken as the angle. No transform, or one without a
    // rotation, counts as 0.
    const auto transform = element.make_transform();
    if (!transform) return 0;
    for (const engine::TransformPrimitive& primitive : *transform)
        if (primitive.kind == engine::TransformPrimitive::Kind::Rotate) return primitive.x;
    return 0;
}

std::vector<bool> active_states(const Select& select) {
    std::vector<bool> states;
    for (const Option* option : select.option_elements()) states.push_back(option->is_style_enabled("active"));
    return states;
}

// Each option holds its shown text, its value and a tag. The change handler test below prints the
// tag, which is why "Keyboard" shows up as "Keyboard/2".
const std::vector<SelectOption> kProfiles{{"Keyboard", "kb", 2}, {"Custom", "c1", 7}};

class SelectTest : public OpenContextTest {
protected:
    // Shown and in front, so that the pointer and focus reach it.
    void SetUp() override {
        OpenContextTest::SetUp();
        document().show();
        // Pulling the document to the front keeps other documents from taking the pointer or the
        // focus. TearDown hides it before the base fixture tears down.
        document().pull_to_front();
    }
    void TearDown() override {
        document().hide();
        OpenContextTest::TearDown();
    }
    Select* make_select(std::vector<SelectOption> options, std::string selected) {
        // The select moves itself into a wrapper, so its parent becomes the wrapper and not root,
        // as the tree check below shows.
        return context.create_element<Select>(&root(), std::move(options), std::move(selected));
    }
    engine::SelectElement& engine_select(const Select& select) {
        // The cast assumes the widget's engine element is always a SelectElement.
        return static_cast<engine::SelectElement&>(*select.rml_element());
    }
    // A press and release of the left button over an engine element, as the user clicks.
    void click(const engine::Element& target) {
        // Layout is updated first so the absolute position is current. The offset of 20 and 10
        // from the top-left corner puts the pointer inside the element, and the second update
        // applies what the click changed.
        update_layout();
        const float x = target.absolute_left() + 20;
        const float y = target.absolute_top() + 10;
        engine::Context& input = document().context();
        input.process_mouse_move(x, y, 0);
        input.process_mouse_button_down(0, 0);
        input.process_mouse_button_up(0, 0);
        update_layout();
    }
};

TEST_F(SelectTest, BuildsItsTreeAndShowsTheSelectedValue) {
    Select* select = make_select(kProfiles, "c1");
    EXPECT_EQ(select->get_type_name(), "Select");
    // "c1" is the second option's value, so the index is 1.
    EXPECT_EQ(select->selected_index(), 1);
    EXPECT_EQ(active_states(*select), (std::vector<bool>{false, true}));
    EXPECT_EQ(shown_text(engine_select(*select).select_value()), "Custom");
    EXPECT_EQ(select->option_elements()[0]->get_type_name(), "Option");
    EXPECT_EQ(select->option_elements()[0]->get_input_text(), "kb");

    // wrapper -> [select, focus ring, caret] under the given parent.
    Element* wrapper = select->wrapper();
    EXPECT_EQ(select->parent(), wrapper);
    EXPECT_EQ(wrapper->parent(), &root());
    ASSERT_EQ(wrapper->children().size(), 3u);
    EXPECT_EQ(wrapper->children()[0], select);
    EXPECT_EQ(wrapper->children()[1]->get_type_name(), "FocusBorder");
    EXPECT_EQ(wrapper->children()[2], select->caret());
    // FLOAT_EQ allows for 16.4 not being exact in float; the other lengths are whole numbers and
    // compare exactly.
    EXPECT_FLOAT_EQ(length_of(*wrapper->children()[1], PropertyId::BorderTopLeftRadius), 16.4f);

    EXPECT_EQ(length_of(*wrapper, PropertyId::Height), 48.0f);
    EXPECT_EQ(length_of(*select, PropertyId::Height), 48.0f);
    EXPECT_EQ(length_of(*select, PropertyId::MinWidth), 192.0f);
    EXPECT_EQ(length_of(*select, PropertyId::BorderTopLeftRadius), 12.0f);
    EXPECT_EQ(length_of(*select, PropertyId::FontSize), 20.0f);
    EXPECT_EQ(local_colour(*select, PropertyId::BorderTopColor), theme_colour("ElevatedBorder"));
    EXPECT_EQ(length_of(*select->caret(), PropertyId::Width), 24.0f);
    EXPECT_EQ(length_of(*select->caret(), PropertyId::Right), 16.0f);
    EXPECT_EQ(length_of(*select->option_elements()[1], PropertyId::MinWidth), 128.0f);
    EXPECT_EQ(length_of(*select->option_elements()[1], PropertyId::FontSize), 18.0f);
    EXPECT_EQ(local_colour(*select->option_elements()[1], PropertyId::BorderLeftColor), theme_colour("PrimaryL"));
    EXPECT_EQ(local_colour(*select->option_elements()[0], PropertyId::BorderLeftColor), theme_colour("Transparent"));

    const engine::SelectElement& parts = engine_select(*select);
    EXPECT_EQ(local_colour(parts.select_box(), PropertyId::BackgroundColor), theme_colour("Background3"));
    // The engine's own select arrow is set to display none on the element itself, so only the
    // widget's caret child is drawn.
    EXPECT_EQ(parts.find_child_by_tag("selectarrow")->get_local_property(PropertyId::Display)->keyword,
              engine::kw::DisplayNone);
}

TEST_F(SelectTest, TheSelectedValueMarksOptionsByValue) {
    Select* none = make_select(kProfiles, "");
    // An empty value matches no option, so the index is -1, no option is marked and no text is
    // shown.
    EXPECT_EQ(none->selected_index(), -1);
    EXPECT_EQ(active_states(*none), (std::vector<bool>{false, false}));
    EXPECT_EQ(shown_text(engine_select(*none).select_value()), "");

    // Every option with the value is marked; the last one gives the index.
    Select* twice = make_select({{"A", "x", 0}, {"B", "y", 0}, {"C", "x", 0}}, "x");
    // "x" is on A and C, so both are marked and the later one, index 2, is reported.
    EXPECT_EQ(twice->selected_index(), 2);
    EXPECT_EQ(active_states(*twice), (std::vector<bool>{true, false, true}));
}

TEST_F(SelectTest, AChoiceMovesTheMarkAndRunsEachHandlerOnceInOrder) {
    Select* select = make_select(kProfiles, "c1");
    std::vector<std::pair<int, std::string>> seen;
    select->add_change_handler([&](SelectOption& option, std::int32_t index) {
        seen.emplace_back(index, option.text + "/" + std::to_string(option.tag) + "/first");
    });
    // Handlers run in the order they were added, each once per choice.
    select->add_change_handler([&](SelectOption&, std::int32_t index) { seen.emplace_back(index, "second"); });

    // Opened and chosen through the engine's own select, as the pointer does it.
    click(*select->rml_element());
    ASSERT_TRUE(engine_select(*select).is_open());
    click(*select->option_elements()[0]->rml_element());
    EXPECT_FALSE(engine_select(*select).is_open());
    // Both handlers got index 0 and the chosen option, whose tag 2 shows in the first one's text.
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{0, "Keyboard/2/first"}, {0, "second"}}));
    EXPECT_EQ(select->selected_index(), 0);
    EXPECT_EQ(active_states(*select), (std::vector<bool>{true, false}));
    EXPECT_EQ(shown_text(engine_select(*select).select_value()), "Keyboard");

    // A reported value that matches nothing clears every mark and runs no handler.
    seen.clear();
    // A Text event reports a value; "gone" matches no option, so every mark is cleared but the
    // selected index stays at 0.
    select->dispatch_event({EventType::Text, EventText{"gone"}});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(active_states(*select), (std::vector<bool>{false, false}));
    EXPECT_EQ(select->selected_index(), 0);
}

TEST_F(SelectTest, TheCaretTurnsOverWhileTheListIsOpen) {
    Select* select = make_select(kProfiles, "kb");
    // The update loop runs from creation on without anyone starting it.
    context.process_updates();
    EXPECT_EQ(rotation_of(*select->caret()), 0.0f);
    engine_select(*select).open();
    context.process_updates();
    EXPECT_TRUE(select->list_open());
    EXPECT_EQ(rotation_of(*select->caret()), 180.0f);
    // A second update while the list is open keeps the caret at 180 rather than turning it
    // further.
    context.process_updates();
    EXPECT_EQ(rotation_of(*select->caret()), 180.0f);
    engine_select(*select).close();
    context.process_updates();
    EXPECT_FALSE(select->list_open());
    EXPECT_EQ(rotation_of(*select->caret()), 0.0f);
}

TEST_F(SelectTest, HoveringAnOptionPrintsItOnEntryAndExit) {
    Select* select = make_select(kProfiles, "kb");
    Option* custom = select->option_elements()[1];
    // Stdout is captured because each hover event, on entry and on exit, prints the option's text.
    testing::internal::CaptureStdout();
    custom->dispatch_event({EventType::Hover, EventHover{true}});
    const bool hovered = custom->is_style_enabled("hover");
    // The colour is read while hovered: TextActive then, back to TextDim after the exit.
    const engine::Colour hover_text = local_colour(*custom, PropertyId::Color);
    custom->dispatch_event({EventType::Hover, EventHover{false}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Option hovered: Custom\nOption hovered: Custom\n");
    EXPECT_TRUE(hovered);
    EXPECT_FALSE(custom->is_style_enabled("hover"));
    EXPECT_EQ(hover_text, theme_colour("TextActive"));
    EXPECT_EQ(local_colour(*custom, PropertyId::Color), theme_colour("TextDim"));
}

TEST_F(SelectTest, ADisabledSelectDimsAndTakesNoClickHoverOrFocus) {
    Select* select = make_select(kProfiles, "kb");
    int changes = 0;
    select->add_change_handler([&](SelectOption&, std::int32_t) { ++changes; });
    select->set_enabled(false);
    for (const bool hovered : {false, true}) {
        select->dispatch_event({EventType::Hover, EventHover{hovered}});
        EXPECT_FALSE(select->is_style_enabled("hover"));
        // Hovering a disabled select changes neither its hover style nor its dimmed colours, in
        // either state.
        EXPECT_EQ(local_colour(*select, PropertyId::BorderTopColor), theme_colour("ElevatedBorder", 51)) << hovered;
        EXPECT_EQ(local_colour(*select, PropertyId::Color), theme_colour("TextDim", 128)) << hovered;
    }
    // Disabling sets the focus property to none, so focus() fails and the click leaves the list
    // closed.
    EXPECT_EQ(select->rml_element()->get_local_property(PropertyId::Focus)->keyword, engine::kw::None);
    update_layout();
    EXPECT_FALSE(select->focus());
    click(*select->rml_element());
    EXPECT_FALSE(engine_select(*select).is_open());

    // The options are switched off with it and do not light up under the pointer.
    Option* custom = select->option_elements()[1];
    // Disabling the select also puts the "disabled" style on each option, and hover then leaves
    // them unlit.
    EXPECT_TRUE(custom->is_style_enabled("disabled"));
    testing::internal::CaptureStdout();
    custom->dispatch_event({EventType::Hover, EventHover{true}});
    // The hover print is captured only to keep it out of the test output; it is not checked here.
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(custom->is_style_enabled("hover"));

    // Re-enabling restores the normal border colour and makes the select focusable again.
    select->set_enabled(true);
    EXPECT_EQ(local_colour(*select, PropertyId::BorderTopColor), theme_colour("ElevatedBorder"));
    update_layout();
    EXPECT_TRUE(select->focus());
    EXPECT_TRUE(select->is_style_enabled("focus"));
    // The focus style is set on the wrapper too, next to the select, not only on the select.
    EXPECT_TRUE(select->wrapper()->is_style_enabled("focus"));
    // Nothing in this case made a choice, so no handler ran.
    EXPECT_EQ(changes, 0);
}

}  // namespace select_widget_test
}  // namespace vexoui
