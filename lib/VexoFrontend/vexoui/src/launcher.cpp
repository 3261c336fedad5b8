#include "vexoui/launcher.hpp"

#include <mutex>
#include <string_view>

#include "ui_mutex.hpp"
#include "vexo/games.hpp"
#include "vexoui/document.hpp"
#include "vexoui/element.hpp"
#include "vexoui/style.hpp"
#include "vexoui/theme.hpp"

namespace vexoui {

namespace {

LauncherCallback setup_callback;
LauncherCallback frame_callback;
std::unique_ptr<LauncherMenu> menu;
ContextId context;
std::string game_mod_id;

// The page's measures in dp, so that it keeps its proportions at every window height.
constexpr float kPanelWidth = 960.0f;
constexpr float kPanelPadding = 48.0f;
constexpr float kPanelRadius = 16.0f;
constexpr float kPanelBorder = 2.0f;
constexpr float kTitleSize = 72.0f;
constexpr float kTitleGap = 40.0f;
constexpr float kOptionSize = 44.0f;
constexpr float kOptionGap = 16.0f;
// Lines are set with this much height per unit of font size: the inherited line height belongs
// to the body's smaller text.
constexpr float kLineSpacing = 1.25f;

Color named_color(std::string_view name) { return theme_color_by_name(name).value_or(Color{255, 255, 255, 255}); }

TextAlign text_align_of(LauncherAlign align) {
    switch (align) {
        case LauncherAlign::Left:
            return TextAlign::Left;
        case LauncherAlign::Right:
            return TextAlign::Right;
        case LauncherAlign::Center:
            break;
    }
    return TextAlign::Center;
}

Element* text_line(ContextId context, Element* parent, std::string_view text, float size, FontWeight weight,
                   std::string_view color) {
    auto* line = context.create_element<Element>(parent, 0u, std::string_view("div"), true);
    line->set_display(Display::Block);
    line->set_font_size(size, Unit::Dp);
    line->set_line_height(size * kLineSpacing, Unit::Dp);
    line->set_font_weight(weight);
    line->set_color(named_color(color));
    line->set_text(text);
    return line;
}

}  // namespace

const std::string& launcher_option_text(const GameOptionsMenu& menu, const GameOption& option) {
    const bool starts = option.kind == GameOptionKind::StartGameOrLoadRom && menu.has_rom();
    return starts ? option.start_text : option.text;
}

Element* build_launcher_document(ContextId context, const LauncherMenu& menu) {
    const GameOptionsMenu* game = menu.game_options_menu();
    if (game == nullptr) return nullptr;

    // The whole window, centring the panel.
    Element* screen = context.create_element(context.get_root_element());
    screen->set_display(Display::Flex);
    screen->set_flex_direction(FlexDirection::Column);
    screen->set_justify_content(JustifyContent::Center);
    screen->set_align_items(AlignItems::Center);
    screen->set_width(100.0f, Unit::Percent);
    screen->set_height(100.0f, Unit::Percent);

    Element* panel = context.create_element(screen);
    panel->set_display(Display::Block);
    panel->set_width(kPanelWidth, Unit::Dp);
    panel->set_padding(kPanelPadding, Unit::Dp);
    panel->set_border_radius(kPanelRadius, Unit::Dp);
    panel->set_border_width(kPanelBorder, Unit::Dp);
    panel->set_border_color(named_color("BorderHard"));
    panel->set_background_color(named_color("Background3"));
    panel->set_text_align(text_align_of(game->align()));

    Element* title = text_line(context, panel, game->display_name(), kTitleSize, FontWeight::Bold, "Text");
    title->set_margin_bottom(kTitleGap, Unit::Dp);
    for (const auto& option : game->entries()) {
        Element* line = text_line(context, panel, launcher_option_text(*game, *option), kOptionSize,
                                  FontWeight::Normal, "TextDim");
        line->set_margin_top(kOptionGap, Unit::Dp);
    }
    return panel;
}

GameOptionsMenu::GameOptionsMenu(std::string game_id, std::string mod_game_id, std::string display_name,
                                 std::span<const std::uint8_t> thumbnail, LauncherAlign align)
    : game_id_(std::move(game_id)),
      mod_game_id_(std::move(mod_game_id)),
      display_name_(std::move(display_name)),
      thumbnail_(thumbnail),
      has_rom_(vexo::has_stored_rom(game_id_)),
      align_(align) {}

GameOption* GameOptionsMenu::add_option(GameOption option) {
    entries_.push_back(std::make_unique<GameOption>(std::move(option)));
    return entries_.back().get();
}

GameOption* GameOptionsMenu::add_start_game_or_load_rom_option(const std::string& load_text,
                                                               const std::string& start_text) {
    return add_option({GameOptionKind::StartGameOrLoadRom, load_text, start_text});
}

GameOption* GameOptionsMenu::add_setup_controls_option(const std::string& text) {
    return add_option({GameOptionKind::SetupControls, text, {}});
}

GameOption* GameOptionsMenu::add_settings_option(const std::string& text) {
    return add_option({GameOptionKind::Settings, text, {}});
}

GameOption* GameOptionsMenu::add_mods_option(const std::string& text) {
    return add_option({GameOptionKind::Mods, text, {}});
}

GameOption* GameOptionsMenu::add_exit_option(const std::string& text) {
    return add_option({GameOptionKind::Exit, text, {}});
}

GameOptionsMenu* LauncherMenu::add_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                                     const std::string& display_name,
                                                     std::span<const std::uint8_t> thumbnail, LauncherAlign align) {
    game_options_menu_ = std::make_unique<GameOptionsMenu>(game_id, mod_game_id, display_name, thumbnail, align);
    update_game_mod_id(mod_game_id);
    return game_options_menu_.get();
}

void set_launcher_setup_callback(LauncherCallback callback) { setup_callback = std::move(callback); }

void set_launcher_frame_callback(LauncherCallback callback) {
    std::lock_guard lock(ui_mutex());
    frame_callback = std::move(callback);
}

void create_launcher() {
    std::lock_guard lock(ui_mutex());
    if (menu) return;
    context = create_context();
    menu = std::make_unique<LauncherMenu>();
    if (setup_callback) setup_callback(menu.get());
    const bool opened = context.open_unless_open();
    build_launcher_document(context, *menu);
    if (opened) context.close();
}

void run_launcher_frame() {
    std::lock_guard lock(ui_mutex());
    const bool opened = context.open_unless_open();
    if (frame_callback) frame_callback(menu.get());
    if (opened) context.close();
}

ContextId launcher_context_id() { return context; }

LauncherMenu* launcher_menu() { return menu.get(); }

void update_game_mod_id(const std::string& mod_game_id) {
    if (&mod_game_id != &game_mod_id) game_mod_id = mod_game_id;
}

const std::string& get_game_mod_id() { return game_mod_id; }

}  // namespace vexoui
