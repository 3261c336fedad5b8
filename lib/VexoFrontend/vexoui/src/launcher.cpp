/*
 * Builds and drives the launcher screen. create_launcher makes a UI context and one LauncherMenu
 * under ui_mutex, then fills the menu through the registered setup callback or, without one, with
 * the default menu for the first registered game. run_launcher_frame later reopens that context
 * each frame for the frame callback. LauncherMenu holds a background, a centred title, an inset
 * options area and a version label, and shows either a GameOptionsMenu or a GameModeMenu.
 * GameOptionsMenu is a column of GameOption buttons whose actions start the game, pick a ROM or
 * open the settings modal on a tab; the chosen game's mod id is kept in a global read through
 * get_game_mod_id.
 */
#include "vexoui/launcher.hpp"

#include <mutex>
#include <string_view>

#include "ui_mutex.hpp"
#include "vexo/games.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/runtime_start.hpp"
#include "vexo/version.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/document.hpp"
#include "vexoui/error_box.hpp"
#include "vexoui/file_dialogs.hpp"
#include "vexoui/game_mode_menu.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/theme.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace vexoui {

namespace {

// Read only by create_launcher, and without ui_mutex, so it must be set before create_launcher to
// have any effect.
LauncherCallback setup_callback;
// Guarded by ui_mutex because run_launcher_frame reads it under that lock.
LauncherCallback frame_callback;
// Null until create_launcher runs; a non-null value also makes later create_launcher calls do
// nothing.
LauncherMenu* menu = nullptr;
ContextId context;
std::string game_mod_id;

// Distance in dp from the screen edges for the options area and for side-aligned option menus.
constexpr float kEdgeInset = 24.0f;
constexpr float kVersionInset = 4.0f;
constexpr float kEntryGap = 8.0f;
constexpr float kEntryPadding = 16.0f;
constexpr float kEntryRadius = 8.0f;
constexpr int kTitlePreset = 0;
constexpr int kEntryPreset = 3;

// Falls back to opaque white when the theme has no colour of that name.
Color named_color(std::string_view name) { return theme_color_by_name(name).value_or(Color{255, 255, 255, 255}); }

// Center, and any value outside the three listed, gives centred content.
JustifyContent justify_of(LauncherAlign align) {
    switch (align) {
        case LauncherAlign::Left:
            return JustifyContent::FlexStart;
        case LauncherAlign::Right:
            return JustifyContent::FlexEnd;
        case LauncherAlign::Center:
            break;
    }
    return JustifyContent::Center;
}

// Lets GameOption leave justify-content at its default for an alignment value outside the three
// known ones.
bool known_align(LauncherAlign align) {
    return align == LauncherAlign::Left || align == LauncherAlign::Center || align == LauncherAlign::Right;
}

// The message shown for each refusal of a chosen cartridge image; null for none.
const char* rom_refusal_message(vexo::RomCheckResult result) {
    // ok and any unlisted result give null, which makes select_rom report failure without showing
    // a box.
    switch (result) {
        case vexo::RomCheckResult::unreadable:
            return "Failed to open ROM file.";
        case vexo::RomCheckResult::not_a_cartridge_image:
            return "This is not a valid ROM file.";
        case vexo::RomCheckResult::wrong_game:
            return "This ROM is not the correct game.";
        case vexo::RomCheckResult::not_supported:
            return "This game isn't supported yet.";
        case vexo::RomCheckResult::wrong_version:
            return "This ROM is the correct game, but the wrong version.\nThis project requires the NTSC-U N64 "
                   "version of the game.";
        case vexo::RomCheckResult::unknown_game:
            return "An unknown error has occurred.";
        case vexo::RomCheckResult::store_failed:
            return "Failed to save ROM file.";
        default:
            return nullptr;
    }
}

}  // namespace

