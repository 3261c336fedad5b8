/*
 * Drives TabSet and ConfigPage widgets inside an open context and checks the local properties,
 * style flags and callbacks they produce. TabsTest replaces the pulse animation clock with its own
 * now counter, so colour pulses can be read at chosen times. It also records every index passed to
 * the select handler, so tests can tell silent changes from notified ones. The checked helper
 * asserts on every call that each tab's active flag, checked style, indicator colour and preferred
 * focus agree. ConfigPageTest checks where the rounded bottom corners sit as the header and footer
 * bars are shown and hidden.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "open_context_fixture.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/theme.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/config_page.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/tabs.hpp"

namespace vexoui {
namespace tabs_config_page_test {

using engine::PropertyId;

// Returns null when the element has no local value for id, which tests use to show a property was
// never set.
const engine::Property* local(const Element& element, PropertyId id) {
    return element.rml_element()->get_local_property(id);
}

// A missing property reads as -1 rather than dereferencing null; number_of below does the same
// with -1.0f.
int display_of(const Element& element) {
    const engine::Property* property = local(element, PropertyId::Display);
    return property == nullptr ? -1 : property->keyword;
}

float number_of(const Element& element, PropertyId id) {
    const engine::Property* property = local(element, id);
    return property == nullptr ? -1.0f : property->number;
}

class TabsTest : public OpenContextTest {
protected:
    void SetUp() override {
        OpenContextTest::SetUp();
        // The lambda reads the fixture's now, so tests move the pulse animation by assigning to
        // now.
        set_pulse_clock([this] { return now; });
    }
    void TearDown() override {
        // Cleared before the base teardown because the installed lambda captures this and must not
        // outlive the fixture.
        set_pulse_clock({});
        OpenContextTest::TearDown();
    }
    // Builds count tabs with the same label; the handler is attached only after the tabs are
    // added, so nothing done while adding them is recorded.
    TabSet* tab_set_of(int count) {
        TabSet* set = context.create_element<TabSet>(&root());
        for (int i = 0; i < count; ++i) set->add_tab("tab");
        set->set_select_handler([this](int index) { selected.push_back(index); });
        return set;
    }
    // Returns each tab's active flag in order, and every call also asserts the consistency rules
    // below.
    static std::vector<bool> checked(const TabSet& set) {
        std::vector<bool> states;
        for (const Tab* tab : set.tabs()) {
            // The flag, the state, the indicator and the preferred-focus mark agree for every tab.
            const bool lit = local_colour(*tab->indicator(), PropertyId::BackgroundColor) == theme_colour("BorderSolid");
            EXPECT_EQ(tab->is_active(), tab->is_style_enabled("checked"));
            EXPECT_EQ(tab->is_active(), lit);
            EXPECT_EQ(tab->is_active(), tab->preferred_focus());
            // An inactive indicator must be exactly Transparent, not merely something other than
            // BorderSolid.
            if (!tab->is_active()) {
                EXPECT_EQ(local_colour(*tab->indicator(), PropertyId::BackgroundColor), theme_colour("Transparent"));
            }
            states.push_back(tab->is_active());
        }
        return states;
    }
    std::uint64_t now = 0;
    std::vector<int> selected;
};

// Adding the first tab makes it active without calling the handler; later tabs stay inactive.
TEST_F(TabsTest, TheFirstTabIsActiveSilentlyAndLaterOnesInactive) {
    TabSet* set = context.create_element<TabSet>(&root());
    set->set_select_handler([this](int index) { selected.push_back(index); });
    EXPECT_EQ(set->active_index(), -1);
    EXPECT_EQ(set->add_tab("Graphics"), 0);
    EXPECT_EQ(set->add_tab("Sound"), 1);
    EXPECT_EQ(set->active_index(), 0);
    EXPECT_EQ(checked(*set), (std::vector<bool>{true, false}));
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(set->get_type_name(), "TabSet");
    EXPECT_EQ(set->tabs()[0]->get_type_name(), "Tab");
    EXPECT_EQ(set->tabs()[0]->rml_element()->tag(), "button");
    EXPECT_TRUE(set->is_nav_container());
    EXPECT_EQ(set->nav_type(), NavigationType::Horizontal);
    // Inactive tabs show their label in TextInactive.
    EXPECT_EQ(local_colour(*set->tabs()[1], PropertyId::Color), theme_colour("TextInactive"));
}

TEST_F(TabsTest, ClicksSwitchTheActiveTabAndNotifyOnceButTheActiveTabRunsNothing) {
    TabSet* set = tab_set_of(3);
    // Clicking the tab that is already active does not notify.
    set->tabs()[0]->dispatch_event({EventType::Click, EventClick{0, 0}});
    EXPECT_TRUE(selected.empty());
    set->tabs()[2]->dispatch_event({EventType::Click, EventClick{0, 0}});
    EXPECT_EQ(selected, (std::vector<int>{2}));
    EXPECT_EQ(checked(*set), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(set->active_index(), 2);

    // Passing false changes the active tab without notifying, so selected still holds only 2.
    set->set_active_tab(1, false);
    EXPECT_EQ(checked(*set), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(selected, (std::vector<int>{2}));
    // Tab 1 stays active and nothing is notified, as the later check of selected shows.
    set->set_active_tab(3, true);  // not below the count
    EXPECT_EQ(set->active_index(), 1);
    // -1 is accepted and, with true, is reported to the handler as -1.
    set->set_active_tab(-1, true);  // leaves none active
    EXPECT_EQ(checked(*set), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(selected, (std::vector<int>{2, -1}));
}

TEST_F(TabsTest, AdjacentTabsWrapAndSkipDisabledOnes) {
    TabSet* set = tab_set_of(4);
    struct Case {
        int from, step, expected;
    };
    // With four tabs, stepping past either end wraps: forward from 3 gives 0 and backward from 0
    // gives 3.
    for (const Case c : {Case{3, 1, 0}, Case{0, -1, 3}, Case{1, 1, 2}, Case{2, -1, 1}}) {
        EXPECT_EQ(set->get_adjacent_tab(c.from, c.step), c.expected) << c.from << " " << c.step;
    }
    // A disabled tab is hidden with DisplayNone and skipped by neighbour searches in both
    // directions.
    set->set_tab_enabled(1, false);
    EXPECT_EQ(set->get_adjacent_tab(0, 1), 2);
    EXPECT_EQ(set->get_adjacent_tab(2, -1), 0);
    EXPECT_EQ(display_of(*set->tabs()[1]), engine::kw::DisplayNone);
    EXPECT_FALSE(set->tabs()[1]->is_enabled());
    // Out of range is ignored.
    set->set_tab_enabled(4, false);
    set->set_tab_enabled(-1, false);
    EXPECT_EQ(set->active_index(), 0);
    EXPECT_TRUE(selected.empty());
    // Re-enabling sets Block display and makes the tab a neighbour again.
    set->set_tab_enabled(1, true);
    EXPECT_EQ(display_of(*set->tabs()[1]), engine::kw::Block);
    EXPECT_EQ(set->get_adjacent_tab(0, 1), 1);
}

TEST_F(TabsTest, ALoneTabIsItsOwnNeighbourUntilDisabled) {
    TabSet* set = tab_set_of(1);
    // A single enabled tab wraps round to itself in either direction.
    EXPECT_EQ(set->get_adjacent_tab(0, 1), 0);
    EXPECT_EQ(set->get_adjacent_tab(0, -1), 0);
    set->set_tab_enabled(0, false);
    EXPECT_EQ(set->get_adjacent_tab(0, 1), -1);
    // With none active and none enabled the search ends rather than going round for ever.
    EXPECT_EQ(set->get_adjacent_tab(-1, 1), -1);
    EXPECT_EQ(set->get_adjacent_tab(-1, -1), -1);
    // A set with no tabs has no neighbour either.
    EXPECT_EQ(context.create_element<TabSet>(&root())->get_adjacent_tab(0, 1), -1);
}

TEST_F(TabsTest, DisablingTheActiveTabMovesOnWithWrapAndLeavesNoneWhenNoneIsLeft) {
    TabSet* set = tab_set_of(3);
    // Making the last tab active first means disabling it must wrap forward to tab 0, and that
    // move is notified.
    set->set_active_tab(2, false);
    set->set_tab_enabled(2, false);
    EXPECT_EQ(set->active_index(), 0);
    EXPECT_EQ(selected, (std::vector<int>{0}));
    // The disabled tab also loses preferred focus.
    EXPECT_FALSE(set->tabs()[2]->preferred_focus());
    set->set_tab_enabled(1, false);  // not the active one: nothing moves
    EXPECT_EQ(selected, (std::vector<int>{0}));
    // Disabling the last enabled tab, which is also the active one, leaves none active and reports
    // -1.
    set->set_tab_enabled(0, false);
    EXPECT_EQ(set->active_index(), -1);
    EXPECT_EQ(selected, (std::vector<int>{0, -1}));
    EXPECT_EQ(checked(*set), (std::vector<bool>{false, false, false}));
    // Disabled tabs carry the disabled style flag.
    EXPECT_TRUE(set->tabs()[0]->is_style_enabled("disabled"));
}

TEST_F(TabsTest, AFocusedTabPulsesUntilTheFocusLeaves) {
    TabSet* set = tab_set_of(2);
    Tab* active = set->tabs()[0];
    context.process_updates();
    now = 375'000'000;  // the middle of the 750 ms period
    active->dispatch_event({EventType::Focus, EventFocus{true}});
    context.process_updates();
    // While focused, the active tab's text and its indicator both follow the pulse.
    EXPECT_EQ(local_colour(*active, PropertyId::Color), theme_colour("Secondary"));
    EXPECT_EQ(local_colour(*active->indicator(), PropertyId::BackgroundColor), theme_colour("Secondary"));
    // At a full period the active tab's text shows SecondaryL instead of Secondary.
    now = 750'000'000;
    context.process_updates();
    EXPECT_EQ(local_colour(*active, PropertyId::Color), theme_colour("SecondaryL"));

    // Losing focus stops the pulse and returns the active tab to its checked text colour.
    active->dispatch_event({EventType::Focus, EventFocus{false}});
    context.process_updates();
    EXPECT_EQ(local_colour(*active, PropertyId::Color), theme_colour("White"));  // checked again

    // A focused inactive tab pulses its text, but its indicator stays Transparent.
    Tab* other = set->tabs()[1];
    now = 375'000'000;
    other->dispatch_event({EventType::Focus, EventFocus{true}});
    context.process_updates();
    EXPECT_EQ(local_colour(*other, PropertyId::Color), theme_colour("Secondary"));
    EXPECT_EQ(local_colour(*other->indicator(), PropertyId::BackgroundColor), theme_colour("Transparent"));
    other->dispatch_event({EventType::Focus, EventFocus{false}});
    // After focus leaves, hovering gives the inactive tab WhiteA80 text.
    other->dispatch_event({EventType::Hover, EventHover{true}});
    context.process_updates();
    EXPECT_EQ(local_colour(*other, PropertyId::Color), theme_colour("WhiteA80"));
}

class ConfigPageTest : public OpenContextTest {};

TEST_F(ConfigPageTest, TheRoundedCornersMoveToTheFooterAndBack) {
    // The page starts with header and footer hidden, the body in Flex, children ordered header,
    // body, footer, and radius 16 on the page's bottom corners and on the footer's.
    ConfigPage* page = context.create_element<ConfigPage>(&root(), 0u);
    EXPECT_EQ(page->get_type_name(), "ConfigPage");
    EXPECT_EQ(display_of(*page->header), engine::kw::DisplayNone);
    EXPECT_EQ(display_of(*page->footer), engine::kw::DisplayNone);
    EXPECT_EQ(display_of(*page->body), engine::kw::Flex);
    EXPECT_EQ(page->children(), (std::vector<Element*>{page->header, page->body, page->footer}));
    EXPECT_EQ(number_of(*page, PropertyId::BorderBottomLeftRadius), 16.0f);
    EXPECT_EQ(number_of(*page, PropertyId::BorderBottomRightRadius), 16.0f);
    EXPECT_EQ(number_of(*page->footer, PropertyId::BorderBottomLeftRadius), 16.0f);

    // Two rounds show that showing bars that are already shown leaves the same state; each show
    // call returns the bar it showed.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(page->show_footer(), page->footer);
        EXPECT_EQ(page->show_header(), page->header);
        EXPECT_EQ(display_of(*page->footer), engine::kw::Flex);
        EXPECT_EQ(display_of(*page->header), engine::kw::Flex);
        // While the footer is shown, the page's own bottom corners drop to 0 and the footer
        // carries radius 16 instead.
        EXPECT_EQ(number_of(*page, PropertyId::BorderBottomLeftRadius), 0.0f);
        EXPECT_EQ(number_of(*page, PropertyId::BorderBottomRightRadius), 0.0f);
        EXPECT_EQ(number_of(*page->footer, PropertyId::BorderBottomRightRadius), 16.0f);
    }
    // Hiding both bars gives the page back its rounded bottom corners.
    page->hide_footer();
    page->hide_header();
    EXPECT_EQ(display_of(*page->footer), engine::kw::DisplayNone);
    EXPECT_EQ(display_of(*page->header), engine::kw::DisplayNone);
    EXPECT_EQ(number_of(*page, PropertyId::BorderBottomLeftRadius), 16.0f);
    EXPECT_EQ(number_of(*page, PropertyId::BorderBottomRightRadius), 16.0f);
}

TEST_F(ConfigPageTest, HeaderAndFooterBarsDifferInTheirLineAndCorners) {
    // The bool picks the header form when true and the footer form when false.
    ConfigHeaderFooter* header = context.create_element<ConfigHeaderFooter>(&root(), true);
    ConfigHeaderFooter* footer = context.create_element<ConfigHeaderFooter>(&root(), false);
    // The header draws its line on the bottom edge and sets no top colour or bottom-left radius;
    // the footer draws its line on the top edge.
    EXPECT_EQ(local_colour(*header, PropertyId::BorderBottomColor), theme_colour("BorderSoft"));
    EXPECT_EQ(local(*header, PropertyId::BorderTopColor), nullptr);
    EXPECT_EQ(local(*header, PropertyId::BorderBottomLeftRadius), nullptr);
    EXPECT_EQ(local_colour(*footer, PropertyId::BorderTopColor), theme_colour("BorderSoft"));
    EXPECT_EQ(local(*footer, PropertyId::BorderBottomColor), nullptr);
    EXPECT_EQ(local_colour(*header, PropertyId::BackgroundColor), theme_colour("BGShadow"));
    // For both forms, the bar and its left half are navigation containers, with the left half
    // packed to the start and the right half to the end.
    for (const ConfigHeaderFooter* bar : {header, footer}) {
        EXPECT_EQ(bar->children(), (std::vector<Element*>{bar->left, bar->right}));
        EXPECT_TRUE(bar->is_nav_container());
        EXPECT_TRUE(bar->left->is_nav_container());
        EXPECT_EQ(local(*bar->left, PropertyId::JustifyContent)->keyword, engine::kw::JustifyFlexStart);
        EXPECT_EQ(local(*bar->right, PropertyId::JustifyContent)->keyword, engine::kw::JustifyFlexEnd);
    }
}

}  // namespace tabs_config_page_test
}  // namespace vexoui
