/*
 * Tests the mod details panel inside a fixture that opens a UI context. Each case passes a mod
 * record to set_mod_details and runs one update pass, so the values reach the engine elements. It
 * then reads back the text, display state, attributes and enabled flags. The handlers installed in
 * SetUp record every toggle value and count configure presses, so the cases can check which clicks
 * reach them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "open_context_fixture.hpp"
#include "vexo/mods/mod_types.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/mod_details_panel.hpp"
#include "vexoui/widgets/toggle.hpp"

namespace vexoui {
namespace mod_details_panel_test {

using engine::PropertyId;

// Reads the text of the label's first child node; a label with no child node gives an empty
// string.
std::string shown_text(const Element& element) {
    const engine::Element* rml = element.rml_element();
    return rml->child_count() == 0 ? std::string() : rml->child(0)->text();
}

// An element counts as shown unless its own local display property is the None keyword; a missing
// local property counts as shown, and stylesheet values are not consulted.
bool shown(const Element& element) {
    const engine::Property* display = element.rml_element()->get_local_property(PropertyId::Display);
    return display == nullptr || display->keyword != engine::kw::None;
}

// The name and description hold markup characters, so reading them back unchanged proves they were
// shown literally and not parsed.
vexo::mods::ModDetails mod_with_authors(std::vector<std::string> authors) {
    vexo::mods::ModDetails mod;
    mod.mod_id = "arena_plus";
    mod.display_name = "Arena <Plus>";
    mod.description = "More arenas & rules";
    // The version parts 1, 4, 2 and the suffix "-beta" must read back as "1.4.2-beta": the numbers
    // are joined by dots and the suffix is appended directly.
    mod.version = vexo::Version{1, 4, 2, "-beta"};
    mod.authors = std::move(authors);
    return mod;
}

class ModDetailsPanelTest : public OpenContextTest {
protected:
    void SetUp() override {
        OpenContextTest::SetUp();
        // The panel is created under the fixture's root, and both handlers are installed before
        // any mod is shown.
        panel = context.create_element<ModDetailsPanel>(&root());
        panel->set_toggle_handler([this](bool on) { toggled.push_back(on); });
        panel->set_configure_handler([this] { ++configured; });
    }
    // The arguments go to set_mod_details in the same order; the thumbnail path is built from the
    // mod id, so "arena_plus" gives "?/mods/arena_plus/thumb".
    void show(const vexo::mods::ModDetails& mod, bool enabled, bool toggle_enabled, bool blocked, bool has_config,
              int reason) {
        panel->set_mod_details(mod, "?/mods/" + mod.mod_id + "/thumb", enabled, toggle_enabled, blocked, has_config,
                               reason);
        context.process_updates();
    }

    ModDetailsPanel* panel = nullptr;
    std::vector<bool> toggled;
    int configured = 0;
};

TEST_F(ModDetailsPanelTest, ShowsTheModsTextsEscapedAndListsItsAuthors) {
    struct Case {
        std::vector<std::string> authors;
        std::string text;
    };
    // Zero, one and three authors: names are joined with ", " after "Authors: ", an empty list
    // leaves "Authors:" with no trailing space, and "<b>" inside a name stays literal text.
    for (const Case& c : {Case{{}, "Authors:"}, Case{{"Ana"}, "Authors: Ana"},
                          Case{{"Ana", "Bo <b>", "Cy"}, "Authors: Ana, Bo <b>, Cy"}}) {
        show(mod_with_authors(c.authors), false, true, false, true, 0);
        EXPECT_EQ(shown_text(*panel->authors_label()), c.text);
    }
    EXPECT_EQ(shown_text(*panel->name_label()), "Arena <Plus>");
    EXPECT_EQ(shown_text(*panel->version_label()), "1.4.2-beta");
    EXPECT_EQ(shown_text(*panel->description_label()), "More arenas & rules");
    EXPECT_EQ(panel->thumbnail()->rml_element()->get_attribute("src"), "?/mods/arena_plus/thumb");
    EXPECT_EQ(panel->details().mod_id, "arena_plus");
    // With blocked false and reason 0, the reason line stays hidden.
    EXPECT_FALSE(shown(*panel->reason_label()));
}

TEST_F(ModDetailsPanelTest, ABlockedSwitchSaysWhyAndConfigureNeedsOptions) {
    // Enabled, switch locked, blocked, no config, reason 0: the switch shows checked but cannot be
    // used, configure is disabled, and reason 0 while blocked gives the "requires this mod"
    // message.
    show(mod_with_authors({}), true, false, true, false, 0);
    EXPECT_TRUE(panel->enable_toggle()->checked());
    EXPECT_FALSE(panel->enable_toggle()->is_enabled());
    EXPECT_FALSE(panel->configure_button()->is_enabled());
    EXPECT_TRUE(shown(*panel->reason_label()));
    EXPECT_EQ(shown_text(*panel->reason_label()), "A currently enabled mod requires this mod");

    // Reason 2 selects another message, and has_config true enables configure even while the
    // switch stays blocked.
    show(mod_with_authors({}), false, false, true, true, 2);
    EXPECT_EQ(shown_text(*panel->reason_label()),
              "This version of the mod is known to cause issues. Please update it");
    EXPECT_TRUE(panel->configure_button()->is_enabled());

    // Not blocked: the line hides, the switch is usable again.
    show(mod_with_authors({}), false, true, false, true, 0);
    EXPECT_FALSE(shown(*panel->reason_label()));
    EXPECT_TRUE(panel->enable_toggle()->is_enabled());
    // disable_toggle locks the switch on its own, with no new set_mod_details call.
    panel->disable_toggle();
    EXPECT_FALSE(panel->enable_toggle()->is_enabled());
}

TEST_F(ModDetailsPanelTest, OnlyTheUserRunsTheHandlersAndEmptyOnesAreSkipped) {
    show(mod_with_authors({}), false, true, false, true, 0);
    // Flipping enabled from false to true through set_mod_details moves the switch but must not
    // call the toggle handler.
    show(mod_with_authors({}), true, true, false, true, 0);  // the shown mod changes the switch
    EXPECT_TRUE(toggled.empty());

    panel->enable_toggle()->dispatch_event({EventType::Click, EventClick{}});
    // Clicking the switch while it shows on reports the new value, false, exactly once.
    EXPECT_EQ(toggled, std::vector<bool>{false});
    panel->configure_button()->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(configured, 1);

    // A locked switch and a disabled button run nothing.
    show(mod_with_authors({}), true, false, false, false, 0);
    panel->enable_toggle()->dispatch_event({EventType::Click, EventClick{}});
    panel->configure_button()->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(toggled.size(), 1u);
    EXPECT_EQ(configured, 1);

    // Empty handlers are skipped instead of called; the click still flips the switch from on to
    // off, as the last check shows.
    panel->set_toggle_handler({});
    panel->set_configure_handler({});
    show(mod_with_authors({}), true, true, false, true, 0);
    panel->enable_toggle()->dispatch_event({EventType::Click, EventClick{}});
    panel->configure_button()->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_FALSE(panel->enable_toggle()->checked());
}

}  // namespace mod_details_panel_test
}  // namespace vexoui
