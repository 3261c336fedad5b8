/*
 * Tests the option elements for the enum, number, string and bool kinds, and the options page that
 * arranges them over a vexo::config::Config. The base fixture builds a configuration with one
 * option of each kind, and make_option creates an element for one option with callbacks that
 * record every reported change and hover. The elements only report edits and never write the
 * configuration. A page writes them itself: into pending values when it has an Apply button, or
 * straight into the committed values when it has none. The apply fixture adds a configuration
 * whose second option is hidden while the first is at its default.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "open_context_fixture.hpp"
#include "vexo/config/config.hpp"
#include "vexoui/config/option_elements.hpp"
#include "vexoui/config/options_page.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/radio.hpp"
#include "vexoui/widgets/slider.hpp"
#include "vexoui/widgets/text_input.hpp"
#include "vexoui/widgets/toggle.hpp"

namespace vexoui {
namespace settings_page_test {

using engine::PropertyId;
using vexo::config::Value;

// Reads the display keyword set locally on the element, or -1 when none is set, so "never set"
// cannot be mistaken for any keyword.
int display_of(const Element& element) {
    const engine::Property* property = element.rml_element()->get_local_property(PropertyId::Display);
    return property == nullptr ? -1 : property->keyword;
}

// A label keeps its text in its first child; an element with no children reads as empty text.
std::string shown_text(const Element& element) {
    const engine::Element* rml = element.rml_element();
    return rml->child_count() == 0 ? std::string() : rml->child(0)->text();
}

// Collects each radio choice's enabled state in choice order.
std::vector<bool> choices_enabled(const Radio& radio) {
    std::vector<bool> enabled;
    for (const RadioOption* option : radio.options()) enabled.push_back(option->is_enabled());
    return enabled;
}

// A configuration of every option kind, and the callbacks' records.
class SettingsPageTest : public OpenContextTest {
protected:
    void SetUp() override {
        OpenContextTest::SetUp();
        // The enum's values are 0, 2 and 5 and its default is 2, which is the second choice (index
        // 1). Choices are found by value, not by position.
        config.add_enum_option("mode", "Mode", "Picks a mode.", {{0, "A", "A"}, {2, "B", "B"}, {5, "C", "C"}}, 2,
                               false);
        // The name is empty, and the test below reads back the range as 20 to 240 with 60 as the
        // value. One step right moves the value to 61.
        config.add_number_option("rate", "", "The rate.", 20, 240, 1, 0, false, 60, false);
        config.add_percent_option("volume", "Volume", "Loudness.", 50, false);
        // The string option is put together by hand and added through add_option, with "Ada" as
        // its default.
        vexo::config::Option name;
        name.id = "name";
        name.name = "Name";
        name.description = "Your name.";
        name.type = vexo::config::OptionType::String;
        name.data = vexo::config::StringOptionData{"Ada"};
        config.add_option(name);
        config.add_bool_option("flag", "Flag", "A flag.", false, false);
    }

    template <typename T>
    T* make_option(const std::string& id) {
        // at() throws std::out_of_range for an id that is not in the schema;
        // AnEnumValueMatchingNoEntryChecksNothing relies on this.
        const std::size_t index = config.get_schema().option_index.at(id);
        // The element is created under the root with the option's id, its schema index and the
        // config. The first callback appends (option, value) to changes; the second appends the
        // hovered option's id to hovers.
        return context.create_element<T>(&root(), id, index, &config,
                                         [this](const std::string& option, const Value& value) {
                                             changes.emplace_back(option, value);
                                         },
                                         [this](const std::string& option) { hovers.push_back(option); });
    }

    vexo::config::Config config{"Test", "test", false};
    std::vector<std::pair<std::string, Value>> changes;
    std::vector<std::string> hovers;
};

// Building only shows the current values: no change or hover is reported, even after an update
// pass.
TEST_F(SettingsPageTest, BuildingShowsTheValuesWithoutReportingAChange) {
    auto* mode = make_option<ConfigOptionEnum>("mode");
    auto* rate = make_option<ConfigOptionNumber>("rate");
    auto* volume = make_option<ConfigOptionNumber>("volume");
    auto* name = make_option<ConfigOptionString>("name");
    auto* flag = make_option<ConfigOptionBool>("flag");
    context.process_updates();

    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(hovers.empty());
    EXPECT_EQ(mode->radio()->index(), 1u) << "value 2 is the second choice";
    EXPECT_EQ(rate->slider()->value(), 60.0);
    EXPECT_EQ(rate->slider()->type(), SliderType::Double);
    EXPECT_EQ(rate->slider()->min_value(), 20.0);
    EXPECT_EQ(rate->slider()->max_value(), 240.0);
    EXPECT_EQ(volume->slider()->type(), SliderType::Percent);
    EXPECT_EQ(name->text_input()->text(), "Ada");
    EXPECT_FALSE(flag->toggle()->checked());

    // A nameless option shows no title and drops its top padding; a named one keeps both.
    EXPECT_EQ(shown_text(*rate->name_label()), "");
    // The nameless rate option gets no title text and its top padding is set to 0. The named
    // volume option shows "Volume" with 12 px of padding.
    EXPECT_EQ(rate->rml_element()->get_local_property(PropertyId::PaddingTop)->number, 0.0f);
    EXPECT_EQ(shown_text(*volume->name_label()), "Volume");
    EXPECT_EQ(volume->rml_element()->get_local_property(PropertyId::PaddingTop)->number, 12.0f);
}

// Each edit reports the option's value. Clicking the third choice reports 5 (not position 2), one
// step right reports 61 from 60, typing reports the text, and clicking the toggle reports true.
TEST_F(SettingsPageTest, EditsReportTheOptionsValuesNeverPositions) {
    auto* mode = make_option<ConfigOptionEnum>("mode");
    auto* rate = make_option<ConfigOptionNumber>("rate");
    auto* name = make_option<ConfigOptionString>("name");
    auto* flag = make_option<ConfigOptionBool>("flag");

    mode->radio()->options()[2]->dispatch_event({EventType::Click, EventClick{}});
    rate->slider()->dispatch_event({EventType::Navigate, EventNavigate{NavDirection::Right}});
    name->text_input()->dispatch_event({EventType::Text, EventText{"Grace"}});
    flag->toggle()->dispatch_event({EventType::Click, EventClick{}});

    const std::vector<std::pair<std::string, Value>> expected = {
        {"mode", Value(std::uint32_t{5})}, {"rate", Value(61.0)}, {"name", Value("Grace")}, {"flag", Value(true)}};
    EXPECT_EQ(changes, expected);
    // The config still holds 2, because the change callback only records and nothing writes the
    // edit back.
    EXPECT_EQ(config.get_option_value("mode"), Value(std::uint32_t{2})) << "the elements never write the config";
}

// Focus gained on the radio, the slider and the text input reports those options. Focus on the
// toggle reports nothing, and losing focus adds no entry.
TEST_F(SettingsPageTest, FocusingAWidgetReportsTheOptionButTheToggleHasNoFocusHandler) {
    auto* mode = make_option<ConfigOptionEnum>("mode");
    auto* rate = make_option<ConfigOptionNumber>("rate");
    auto* name = make_option<ConfigOptionString>("name");
    auto* flag = make_option<ConfigOptionBool>("flag");

    mode->radio()->options()[0]->dispatch_event({EventType::Focus, EventFocus{true}});
    rate->slider()->dispatch_event({EventType::Focus, EventFocus{true}});
    name->text_input()->dispatch_event({EventType::Focus, EventFocus{true}});
    flag->toggle()->dispatch_event({EventType::Focus, EventFocus{true}});
    name->text_input()->dispatch_event({EventType::Focus, EventFocus{false}});
    EXPECT_EQ(hovers, (std::vector<std::string>{"mode", "rate", "name"}));

    // Hover on the option element itself reports "flag" once, and hover end adds nothing, which
    // leaves four entries.
    flag->dispatch_event({EventType::Hover, EventHover{true}});
    flag->dispatch_event({EventType::Hover, EventHover{false}});
    EXPECT_EQ(hovers.back(), "flag");
    EXPECT_EQ(hovers.size(), 4u);
}

// Hiding enum value 2, which is the second choice, only disables that choice: it stays displayed.
// Disabling the whole option then disables all three choices.
TEST_F(SettingsPageTest, DisabledHiddenAndHiddenEnumValues) {
    auto* mode = make_option<ConfigOptionEnum>("mode");
    config.set_enum_value_hidden("mode", 2, true);
    mode->update_disabled();
    EXPECT_EQ(choices_enabled(*mode->radio()), (std::vector<bool>{true, false, true}));
    EXPECT_NE(display_of(*mode->radio()->options()[1]), engine::kw::DisplayNone) << "shown, only disabled";

    config.set_option_disabled("mode", true);
    mode->update_disabled();
    EXPECT_EQ(choices_enabled(*mode->radio()), (std::vector<bool>{false, false, false}));

    // Hiding owns the element's own state, disabling the widget's: showing again keeps the latter.
    auto* rate = make_option<ConfigOptionNumber>("rate");
    // The rule hides rate while flag is false. Setting flag to true and back leaves it false, so
    // the next update_hidden hides the element.
    config.add_hidden_dependency("rate", "flag", {Value(false)});
    config.set_option_value("flag", Value(true));
    config.set_option_value("flag", Value(false));
    rate->update_hidden();
    EXPECT_EQ(display_of(*rate), engine::kw::DisplayNone);
    // A hidden element reports itself disabled.
    EXPECT_FALSE(rate->is_enabled());
    // The widget is disabled while the element is hidden. When the rule shows the element again,
    // the element turns enabled and display becomes flex, but the slider stays disabled.
    config.set_option_disabled("rate", true);
    rate->update_disabled();
    config.set_option_value("flag", Value(true));
    rate->update_hidden();
    EXPECT_EQ(display_of(*rate), engine::kw::Flex);
    EXPECT_TRUE(rate->is_enabled());
    EXPECT_FALSE(rate->slider()->is_enabled());
}

// Value 7 matches none of the three choices, so the radio index is 3, one past the last choice,
// and no choice is checked.
TEST_F(SettingsPageTest, AnEnumValueMatchingNoEntryChecksNothing) {
    auto* mode = make_option<ConfigOptionEnum>("mode");
    config.set_option_value("mode", Value(std::uint32_t{7}));
    mode->update_value();
    EXPECT_EQ(mode->radio()->index(), 3u);
    EXPECT_THROW(make_option<ConfigOptionEnum>("missing"), std::out_of_range);
}

// The page over a configuration that waits for apply.
class SettingsPageApplyTest : public SettingsPageTest {
protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        pending.add_enum_option("res", "Resolution", "How sharp.", {{0, "Low", "Low"}, {1, "High", "High"}}, 0,
                                false);
        pending.add_number_option("manual", "Manual", "By hand.", 20, 240, 1, 0, false, 60, false);
        // manual is hidden while res is 0, which is res's default, so manual starts hidden.
        pending.add_hidden_dependency("manual", "res", {Value(std::uint32_t{0})});
        pending.load();  // no file: the defaults, with the rules evaluated
    }
    // Sends an Update event to the page and processes the context, so queued config updates reach
    // the elements and the button before the assertions run.
    void update(ConfigPageOptionsMenu& page) {
        page.dispatch_event({EventType::Update, EventUpdate{}});
        context.process_updates();
    }
    // This config is created with true as its third argument and serves as the page's apply-mode
    // configuration.
    vexo::config::Config pending{"Pending", "", true};
};

// The Apply button is enabled only while some edit differs from the committed value. Clicking
// commits the edit, and the Apply menu action also commits, but the button only catches up on the
// next update pass.
TEST_F(SettingsPageApplyTest, TheApplyButtonFollowsThePendingChanges) {
    auto* page = context.create_element<ConfigPageOptionsMenu>(&root(), pending, true);
    ASSERT_NE(page->apply_button(), nullptr);
    // There is one element per option, in schema order: res first, then manual.
    ASSERT_EQ(page->option_elements().size(), 2u);
    EXPECT_FALSE(page->apply_button()->is_enabled());

    auto* res = static_cast<ConfigOptionEnum*>(page->option_elements()[0]);
    res->radio()->options()[1]->dispatch_event({EventType::Click, EventClick{}});
    // The click stores 1 as the pending value, while the committed value stays at 0 until Apply.
    EXPECT_EQ(pending.get_pending_value("res"), Value(std::uint32_t{1}));
    EXPECT_EQ(pending.get_option_value("res"), Value(std::uint32_t{0}));
    EXPECT_TRUE(page->apply_button()->is_enabled());

    // Undone: nothing pending, the button goes off again.
    res->radio()->options()[0]->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_FALSE(page->apply_button()->is_enabled());

    res->radio()->options()[1]->dispatch_event({EventType::Click, EventClick{}});
    page->apply_button()->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(pending.get_option_value("res"), Value(std::uint32_t{1}));
    EXPECT_FALSE(page->apply_button()->is_enabled());

    // The Apply key commits too, and the next update pass catches the button up.
    res->radio()->options()[0]->dispatch_event({EventType::Click, EventClick{}});
    page->dispatch_event({EventType::MenuAction, EventMenuAction{MenuAction::Apply}});
    EXPECT_EQ(pending.get_option_value("res"), Value(std::uint32_t{0}));
    update(*page);
    EXPECT_FALSE(page->apply_button()->is_enabled());
}

// The first update hides manual because res is 0. Changing res to 1 and setting a note on it
// reaches the elements on the next update, which also empties the config's queue.
TEST_F(SettingsPageApplyTest, UpdatesFromTheConfigReachTheElements) {
    auto* page = context.create_element<ConfigPageOptionsMenu>(&root(), pending, true);
    auto* manual = static_cast<ConfigOptionNumber*>(page->option_elements()[1]);
    update(*page);
    EXPECT_EQ(display_of(*manual), engine::kw::DisplayNone) << "hidden options get hidden elements";

    // The rule shows the hidden option at its place; a note reaches the enum element.
    pending.set_option_value("res", Value(std::uint32_t{1}));
    pending.set_option_note("res", "Sharper");
    update(*page);
    EXPECT_EQ(display_of(*manual), engine::kw::Flex);
    EXPECT_EQ(shown_text(*static_cast<ConfigOptionEnum*>(page->option_elements()[0])->note_label()), "Sharper");
    EXPECT_TRUE(pending.queued_updates.empty());

    // A refresh shows the pending value, not the committed one; discarding brings the latter back.
    pending.set_option_value("manual", Value(144.0));
    manual->update_value();
    EXPECT_EQ(manual->slider()->value(), 144.0);
    pending.discard_changes();
    update(*page);
    EXPECT_EQ(manual->slider()->value(), 60.0);
    EXPECT_EQ(display_of(*manual), engine::kw::DisplayNone);
}

// Hovering the res element shows its description in the pane and records its id. Hover end on the
// page clears the text.
TEST_F(SettingsPageApplyTest, DescriptionsShowOnHoverAndClearWhenThePointerLeaves) {
    auto* page = context.create_element<ConfigPageOptionsMenu>(&root(), pending, true);
    page->option_elements()[0]->dispatch_event({EventType::Hover, EventHover{true}});
    context.process_updates();
    EXPECT_EQ(page->description_option_id(), "res");
    EXPECT_EQ(shown_text(*page->description()), "How sharp.");

    page->dispatch_event({EventType::Hover, EventHover{false}});
    context.process_updates();
    EXPECT_EQ(shown_text(*page->description()), "");

    // A new description of the option last shown comes back while the pane is empty.
    pending.set_option_description("res", "Sharpness.");
    update(*page);
    EXPECT_EQ(shown_text(*page->description()), "Sharpness.");
}

// A page without apply has no Apply button and hides its footer. A toggle click writes true into
// the config immediately; element 4 is flag, the fifth option added.
TEST_F(SettingsPageTest, WithoutApplyEditsAreCommittedAtOnceAndThereIsNoFooter) {
    auto* page = context.create_element<ConfigPageOptionsMenu>(&root(), config, false);
    EXPECT_EQ(page->apply_button(), nullptr);
    EXPECT_EQ(display_of(*page->footer), engine::kw::DisplayNone);
    auto* flag = static_cast<ConfigOptionBool*>(page->option_elements()[4]);
    flag->toggle()->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(config.get_option_value("flag"), Value(true));
}

}  // namespace settings_page_test
}  // namespace vexoui
