#pragma once
// The launcher's page of game modes: a card for the plain game and one for each enabled mod
// of the game that is a game mode of its own. Choosing a card starts the game in that mode;
// the latest mode played is preselected.

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "vexoui/element.hpp"

namespace vexoui {

class Image;
class Label;

class GameModeOption : public Element {
public:
    static constexpr std::uint32_t kPulsePeriodMs = 750;

    GameModeOption(ResourceId resource_id, Element* parent, std::function<void(const std::string&)> select_callback,
                   std::string game_mode_id, std::string_view display_name, std::string_view image_source);
    ~GameModeOption() override;
    std::string_view get_type_name() const override { return "GameModeOption"; }
    void handle_event(const Event& event) override;

    const std::string& game_mode_id() const { return game_mode_id_; }
    Image* image() const { return image_; }
    Label* name_label() const { return name_label_; }
    // Set on the preselected card: its next focus scrolls it into view at once.
    void set_just_selected(bool selected) { just_selected_ = selected; }
    bool just_selected() const { return just_selected_; }

private:
    std::string game_mode_id_;
    std::function<void(const std::string&)> select_callback_;
    Image* image_ = nullptr;
    Element* text_column_ = nullptr;
    Label* name_label_ = nullptr;
    Style hover_style_;
    Style focus_style_;
    bool just_selected_ = false;
};

class GameModeMenu : public Element {
public:
    GameModeMenu(ResourceId resource_id, Element* parent);
    ~GameModeMenu() override;
    std::string_view get_type_name() const override { return "GameModeMenu"; }
    void handle_event(const Event& event) override;

    // Shows the page and rebuilds its cards on the next update.
    void open(const std::string& game_id, const std::string& display_name, std::span<const std::uint8_t> thumbnail);
    void make_options();
    void start_game_mode();
    // Gives back every thumbnail this page queued.
    void release_images();

    const std::vector<GameModeOption*>& options() const { return options_; }
    const std::string& chosen_mode() const { return chosen_mode_; }
    const std::set<std::string>& images() const { return images_; }
    int scroll_countdown() const { return scroll_countdown_; }

private:
    Element* panel_ = nullptr;
    Element* options_list_ = nullptr;
    std::vector<GameModeOption*> options_;
    bool rebuild_pending_ = false;
    std::int32_t scroll_countdown_ = 0;
    std::string game_id_;
    std::string display_name_;
    std::span<const std::uint8_t> thumbnail_;
    std::string chosen_mode_;
    std::set<std::string> images_;
};

}  // namespace vexoui
