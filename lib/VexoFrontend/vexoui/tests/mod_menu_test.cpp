// The mods tab's page over mods made in the test: the empty state, the first entry selected,
// enabling, reordering by dragging, the locks once a game runs, the texture-pack switch and the
// folder opener.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "install_fixture.hpp"
#include "mod_packages.hpp"
#include "vexo/config/option.hpp"
#include "vexo/config/value.hpp"
#include "vexo/games.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/mod_management.hpp"
#include "vexoui/document.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/mod_entries.hpp"
#include "vexoui/mod_menu.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/renderer/texture_packs.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/icon_button.hpp"
#include "vexoui/widgets/config_page.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/mod_details_panel.hpp"
#include "vexoui/widgets/modal.hpp"
#include "vexoui/widgets/toggle.hpp"

namespace mod_menu_test {

using vexoui::engine::PropertyId;

// An element counts as displayed unless its own display property is None; a missing local property
// counts as displayed.
bool displayed(const vexoui::Element& element) {
    const vexoui::engine::Property* display = element.rml_element()->get_local_property(PropertyId::Display);
    return display == nullptr || display->keyword != vexoui::engine::kw::None;
}

// Returns the local opacity, or -1 when none is set locally.
float opacity_of(const vexoui::Element& element) {
    const vexoui::engine::Property* opacity = element.rml_element()->get_local_property(PropertyId::Opacity);
    return opacity == nullptr ? -1.0f : opacity->number;
}

// A replacement target that ignores loads and clears, so apply_texture_pack_actions can run
// without a renderer.
class NoTarget : public vexoui::renderer::ReplacementTarget {
public:
    void load(const std::vector<Lumora::ReplacementDirectory>&) override {}
    void clear() override {}
};

class ModMenu : public InstallTest {
protected:
    void SetUp() override {
        // Registers one game whose mod id "varkon3" is the one build() selects, then sets up the
        // mod folders.
        vexoui::programconfig::set_program_name("Vexo test");
        vexo::register_game({.display_name = "Varkon 3", .game_id = "varkon3.n64.us", .mod_game_id = "varkon3"});
        vexo::mods::init_mod_folders();
        context = vexoui::create_context();
    }
    void TearDown() override {
        // Closing the context and resetting the lifecycle keeps the registered game and the
        // running game from reaching the next case.
        vexoui::close_current_context_if_open();
        vexo::reset_lifecycle();
    }
    // Stores the package as id + ".vxm" in the mods folder; `changes` carries manifest fields such
    // as enabled_by_default, dependencies or config_schema.
    void add_mod(const std::string& id, const nlohmann::json& changes = nlohmann::json::object()) {
        write_bytes(mods() / (id + ".vxm"), bytes_of(package_bytes(id, changes)));
    }
    void scan() {
        // scan_mods prints to stdout, and capturing and discarding that output keeps the test log
        // quiet.
        testing::internal::CaptureStdout();
        vexo::mods::scan_mods();
        testing::internal::GetCapturedStdout();
    }
    // The game mod id must be set before the menu is created, since creating it without one throws
    // (first test); one update pass follows creation.
    vexoui::ModMenu* build() {
        vexoui::update_game_mod_id("varkon3");
        context.open();
        vexoui::ModMenu* menu = context.create_element<vexoui::ModMenu>(context.get_root_element());
        context.process_updates();
        return menu;
    }
    // Mod ids in the order get_mod_details gives for the game, which the drag test compares with
    // the order shown.
    std::vector<std::string> order() const {
        std::vector<std::string> ids;
        for (const auto& mod : vexo::mods::get_mod_details("varkon3")) ids.push_back(mod.mod_id);
        return ids;
    }
    // Each entry's name is its label's first child text, or empty when the label has no child
    // node.
    std::vector<std::string> shown_names(const vexoui::ModMenu& menu) const {
        std::vector<std::string> names;
        for (const vexoui::ModEntryButton* entry : menu.entry_buttons()) {
            const vexoui::engine::Element* label = entry->view()->name_label()->rml_element();
            names.push_back(label->child_count() == 0 ? "" : label->child(0)->text());
        }
        return names;
    }

