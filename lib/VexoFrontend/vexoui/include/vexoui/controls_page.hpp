#pragma once
// The page of the settings' controls tab: the bindings of every game input in one input profile
// at a time, and in multiplayer a grid of player cards to pick each player's profile and the one
// to edit. The tab builds a fresh page on each visit; the page rebuilds its parts at its next
// update after a refresh is queued.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "vexoinput/default_mappings.hpp"
#include "vexoui/game_input_rows.hpp"
#include "vexoui/widgets/config_page.hpp"

namespace vexoui {

class Button;
class IconToggle;
class Label;
class PlayerCard;

struct GameInputSection {
    std::string name;  // empty: no heading
    std::vector<GameInputContext> inputs;
};

class ConfigPageControls : public ConfigPage {
public:
    ConfigPageControls(ResourceId resource_id, Element* parent);
    ~ConfigPageControls() override;
    std::string_view get_type_name() const override { return "ConfigPageControls"; }
    void handle_event(const Event& event) override;

    // Any thread holding the settings modal's context, or the UI thread: see
    // request_controls_page_refresh for the others.
    void queue_refresh() { refresh_count.fetch_add(1); }

    // The live page; set and cleared with the settings modal's context open.
    static ConfigPageControls* instance;

    bool is_multiplayer() const { return multiplayer; }
    bool is_showing_mappings() const { return showing_mappings; }
    std::int32_t get_edited_profile() const { return edited_profile; }
    std::int32_t get_selected_player() const { return selected_player; }
    const std::vector<PlayerCard*>& get_player_cards() const { return player_cards; }
    const std::vector<GameInputRowsWrapper*>& get_row_wrappers() const { return row_wrappers; }
    const std::vector<GameInputRow*>& get_rows() const { return rows; }
    IconToggle* get_device_toggle() const { return device_toggle; }
    Element* get_description_paragraph() const { return description_paragraph; }
    Label* get_editing_label() const { return editing_label; }
    Button* get_go_back_button() const { return go_back_button; }
    Button* get_assign_players_button() const { return assign_players_button; }
    Button* get_reset_button() const { return reset_button; }

private:
    void read_player_mode();
    void render_header();
    void render_body();
    void render_body_players();
    void render_control_mappings();
    void render_footer();
    void build_game_input_sections();
    void update_bindings();
    const GameInputContext* find_game_input_context(vexoinput::GameInput input) const;
    vexoinput::DeviceKind edited_device_kind() const;
    void set_single_player_edited_profile();

    void assign_players();
    void go_back();
    void profile_chosen(std::int32_t player, std::int32_t profile);
    void edit_profile(std::int32_t player);
    void device_toggled(bool keyboard);
    void reset_to_defaults();
    void row_active(vexoinput::GameInput input);
    void binding_pressed(vexoinput::GameInput input, std::int32_t binding_index);
    void clear_or_reset(vexoinput::GameInput input, bool reset);

    std::int32_t seen_refresh_count = 0;
    std::atomic<std::int32_t> refresh_count{0};
    std::int32_t selected_player = 0;
    std::int32_t edited_profile = -1;
    std::uint64_t max_players = 1;
    bool multiplayer = false;
    bool showing_mappings = true;
    bool keyboard_selected = false;
    bool awaiting_scan = false;
    bool scan_was_menu_input = false;
    bool focus_first_binding = false;
    bool focus_player_card = false;
    GameInputSection game_section;
    GameInputSection menu_section{"Menu Inputs", {}};
    std::vector<PlayerCard*> player_cards;
    std::vector<GameInputRowsWrapper*> row_wrappers;
    std::vector<GameInputRow*> rows;
    IconToggle* device_toggle = nullptr;
    Element* description_paragraph = nullptr;
    Label* editing_label = nullptr;
    std::string editing_text;
    Button* go_back_button = nullptr;
    Button* assign_players_button = nullptr;
    Button* reset_button = nullptr;
};

// Queues a refresh of the live page, if there is one, from any thread: takes the UI lock and
// then opens the settings modal's context, the order a frame uses, so the page cannot be torn
// down while it is reached. Nothing before the settings modal exists.
void request_controls_page_refresh();

}  // namespace vexoui
