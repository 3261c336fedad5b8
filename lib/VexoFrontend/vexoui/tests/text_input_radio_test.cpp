/*
 * Tests TextInput and Radio widgets inside an open context: the attributes and navigation
 * properties they set, when their handlers run and in what order, and how focus changes their
 * colours. Adding a focus handler replaces the previous one, so only the last one runs. Text and
 * index handlers accumulate and run in the order they were added. set_text and set_index change
 * state without notifying; only events notify. Radio value conversion is checked for truncation
 * and for numbers that have no whole 32-bit index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "open_context_fixture.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/radio.hpp"
#include "vexoui/widgets/text_input.hpp"

namespace vexoui {
namespace text_input_radio_test {

using engine::PropertyId;

// The element must set BorderTopColor locally, because the result is dereferenced directly.
engine::Colour border_colour(const Element& element) {
    return element.rml_element()->get_local_property(PropertyId::BorderTopColor)->colour;
}

// Null means the element sets no local value for that direction.
const engine::Property* nav_property(const Element& element, PropertyId id) {
    return element.rml_element()->get_local_property(id);
}

class TextInputTest : public OpenContextTest {};

TEST_F(TextInputTest, PasswordFieldsAloneCarryAType) {
    // The bool is true for a plain field and false for a password field.
    TextInput* plain = context.create_element<TextInput>(&root(), true);
    TextInput* password = context.create_element<TextInput>(&root(), false);
    EXPECT_FALSE(plain->rml_element()->has_attribute("type"));
    EXPECT_EQ(password->rml_element()->get_attribute("type"), "password");
    EXPECT_EQ(plain->rml_element()->tag(), "input");
    EXPECT_EQ(plain->get_type_name(), "TextInput");
    // Left and right stay with the caret; up and down navigate.
    EXPECT_EQ(nav_property(*plain, PropertyId::NavLeft), nullptr);
    EXPECT_EQ(nav_property(*plain, PropertyId::NavRight), nullptr);
    EXPECT_EQ(nav_property(*plain, PropertyId::NavUp)->keyword, engine::kw::Auto);
    EXPECT_EQ(nav_property(*plain, PropertyId::NavDown)->keyword, engine::kw::Auto);
}

TEST_F(TextInputTest, SetTextStoresWithoutNotifyingAndTextEventsNotifyInOrder) {
    TextInput* field = context.create_element<TextInput>(&root(), true);
    std::vector<std::string> seen;
    field->add_text_handler([&](const std::string& text) { seen.push_back("1:" + text); });
    field->add_text_handler([&](const std::string& text) { seen.push_back("2:" + text); });
    // Text containing < is stored and read back unchanged, and set_text calls no handler.
    field->set_text("a<b");
    EXPECT_EQ(field->text(), "a<b");
    EXPECT_EQ(field->get_input_text(), "a<b");
    EXPECT_TRUE(seen.empty());

    // A text event updates text() and calls every handler in the order added.
    field->dispatch_event(make_text_event("typed"));
    EXPECT_EQ(field->text(), "typed");
    EXPECT_EQ(seen, (std::vector<std::string>{"1:typed", "2:typed"}));

    // text() keeps the last typed value, and the input value stays monostate.
    field->set_input_text("only the attribute");
    EXPECT_EQ(field->text(), "typed");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(field->get_input_value()));
}

TEST_F(TextInputTest, TheOneFocusHandlerRunsBeforeTheBorderChanges) {
    TextInput* field = context.create_element<TextInput>(&root(), true);
    // The idle colour is read first so the state after focus leaves can be compared with it.
    const engine::Colour idle = border_colour(*field);
    EXPECT_EQ(idle, (engine::Colour{242, 242, 242, 128}));
    std::vector<std::string> seen;
    // The next add replaces this handler, so "replaced" never appears in seen.
    field->add_focus_handler([&](bool) { seen.push_back("replaced"); });
    field->add_focus_handler([&](bool active) {
        // Reads the focus style when called: "in plain" and "out focus" show that the handler runs
        // before the style flag is switched.
        seen.push_back(std::string(active ? "in " : "out ") + (field->is_style_enabled("focus") ? "focus" : "plain"));
    });
    field->dispatch_event({EventType::Focus, EventFocus{true}});
    // Focus gives the border its own colour, and losing focus returns the idle one.
    EXPECT_EQ(border_colour(*field), (engine::Colour{29, 93, 226, 255}));
    field->dispatch_event({EventType::Focus, EventFocus{false}});
    EXPECT_EQ(border_colour(*field), idle);
    EXPECT_EQ(seen, (std::vector<std::string>{"in plain", "out focus"}));
}

class RadioTest : public OpenContextTest {
protected:
    Radio* radio_of(std::initializer_list<const char*> labels) {
        Radio* radio = context.create_element<Radio>(&root());
        for (const char* label : labels) radio->add_option(label);
        return radio;
    }
    // Reads only the checked style flag, one entry per option in order.
    static std::vector<bool> checked(const Radio& radio) {
        std::vector<bool> states;
        for (const RadioOption* option : radio.options()) states.push_back(option->is_style_enabled("checked"));
        return states;
    }
};

TEST_F(RadioTest, TheFirstOptionStartsCheckedAndNeighboursAreLinked) {
    Radio* radio = context.create_element<Radio>(&root());
    // An index can be set before any option exists; adding the first option resets it to 0 and
    // checks that option.
    radio->set_index(2);
    EXPECT_EQ(radio->index(), 2u);
    radio->add_option("low");
    radio->add_option("mid");
    radio->add_option("high");
    EXPECT_EQ(radio->index(), 0u);
    EXPECT_EQ(checked(*radio), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(radio->options()[0]->preferred_focus());
    EXPECT_EQ(radio->get_type_name(), "LabelRadio");
    EXPECT_EQ(radio->options()[1]->get_type_name(), "LabelRadioOption");
    // Option labels are uppercased.
    EXPECT_EQ(radio->options()[0]->rml_element()->get_local_property(PropertyId::TextTransform)->keyword,
              engine::kw::Uppercase);
    EXPECT_TRUE(radio->is_nav_container());
    EXPECT_EQ(radio->nav_type(), NavigationType::Horizontal);

    const RadioOption& first = *radio->options()[0];
    const RadioOption& middle = *radio->options()[1];
    const RadioOption& last = *radio->options()[2];
    // Neighbouring options link to each other by #id selectors, while the outer sides of the end
    // options are left as Auto.
    EXPECT_EQ(nav_property(first, PropertyId::NavRight)->text, "#" + middle.get_id());
    EXPECT_EQ(nav_property(middle, PropertyId::NavLeft)->text, "#" + first.get_id());
    EXPECT_EQ(nav_property(first, PropertyId::NavLeft)->keyword, engine::kw::Auto);
    EXPECT_EQ(nav_property(last, PropertyId::NavRight)->keyword, engine::kw::Auto);
}

TEST_F(RadioTest, SetIndexChecksSilentlyAndAnIndexWithoutOptionChecksNone) {
    Radio* radio = radio_of({"a", "b", "c"});
    int notified = 0;
    radio->add_index_handler([&](std::uint32_t) { ++notified; });
    // set_index checks the option without calling index handlers; notified stays 0 through every
    // call below.
    radio->set_index(1);
    EXPECT_EQ(checked(*radio), (std::vector<bool>{false, true, false}));
    // 7 has no option among three, so none is checked, yet the input value still reports 7.
    radio->set_index(7);
    EXPECT_EQ(checked(*radio), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(std::get<std::uint32_t>(radio->get_input_value()), 7u);
    // Float and double values are truncated towards zero, so 1.9 selects 1 and 2.0 selects 2; a
    // monostate value leaves the index unchanged.
    radio->set_input_value(1.9f);
    EXPECT_EQ(radio->index(), 1u);
    radio->set_input_value(2.0);
    EXPECT_EQ(radio->index(), 2u);
    radio->set_input_value(std::monostate{});
    EXPECT_EQ(radio->index(), 2u);
    EXPECT_EQ(notified, 0);
}

// Numbers with no whole index in 32 bits check nothing, rather than taking whatever low bits a
// conversion happened to leave.
TEST_F(RadioTest, OutOfRangeAndNaNNumbersCheckNoOption) {
    Radio* radio = radio_of({"a", "b", "c"});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each value is tried starting from index 1, so an ignored value would leave option 1 checked.
    // index() must end at 3 or more, past the last option. 4294967297 is 2^32 + 1, so keeping only
    // its low bits would give 1 and check the second option.
    for (const ElementValue value : {ElementValue{-1.0f}, ElementValue{4294967297.0}, ElementValue{static_cast<float>(nan)},
                                     ElementValue{nan}, ElementValue{1e30f}, ElementValue{-0.5e20}}) {
        radio->set_index(1);
        radio->set_input_value(value);
        EXPECT_EQ(checked(*radio), (std::vector<bool>{false, false, false}));
        EXPECT_GE(radio->index(), 3u);
    }
    radio->set_input_value(-0.5f);  // truncates to 0
    EXPECT_EQ(radio->index(), 0u);
}

TEST_F(RadioTest, ClickingAnOptionFocusesChecksAndNotifiesOnce) {
    // Shows the document and brings it to the front so the clicked option can take focus.
    document().show();
    document().pull_to_front();
    Radio* radio = radio_of({"a", "b", "c"});
    std::vector<std::uint32_t> seen;
    radio->add_index_handler([&](std::uint32_t index) { seen.push_back(index * 10); });
    // Both index handlers run in the order added, so clicking the third option records 20 then 2.
    radio->add_index_handler([&](std::uint32_t index) { seen.push_back(index); });
    RadioOption* third = radio->options()[2];
    third->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(context.get_focused_element(), third);
    EXPECT_EQ(checked(*radio), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(third->preferred_focus());
    EXPECT_FALSE(radio->options()[0]->preferred_focus());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{20, 2}));
    // Clicking the option that is already checked notifies no one.
    third->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(seen.size(), 2u);

    // Disabling the radio marks its options disabled, yet a dispatched click on option 1 still
    // selects it and notifies.
    radio->set_enabled(false);
    EXPECT_FALSE(radio->options()[1]->is_enabled());
    EXPECT_TRUE(radio->options()[1]->is_style_enabled("disabled"));
    radio->options()[1]->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(radio->index(), 1u);
    EXPECT_EQ(seen.back(), 1u);
    document().hide();
}

TEST_F(RadioTest, NavigationSettersReachTheEndOptions) {
    Radio* radio = radio_of({"a", "b", "c"});
    Element* target = make(&root());
    // Navigation set on the radio lands on the end option facing that way, and the links between
    // inner options are kept.
    radio->set_nav(NavDirection::Right, *target);
    // A direction set to none applies to every option.
    radio->set_nav_none(NavDirection::Up);
    EXPECT_EQ(nav_property(*radio->options()[2], PropertyId::NavRight)->text, "#" + target->get_id());
    EXPECT_EQ(nav_property(*radio->options()[1], PropertyId::NavRight)->text, "#" + radio->options()[2]->get_id());
    for (const RadioOption* option : radio->options())
        EXPECT_EQ(nav_property(*option, PropertyId::NavUp)->keyword, engine::kw::None);
    // A fourth option relinks the old last one to itself.
    radio->add_option("d");
    // Adding an option moves the old last option's right link to the new option.
    EXPECT_EQ(nav_property(*radio->options()[2], PropertyId::NavRight)->text, "#" + radio->options()[3]->get_id());
}

TEST_F(RadioTest, FocusMovingBetweenOptionsReportsLeavingThenEntering) {
    document().show();
    document().pull_to_front();
    Radio* radio = radio_of({"a", "b"});
    std::vector<std::string> seen;
    radio->add_focus_handler([&](bool) { seen.push_back("replaced"); });
    radio->add_focus_handler([&](bool active) { seen.push_back(active ? "in" : "out"); });
    radio->options()[0]->focus();
    // The first focus is only setup, so its reports are cleared.
    seen.clear();
    radio->options()[1]->focus();
    // Only the last focus handler runs, and moving between options reports leaving before
    // entering.
    EXPECT_EQ(seen, (std::vector<std::string>{"out", "in"}));
    document().hide();
}

TEST_F(RadioTest, AFocusedOptionPulsesItsTextUntilFocusLeaves) {
    std::uint64_t now = 375'000'000;
    // The lambda captures the local now by reference, so the clock is cleared at the end before
    // now goes out of scope.
    set_pulse_clock([&now] { return now; });
    Radio* radio = radio_of({"a", "b"});
    RadioOption* option = radio->options()[1];
    context.process_updates();
    option->dispatch_event({EventType::Focus, EventFocus{true}});
    context.process_updates();
    // At 375 ms the focused option's text and border show one pulse colour; at time 0 the text
    // shows another.
    EXPECT_EQ(option->rml_element()->get_local_property(PropertyId::Color)->colour, (engine::Colour{247, 158, 8, 255}));
    EXPECT_EQ(border_colour(*option), (engine::Colour{247, 158, 8, 204}));
    now = 0;
    context.process_updates();
    EXPECT_EQ(option->rml_element()->get_local_property(PropertyId::Color)->colour, (engine::Colour{255, 215, 148, 255}));
    option->dispatch_event({EventType::Focus, EventFocus{false}});
    context.process_updates();
    // Losing focus stops the pulse and sets the unfocused text colour.
    EXPECT_EQ(option->rml_element()->get_local_property(PropertyId::Color)->colour, (engine::Colour{255, 255, 255, 153}));
    set_pulse_clock({});
}

}  // namespace text_input_radio_test
}  // namespace vexoui