    vexoui::ContextId context;
};

TEST_F(ModMenu, WithoutAGameOrWithoutModsThereIsNothingToSelect) {
    context.open();
    // With no game mod id set, constructing the menu throws runtime_error; the context is closed
    // so build() can open it again.
    EXPECT_THROW(context.create_element<vexoui::ModMenu>(context.get_root_element()), std::runtime_error);
    context.close();

    vexoui::ModMenu* menu = build();
    EXPECT_EQ(menu->selected_index(), -1);
    EXPECT_TRUE(menu->entry_buttons().empty());
    // With no entries there are still two spacers, and with two mods there are four, so the count
    // is entries + 2.
    EXPECT_EQ(menu->entry_spacers().size(), 2u);
    // The body is hidden and the empty state shown instead, while the config modal exists even
    // with nothing to configure.
    EXPECT_FALSE(displayed(*menu->body()));
    EXPECT_TRUE(displayed(*menu->empty_state()));
    EXPECT_NE(vexoui::mod_config_modal(), nullptr);
}

TEST_F(ModMenu, ListsTheModsWithTheFirstSelectedAndEnablingRaisesRequiredMods) {
    // base is off by default and extra depends on it, so enabling extra must also bring base in.
    add_mod("base", {{"enabled_by_default", false}, {"short_description", "Shared parts"}});
    add_mod("extra", {{"enabled_by_default", false}, {"dependencies", {"base"}}});
    scan();
    vexoui::ModMenu* menu = build();
    ASSERT_EQ(menu->entry_buttons().size(), 2u);
    EXPECT_EQ(menu->entry_spacers().size(), 4u);
    EXPECT_EQ(shown_names(*menu), (std::vector<std::string>{"base", "extra"}));
    EXPECT_EQ(menu->selected_index(), 0);
    EXPECT_TRUE(menu->entry_buttons()[0]->view()->is_style_enabled("checked"));
    EXPECT_EQ(menu->entry_buttons()[1]->view()->thumbnail()->rml_element()->get_attribute("src"),
              "?/mods/extra/thumb");
    // Disabled mods' views are drawn at half opacity.
    EXPECT_EQ(opacity_of(*menu->entry_buttons()[0]->view()), 0.5f);
    // base has no config schema, so configure is disabled.
    EXPECT_FALSE(menu->details_panel()->configure_button()->is_enabled());

    // Focus moves the selection; the switch enables the selected mod and what it requires.
    menu->entry_buttons()[1]->dispatch_event({vexoui::EventType::Focus, vexoui::EventFocus{true}});
    EXPECT_EQ(menu->selected_index(), 1);
    EXPECT_FALSE(menu->entry_buttons()[0]->view()->is_style_enabled("checked"));
    menu->details_panel()->enable_toggle()->dispatch_event({vexoui::EventType::Click, vexoui::EventClick{}});
    // Clicking the switch on the selected extra enables it; base's view also reaches full opacity
    // because an enabled mod requires it.
    EXPECT_TRUE(vexo::mods::is_mod_enabled("extra"));
    EXPECT_EQ(opacity_of(*menu->entry_buttons()[1]->view()), 1.0f);
    EXPECT_EQ(opacity_of(*menu->entry_buttons()[0]->view()), 1.0f) << "required by an enabled mod";

    // The required mod's switch is locked on, with the reason shown.
    menu->mod_selected(0);
    // mod_selected(0) reselects base directly; its switch shows on but is locked.
    EXPECT_TRUE(menu->details_panel()->enable_toggle()->checked());
    EXPECT_FALSE(menu->details_panel()->enable_toggle()->is_enabled());
}

TEST_F(ModMenu, DraggingTheSecondOfThreeMovesItWhereTheGapOpened) {
    for (const char* id : {"a", "b", "c"}) add_mod(id);
    scan();
    vexoui::ModMenu* menu = build();
    // Laying out the document makes the offsets and absolute tops read below real values.
    context.get_document()->context().update_document(*context.get_document(), 0);

    // The pointer offset that lands the dragged entry's top on entry t's top.
    const auto drag_to = [&](std::uint32_t t) {
        const auto& entries = menu->entry_buttons();
        // entry_in_menu is entry 1's top relative to the menu, and dy is the pointer move that
        // brings that top onto entry t's offset top.
        const float entry_in_menu = entries[1]->get_absolute_top() - menu->get_absolute_top();
        const float dy = entries[t]->get_offset_top() - entry_in_menu;
        // Starting a drag at y 100 hides entry 1, shows the drag view and highlights spacer 1, the
        // gap left where the entry was.
        menu->entry_buttons()[1]->dispatch_event({vexoui::EventType::Drag, vexoui::EventDrag{0, 100, vexoui::DragPhase::Start}});
        EXPECT_TRUE(displayed(*menu->drag_view()));
        EXPECT_FALSE(displayed(*entries[1]));
        EXPECT_TRUE(menu->entry_spacers()[1]->highlighted());
        menu->entry_buttons()[1]->dispatch_event({vexoui::EventType::Drag, vexoui::EventDrag{0, 100 + dy, vexoui::DragPhase::Move}});
        // Moving the pointer to 100 + dy must choose t as the drop index.
        EXPECT_EQ(menu->drop_index(), t);
        menu->entry_buttons()[1]->dispatch_event({vexoui::EventType::Drag, vexoui::EventDrag{0, 100 + dy, vexoui::DragPhase::End}});
        EXPECT_FALSE(displayed(*menu->drag_view()));
        EXPECT_TRUE(displayed(*entries[1]));
        for (const vexoui::ModEntrySpacer* spacer : menu->entry_spacers()) {
            EXPECT_EQ(spacer->target_height(), 0.0f);  // the gap left first closes smoothly
            EXPECT_FALSE(spacer->highlighted());
        }
        // After the drop the selection follows the moved entry to index t; an update pass and a
        // layout then settle everything before the next drag.
        EXPECT_EQ(menu->selected_index(), static_cast<std::int32_t>(t));
        context.process_updates();
        context.get_document()->context().update_document(*context.get_document(), 0);
    };

    // The gap past the dragged entry is the spacer after the target.
    std::vector<std::string> expected = order();
    // moved takes the id at index 1 out and puts it back at `to`, tracking the expected order
    // across the three drags; for example, [a, b, c] with to = 0 gives [b, a, c].
    const auto moved = [&](std::size_t to) {
        const std::string id = expected[1];
        expected.erase(expected.begin() + 1);
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(to), id);
        return expected;
    };
    drag_to(0);
    EXPECT_EQ(order(), moved(0));
    EXPECT_EQ(shown_names(*menu), order());
    drag_to(2);
    EXPECT_EQ(order(), moved(2));
    EXPECT_EQ(shown_names(*menu), order());
    drag_to(1);  // onto itself: the mod keeps its place
    EXPECT_EQ(order(), moved(1));
}