// Subscribes to click, focus, hover and enable events, creates its text label in the current
// context, and registers four conditional styles. The last style applies when hover and disabled
// are both active.
GameOption::GameOption(ResourceId resource_id, Element* parent, std::string text,
                       std::function<void()> pressed_action, LauncherAlign align)
    : Element(resource_id, parent,
              event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                  event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable),
              "button", false),
      text_(std::move(text)),
      pressed_action_(std::move(pressed_action)),
      hover_style_(ResourceId{}),
      focus_style_(ResourceId{}),
      disabled_style_(ResourceId{}),
      hover_disabled_style_(ResourceId{}) {
    enable_focus();
    label_ = get_current_context().create_element<Label>(this, std::string_view(text_), kEntryPreset);

    set_opacity(1);
    set_cursor(Cursor::Pointer);
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    if (known_align(align)) set_justify_content(justify_of(align));
    set_height_auto();
    set_width(100, Unit::Percent);
    set_padding(kEntryPadding, Unit::Dp);
    set_border_radius(kEntryRadius, Unit::Dp);
    set_background_color(named_color("Transparent"));
    set_color(named_color("TextDim"));

    // Hover and focus share one look, but the focus colour is later overwritten each update by the
    // pulse colour.
    hover_style_.set_background_color(named_color("Elevated"));
    hover_style_.set_color(named_color("TextActive"));
    focus_style_.set_background_color(named_color("Elevated"));
    focus_style_.set_color(named_color("TextActive"));
    disabled_style_.set_opacity(0.5f);
    disabled_style_.set_background_color(named_color("Transparent"));
    // A disabled option leaves the tab order and loses the pointer cursor.
    disabled_style_.set_tab_index_none();
    disabled_style_.set_cursor(Cursor::None);
    hover_disabled_style_.set_opacity(0.5f);
    hover_disabled_style_.set_background_color(named_color("Transparent"));
    add_style(hover_style_, "hover");
    add_style(focus_style_, "focus");
    add_style(disabled_style_, "disabled");
    add_style(hover_disabled_style_, {"hover", "disabled"});
}

GameOption::~GameOption() = default;

// Keeps text_ and the visible label in step.
void GameOption::set_text(std::string_view text) {
    text_ = std::string(text);
    label_->set_text(text);
}

void GameOption::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Click:
            if (is_enabled()) {
                // An enabled option with an empty action throws std::bad_function_call on click,
                // so any option created with {} must get an action before it can be clicked.
                if (!pressed_action_) throw std::bad_function_call();
                pressed_action_();
            }
            break;
        case EventType::Focus: {
            // Gaining focus queues one update, which starts the pulse loop in the Update case
            // below.
            const bool active = std::get<EventFocus>(event.payload).active;
            set_style_enabled("focus", active);
            if (active) queue_update();
            break;
        }
        case EventType::Hover:
            // The hover style turns on only while the option is enabled.
            set_style_enabled("hover", std::get<EventHover>(event.payload).active && is_enabled());
            break;
        case EventType::Enable:
            show_pressable_enabled(std::get<EventEnable>(event.payload).active);
            break;
        case EventType::Update:
            // Each update re-queues itself while the focus style is on, so the pulse stops on the
            // first update after focus is lost.
            if (!is_style_enabled("focus")) break;
            focus_style_.set_color(get_pulse_color(kPulsePeriodMs));
            apply_styles();
            queue_update();
            break;
        default:
            break;
    }
}

