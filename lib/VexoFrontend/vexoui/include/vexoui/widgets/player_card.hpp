#pragma once
// One player slot: the player's number and an icon for the device it plays with. The full card
// (controls page) adds the player's profile chooser and an "Edit Profile" button and shows the
// live table as it was when built; the compact card (assign-players modal) follows the table a
// running assignment fills, with a spinner on the slot the next device takes, a short pop when a
// device joins and a pill that adds another keyboard player.

#include <cstdint>
#include <functional>
#include <string_view>

#include "vexoui/element.hpp"

namespace vexoui {

class Svg;
class PillButton;
class Button;
class Select;

enum class PlayerCardIcon : std::int32_t { Hidden = 0, Keyboard = 1, Controller = 2, Waiting = 3, NextToAssign = 4 };

class PlayerCard : public Element {
public:
    PlayerCard(ResourceId resource_id, Element* parent, std::int32_t player_index, bool compact);
    ~PlayerCard() override;
    std::string_view get_type_name() const override { return "PlayerCard"; }
    void handle_event(const Event& event) override;

    // Compact cards: refreshes the icon, the spinner, the pop and the pill from the player table.
    void update_assignment();
    void update_icon();

    // Set by the owner, which then queues the card's update: that update focuses Edit Profile.
    bool focus_edit_profile_on_update = false;
    std::function<void(std::int32_t player, std::int32_t profile)> on_profile_selected;
    std::function<void(std::int32_t player)> on_edit_profile;

    std::int32_t player_index() const { return player_index_; }
    bool compact() const { return compact_; }
    PlayerCardIcon icon_state() const { return icon_state_; }
    Element* card_box() const { return card_box_; }
    Svg* icon() const { return icon_; }
    PillButton* add_player_pill() const { return add_player_pill_; }
    Button* edit_profile_button() const { return edit_profile_button_; }
    Select* profile_select() const { return profile_select_; }

private:
    void set_icon_state(PlayerCardIcon state);
    void show_add_player_pill();
    // The table a running assignment fills for the compact card, else the live one.
    bool reads_assignment_table() const;

    Element* card_box_ = nullptr;
    Svg* icon_ = nullptr;
    PillButton* add_player_pill_ = nullptr;
    Button* edit_profile_button_ = nullptr;
    Select* profile_select_ = nullptr;
    std::int32_t player_index_;
    bool compact_;
    PlayerCardIcon icon_state_ = PlayerCardIcon::Hidden;
    bool was_next_to_assign_ = false;
    bool scroll_instantly_on_focus_ = false;
};

// The clock the spinner reads (nanoseconds since start); an empty function restores the
// program's own.
void set_player_card_clock(std::function<std::uint64_t()> clock);

}  // namespace vexoui