TEST_F(ModMenu, OnceTheGameRunsInstallingAndRescanningLockButTheFolderStillOpens) {
    add_mod("fixed", {{"enabled_by_default", true}});
    scan();
    vexoui::ModMenu* menu = build();
    // Before any game runs, installing is allowed.
    EXPECT_TRUE(menu->install_button()->is_enabled());
    vexo::set_current_game("varkon3.n64.us", "");
    // After the current game is set, one queued update must lock install and refresh while leaving
    // the folder button enabled.
    menu->queue_update();
    context.process_updates();
    EXPECT_FALSE(menu->install_button()->is_enabled());
    EXPECT_FALSE(menu->refresh_button()->is_enabled());
    EXPECT_TRUE(menu->open_folder_button()->is_enabled());

    // The stand-in opener writes its arguments to a file; the folder comes as one argument.
    const std::filesystem::path script = outside.path() / "opener.sh";
    const std::filesystem::path record = outside.path() / "opened.txt";
    // The script writes its argument count and its first argument, one per line, into the record
    // file; owner_all permissions make it executable.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    vexoui::set_folder_opener_program(script.string());
    menu->open_folder_button()->dispatch_event({vexoui::EventType::Click, vexoui::EventClick{}});
    vexoui::set_folder_opener_program("");
    std::ifstream opened(record);
    std::string count, folder;
    std::getline(opened, count);
    std::getline(opened, folder);
    // A count of 1 shows the mods folder path reached the opener as a single argument.
    EXPECT_EQ(count, "1");
    EXPECT_EQ(folder, vexo::mods::get_mods_folder().string());
}