// has_rom_ is read once here from the stored-ROM check and only changes later when a ROM is picked
// successfully. Position depends on the alignment: with Center the menu sits at left 50% and
// bottom 25%, and its own width is shifted back by half, so it is centred horizontally.
GameOptionsMenu::GameOptionsMenu(ResourceId resource_id, Element* parent, std::string game_id,
                                 std::string mod_game_id, std::string display_name,
                                 std::span<const std::uint8_t> thumbnail, LauncherAlign align)
    : Element(resource_id, parent, 0, "div", false),
      game_id_(std::move(game_id)),
      mod_game_id_(std::move(mod_game_id)),
      display_name_(std::move(display_name)),
      thumbnail_(thumbnail),
      has_rom_(vexo::has_stored_rom(game_id_)),
      align_(align) {
    set_position(Position::Absolute);
    set_display(Display::Flex);
    set_height_auto();
    set_width(50, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_gap(kEntryGap, Unit::Dp);
    set_align_items(AlignItems::Center);
    make_nav_container(NavigationType::Vertical);
    set_nav_wrapping(true);
    switch (align) {
        case LauncherAlign::Left:
            set_left(kEdgeInset, Unit::Dp);
            set_bottom(kEdgeInset, Unit::Dp);
            break;
        case LauncherAlign::Center:
            set_left(50, Unit::Percent);
            set_bottom(25, Unit::Percent);
            set_translate_2D(-50, 0, Unit::Percent);
            break;
        case LauncherAlign::Right:
            set_right(kEdgeInset, Unit::Dp);
            set_bottom(kEdgeInset, Unit::Dp);
            break;
    }
}

GameOptionsMenu::~GameOptionsMenu() = default;

// Options are created in the current context and added to entries_ in call order.
GameOption* GameOptionsMenu::add_option(const std::string& text, std::function<void()> pressed_action) {
    auto* option = get_current_context().create_element<GameOption>(this, text, std::move(pressed_action), align_);
    entries_.push_back(option);
    return option;
}

// The label reflects has_rom_ at creation, while the action checks has_rom_ at press time. With a
// ROM, pressing sets the mod id, then either opens the game-mode menu (when the mod game has game
// modes) or starts the game and hides all contexts. Without one, pressing opens the ROM picker,
// and success turns the entry into the start entry. The action holds this and entry, so both must
// outlive it.
GameOption* GameOptionsMenu::add_start_game_or_load_rom_option(const std::string& load_text,
                                                               const std::string& start_text) {
    GameOption* entry = add_option(has_rom_ ? start_text : load_text, {});
    entry->set_pressed_action([this, entry, start_text] {
        if (has_rom_) {
            update_game_mod_id(mod_game_id_);
            if (vexo::mods::num_game_modes(mod_game_id_, false) != 0) {
                launcher_menu()->open_game_mode_menu(game_id_, display_name_, thumbnail_);
            } else {
                vexo::start_game(game_id_, "");
                hide_all_contexts();
            }
            return;
        }
        select_rom([this, entry, start_text](bool success) {
            if (!success) return;
            has_rom_ = true;
            // The context is opened only if it was not already open, and closed only if it was
            // opened here, so a caller's open context stays open.
            const bool opened = context.open_unless_open();
            entry->set_text(start_text);
            if (opened) context.close();
        });
    });
    // start_entry_ is kept so close_game_mode_menu can return focus to it.
    entry->set_preferred_focus(true);
    get_current_context().set_autofocus_element(entry->rml_element());
    start_entry_ = entry;
    return entry;
}

// The mod id and tab are set before the modal opens, so the modal sees this game and the requested
// tab.
void GameOptionsMenu::open_settings_tab(const std::string& tab_id) {
    update_game_mod_id(mod_game_id_);
    config::set_modal_tab(tab_id);
    hide_all_contexts();
    config::open_modal();
}

GameOption* GameOptionsMenu::add_setup_controls_option(const std::string& text) {
    return add_option(text, [this] { open_settings_tab("controls"); });
}

GameOption* GameOptionsMenu::add_settings_option(const std::string& text) {
    return add_option(text, [this] { open_settings_tab("general"); });
}

GameOption* GameOptionsMenu::add_mods_option(const std::string& text) {
    return add_option(text, [this] { open_settings_tab("mods"); });
}

GameOption* GameOptionsMenu::add_exit_option(const std::string& text) {
    return add_option(text, [] { vexo::request_exit(); });
}

// pick_file calls its lambda before returning, so the captured reference to completion is still
// live when it is used.
void GameOptionsMenu::select_rom(const std::function<void(bool)>& completion) {
    pick_file([this, &completion](bool picked, const std::filesystem::path& path) {
        if (!picked) {
            completion(false);
            return;
        }
        const vexo::RomCheckResult result = vexo::select_rom(path, game_id_);
        if (result == vexo::RomCheckResult::ok) {
            completion(true);
            return;
        }
        // A refusal with no message only reports failure through completion.
        if (const char* message = rom_refusal_message(result)) show_error_box(message);
        completion(false);
    });
}

// Every child is created through launcher_context. The title box is moved back by half its own
// size on both axes, which centres it on the point 50% across and 25% down. The options area is
// inset kEdgeInset on all sides, and option menus are positioned inside it.
LauncherMenu::LauncherMenu(ResourceId resource_id, Element* parent, ContextId launcher_context)
    : Element(resource_id, parent, 0, "div", false) {
    set_position(Position::Relative);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    set_background_color(named_color("Background1"));

    background_ = launcher_context.create_element<Element>(this, 0u, "div", false);
    background_->set_position(Position::Absolute);
    background_->set_top(0, Unit::Dp);
    background_->set_left(0, Unit::Dp);
    background_->set_height(100, Unit::Percent);
    background_->set_width(100, Unit::Percent);

    title_box_ = launcher_context.create_element<Element>(this, 0u, "div", false);
    title_box_->set_position(Position::Absolute);
    title_box_->set_top(25, Unit::Percent);
    title_box_->set_left(50, Unit::Percent);
    title_box_->set_translate_2D(-50, -50, Unit::Percent);
    title_box_->set_width_auto();
    title_box_->set_height_auto();
    Label* title =
        launcher_context.create_element<Label>(title_box_, std::string_view(programconfig::get_program_name()),
                                               kTitlePreset);
    title->set_color(named_color("Primary"));

    options_area_ = launcher_context.create_element<Element>(this, 0u, "div", false);
    options_area_->set_position(Position::Absolute);
    options_area_->set_top(kEdgeInset, Unit::Dp);
    options_area_->set_right(kEdgeInset, Unit::Dp);
    options_area_->set_bottom(kEdgeInset, Unit::Dp);
    options_area_->set_left(kEdgeInset, Unit::Dp);

    const std::string version = "v" + vexo::get_project_version().to_string();
    version_label_ = launcher_context.create_element<Label>(this, std::string_view(version), LabelStyle::Normal);
    version_label_->set_position(Position::Absolute);
    version_label_->set_bottom(kVersionInset, Unit::Dp);
    version_label_->set_left(kVersionInset, Unit::Dp);
}

LauncherMenu::~LauncherMenu() = default;

GameOptionsMenu* LauncherMenu::add_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                                     const std::string& display_name,
                                                     std::span<const std::uint8_t> thumbnail, LauncherAlign align) {
    // A second menu takes the first one's place; the first stays with the context.
    if (game_options_menu_ != nullptr) options_area_->remove_child(game_options_menu_->resource_id(), false);
    game_options_menu_ = get_current_context().create_element<GameOptionsMenu>(options_area_, game_id, mod_game_id,
                                                                              display_name, thumbnail, align);
    update_game_mod_id(mod_game_id);
    return game_options_menu_;
}

