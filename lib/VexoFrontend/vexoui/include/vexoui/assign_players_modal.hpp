#pragma once
// The modal in which players join by pressing a button or a key: one compact player card per
// possible player over the table the input's assignment fills, a focus trap that keeps key
// presses away from the buttons while players are missing, and the buttons that keep the
// players, start over or confirm. It lives in a context of its own, shown over everything.

#include <vector>

#include "vexoui/element.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

class Button;
class Document;
class PlayerCard;

class AssignPlayersModal : public Element {
public:
    AssignPlayersModal(ResourceId resource_id, Document* parent);
    ~AssignPlayersModal() override;
    std::string_view get_type_name() const override { return "AssignPlayersModal"; }
    void handle_event(const Event& event) override;

    void create_player_cards();
    void update_footer();
    void set_focus_trap(bool active);

    bool is_open() const { return open_; }
    void set_open(bool open) { open_ = open; }
    Element* card_grid() const { return card_grid_; }
    Element* focus_trap() const { return focus_trap_; }
    const std::vector<PlayerCard*>& player_cards() const { return player_cards_; }
    Button* keep_players_button() const { return keep_players_button_; }
    Button* retry_button() const { return retry_button_; }
    Button* confirm_button() const { return confirm_button_; }

private:
    bool trap_holds_focus() const;

    bool open_ = false;
    Element* card_grid_ = nullptr;
    Element* focus_trap_ = nullptr;
    std::vector<PlayerCard*> player_cards_;
    Button* keep_players_button_ = nullptr;
    Button* retry_button_ = nullptr;
    Button* confirm_button_ = nullptr;
};

// Creates the modal's context (hidden) and the modal in it; once.
void create_assign_players_context();
// None before create_assign_players_context.
ContextId assign_players_context_id();
// The one modal; null before its context is created. Use it with its context open.
AssignPlayersModal* get_assign_players_modal();
// Shows the modal over the calling thread's screen with fresh cards; the caller's context, if
// any, is open again afterwards.
void open_assign_players_modal();
// Hides the modal and its context when shown, and marks it as not open. Any thread: it takes
// the UI lock and then opens the modal's context, as a frame does.
void hide_assign_players_modal();

}  // namespace vexoui