TEST_F(ModMenu, ATexturePackSwitchOptionTurnsTheSelectedModsPackOnAndOff) {
    add_mod("pack");
    scan();
    vexoui::ModMenu* menu = build();
    // A Bool option whose id is texture_pack_option_id; any other id is not handled, as the
    // "speed" check at the end shows.
    vexo::config::Option option;
    option.id = std::string(vexoui::renderer::texture_pack_option_id);
    option.type = vexo::config::OptionType::Bool;
    option.data = vexo::config::BoolOptionData{};
    vexoui::renderer::TexturePackSets sets;
    NoTarget target;
    vexoui::renderer::apply_texture_pack_actions(sets, target);

    // update_texture_pack_option returns true when it handles the option. False on the selected
    // mod "pack" puts the pack into secondary_disabled once the actions are applied, and true
    // takes it out again.
    EXPECT_TRUE(menu->update_texture_pack_option(option, vexo::config::Value(false)));
    vexoui::renderer::apply_texture_pack_actions(sets, target);
    EXPECT_TRUE(sets.secondary_disabled.contains("pack"));
    EXPECT_TRUE(menu->update_texture_pack_option(option, vexo::config::Value(true)));
    vexoui::renderer::apply_texture_pack_actions(sets, target);
    EXPECT_FALSE(sets.secondary_disabled.contains("pack"));

    option.id = "speed";
    EXPECT_FALSE(menu->update_texture_pack_option(option, vexo::config::Value(false)));
}

TEST_F(ModMenu, ConfiguringOpensTheModsOptionsWithBackAndClosingAppliesThePackSwitch) {
    // The schema holds one Number option and the texture-pack Bool, which defaults to false.
    const nlohmann::json schema = {
        {"options",
         {{{"id", "speed"}, {"name", "Speed"}, {"type", "Number"}, {"default", 3}},
          {{"id", std::string(vexoui::renderer::texture_pack_option_id)}, {"name", "Pack"}, {"type", "Bool"},
           {"default", false}}}}};
    add_mod("plain");
    add_mod("tuned", {{"config_schema", schema}});
    scan();
    vexoui::ModMenu* menu = build();
    // Scan order is not assumed: the index of "tuned" is looked up (0 or 1), and 1 − tuned is
    // "plain".
    const std::int32_t tuned = menu->mods()[0].mod_id == "tuned" ? 0 : 1;
    menu->mod_selected(static_cast<std::uint32_t>(1 - tuned));
    // plain has no options, so configure is disabled; tuned has a schema, so configure is enabled.
    EXPECT_FALSE(menu->details_panel()->configure_button()->is_enabled());
    menu->mod_selected(static_cast<std::uint32_t>(tuned));
    ASSERT_TRUE(menu->details_panel()->configure_button()->is_enabled());

    vexoui::renderer::TexturePackSets sets;
    NoTarget target;
    vexoui::renderer::apply_texture_pack_actions(sets, target);
    // Clicking configure opens the shared config modal, and the current context must again be the
    // page's own.
    menu->details_panel()->configure_button()->dispatch_event({vexoui::EventType::Click, vexoui::EventClick{}});
    vexoui::Modal* modal = vexoui::mod_config_modal();
    ASSERT_TRUE(modal->is_open());
    EXPECT_EQ(vexoui::get_current_context(), context) << "the page's context is open again";
    ASSERT_TRUE(modal->menu_actions().contains(vexoui::MenuAction::Back));
    // The Back action is registered with an empty label.
    EXPECT_EQ(modal->menu_actions().at(vexoui::MenuAction::Back).label, "");
    // The header's left side holds two children, the first a Button that acts as Back, and the
    // content holds a single options page.
    const std::vector<vexoui::Element*>& header = modal->header->left->children();
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[0]->get_type_name(), "Button");
    EXPECT_EQ(modal->content->children().size(), 1u);
    EXPECT_EQ(modal->content->children()[0]->get_type_name(), "ConfigPageOptionsMenu");

    // Back closes the dialog; closing applies the options and switches the pack as set (off).
    header[0]->dispatch_event({vexoui::EventType::Click, vexoui::EventClick{}});
    EXPECT_FALSE(modal->is_open());
    vexoui::renderer::apply_texture_pack_actions(sets, target);
    // Closing the dialog applies the options: the pack switch's default, false, puts "tuned" into
    // secondary_disabled.
    EXPECT_TRUE(sets.secondary_disabled.contains("tuned"));
}

}  // namespace mod_menu_test
