#pragma once
// The page of the settings modal's mods tab: the installed mods of the current game in load
// order, the selected one in a details panel, and the ways to enable, reorder, configure,
// install and rescan mods and to open the mods folder. Other threads reach the live page only
// through request_mod_list_rebuild and request_mod_menu_update.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vexo/mods/mod_types.hpp"
#include "vexoui/element.hpp"
#include "vexoui/event.hpp"

namespace vexo::config {
struct Option;
struct Value;
}  // namespace vexo::config

namespace vexoui {

class Button;
class Container;
class IconButton;
class Modal;
class ModDetailsPanel;
class ModEntryButton;
class ModEntrySpacer;
class ModEntryView;
class ScrollContainer;

class ModMenu : public Element {
public:
    static constexpr float kGapHeight = 128.0f;  // dp, an open drop gap

    // Throws std::runtime_error while no game mod id is set.
    ModMenu(ResourceId resource_id, Element* parent);
    ~ModMenu() override;
    std::string_view get_type_name() const override { return "ModMenu"; }
    void handle_event(const Event& event) override;

    void refresh_mods(bool rescan);
    void create_mod_list();
    void mod_selected(std::uint32_t index);
    void mod_dragged(std::uint32_t index, const EventDrag& drag);
    void mod_configure_requested();
    void open_install_dialog();
    // True when the option is a usable texture-pack switch; it then switches the selected mod's pack.
    bool update_texture_pack_option(const vexo::config::Option& option, const vexo::config::Value& value);

    // Set by request_mod_list_rebuild, taken by the next update.
    void request_rebuild(bool rescan);

    std::int32_t selected_index() const { return selected_index_; }
    const std::vector<vexo::mods::ModDetails>& mods() const { return mods_; }
    const std::vector<ModEntryButton*>& entry_buttons() const { return entry_buttons_; }
    const std::vector<ModEntrySpacer*>& entry_spacers() const { return entry_spacers_; }
    std::uint32_t drop_index() const { return drop_index_; }
    ModDetailsPanel* details_panel() const { return details_panel_; }
    Container* body() const { return body_; }
    Container* empty_state() const { return empty_state_; }
    Button* install_button() const { return install_button_; }
    IconButton* refresh_button() const { return refresh_button_; }
    Button* open_folder_button() const { return open_folder_button_; }
    ModEntryView* drag_view() const { return drag_view_; }

private:
    void fill_view(ModEntryView& view, const vexo::mods::ModDetails& mod) const;
    void update_entry_opacities();
    ModEntrySpacer* spacer_of_position(std::uint32_t position, std::uint32_t dragged) const;
    void drag_started(std::uint32_t index, const EventDrag& drag);
    void drag_moved(std::uint32_t index, const EventDrag& drag);
    void drag_ended(std::uint32_t index);
    void configuration_closed();

    Container* body_ = nullptr;
    Container* list_column_ = nullptr;
    ScrollContainer* list_ = nullptr;
    ModDetailsPanel* details_panel_ = nullptr;
    Container* empty_state_ = nullptr;
    Container* footer_ = nullptr;
    Button* install_button_ = nullptr;
    IconButton* refresh_button_ = nullptr;
    Button* open_folder_button_ = nullptr;
    std::int32_t selected_index_ = -1;
    std::vector<ModEntryButton*> entry_buttons_;
    std::vector<ModEntrySpacer*> entry_spacers_;
    std::vector<float> entry_offsets_;
    ModEntryView* drag_view_ = nullptr;
    float drag_start_x_ = 0;
    float drag_start_y_ = 0;
    float drag_entry_left_ = 0;
    float drag_entry_top_ = 0;
    std::uint32_t drop_index_ = 0;
    std::vector<vexo::mods::ModDetails> mods_;
    std::unordered_set<std::string> thumbnail_sources_;
    std::string game_mod_id_;
    bool rebuild_requested_ = false;
    bool rescan_requested_ = false;
};

// The image source name a mod's thumbnail is queued under.
std::string get_mod_thumbnail_source(const std::string& mod_id);
// The live page, or null; only for use with the settings modal's context open.
ModMenu* current_mod_menu();
// The dialog mod configurations open in, made by the first page and kept for good; null before.
Modal* mod_config_modal();
// Opens the mods folder in the desktop's file browser.
void open_mods_folder();
// The program run to open folders; "xdg-open" unless a test puts a stand-in in its place.
void set_folder_opener_program(const std::string& program);

}  // namespace vexoui