// The game-mode menu is created on first use and reused afterwards; the options menu is only
// hidden, so close_game_mode_menu can show it again.
void LauncherMenu::open_game_mode_menu(const std::string& game_id, const std::string& display_name,
                                       std::span<const std::uint8_t> thumbnail) {
    if (game_options_menu_ != nullptr) game_options_menu_->hide();
    if (game_mode_menu_ == nullptr) game_mode_menu_ = get_current_context().create_element<GameModeMenu>(this);
    game_mode_menu_->open(game_id, display_name, thumbnail);
}

// Hides the game-mode menu and releases its images, then shows the options menu again and focuses
// its start entry if it has one.
void LauncherMenu::close_game_mode_menu() {
    if (game_mode_menu_ != nullptr) {
        game_mode_menu_->hide();
        game_mode_menu_->release_images();
    }
    if (game_options_menu_ != nullptr) {
        game_options_menu_->unhide();
        if (game_options_menu_->start_entry() != nullptr) game_options_menu_->start_entry()->focus();
    }
}

void set_launcher_setup_callback(LauncherCallback callback) { setup_callback = std::move(callback); }

void set_launcher_frame_callback(LauncherCallback callback) {
    std::lock_guard lock(ui_mutex());
    frame_callback = std::move(callback);
}

// Does nothing when no games are registered. Otherwise it adds one centred menu with five entries
// in a fixed order: start or load ROM, controls, settings, mods and exit.
void build_default_launcher(LauncherMenu* launcher) {
    // The runtime's game list, visited in its own order: the first game is the one offered.
    const auto& games = vexo::get_games();
    if (games.empty()) return;
    const vexo::GameRegistration& game = games.begin()->second;
    GameOptionsMenu* options = launcher->add_game_options_menu(game.game_id, game.mod_game_id, game.display_name,
                                                               game.thumbnail, LauncherAlign::Center);
    update_game_mod_id(game.mod_game_id);
    options->add_start_game_or_load_rom_option("Load ROM", "Start Game");
    options->add_setup_controls_option("Controls");
    options->add_settings_option("Settings");
    options->add_mods_option("Mods");
    options->add_exit_option("Exit");
}

// ui_mutex is held for the whole build. The context is open while elements are created and closed
// at the end. A setup callback fully replaces the default menu.
void create_launcher() {
    std::lock_guard lock(ui_mutex());
    if (menu != nullptr) return;
    context = create_context();
    context.open();
    menu = context.create_element<LauncherMenu>(context.get_root_element(), context);
    if (setup_callback) {
        setup_callback(menu);
    } else {
        build_default_launcher(menu);
    }
    context.close();
}

// menu is passed as it stands, so a frame callback that runs before create_launcher receives null.
void run_launcher_frame() {
    std::lock_guard lock(ui_mutex());
    const bool opened = context.open_unless_open();
    if (frame_callback) frame_callback(menu);
    if (opened) context.close();
}

ContextId launcher_context_id() { return context; }

LauncherMenu* launcher_menu() { return menu; }

// Passing the reference returned by get_game_mod_id is a no-op, because the address check skips
// copying the string onto itself.
void update_game_mod_id(const std::string& mod_game_id) {
    if (&mod_game_id != &game_mod_id) game_mod_id = mod_game_id;
}

const std::string& get_game_mod_id() { return game_mod_id; }

}  // namespace vexoui
