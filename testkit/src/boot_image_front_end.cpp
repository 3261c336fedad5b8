// The front end's part of the bootable image: its constants and button table, and the
// definitions of the screens from the boot to the menu (the controller-pak check, the
// notices, the path and image screens, the roster choice).

#include <iterator>
#include <vector>

#include "boot_image_parts.hpp"

namespace testkit::boot_parts {

namespace {

constexpr FloatConstant front_end_floats[] = {
    {0x800F5A6C, 1.0f},  // the front end's unit
    {0x800F59D0, 1.0f},    // a screen fills the screen
    {0x800F5B30, 320.0f},  // a screen's size
    {0x800F5B34, 240.0f},
    {0x800F5B38, 1.0f},    // its text scale
    {0x800F5C04, 1.0f},    // the most an object's opacity may be
    {0x800F5964, 1.0f},    // a screen fades in fully over its transition, to full opacity
    {0x800F596C, 1.0f},
    {0x800F5974, 1.0f},
    {0x800F5978, 1.0f},
    {0x800F5888, 1.0f},    // and is drawn at full opacity while it goes
    {0x800F5894, 1.0f},
    {0x800F5980, 0.5f},  // a screen's transition in
    {0x800F597C, 0.5f},  // and out, in seconds
    {0x800F54E8, 1.0f},  // brightness of a highlight, a screen and its highlighted child
    {0x800F56EC, 1.0f},
    {0x800F56F0, 1.0f},
    {0x800F733C, 1.0f},  // the timed notice's countdown
    {0x800F7A24, 1.0f},  // the memory notice's
    {0x800F4F10, 1.0f},  // the timed image's
    {0x800F53B4, 1.0f},  // the two small notices'
    {0x800F53B8, 1.0f},
    {0x800F4F14, 2.0f},  // a fade-in's rate and its end
    {0x800F4F18, 1.0f},
    {0x800F7020, 2.0f},   // the match's intro, winner, ready and results screens' countdowns
    {0x800F7080, 3.0f},
    {0x800F70D8, 2.0f},
    {0x800F70F0, 1.0f},
    {0x800F7150, 3.0f},
    {0x800F7414, 60.0f},  // the title menu waits this long for a choice
    {0x800F7418, 60.0f},
    {0x800F741C, 1.0f},
};

constexpr DoubleConstant front_end_doubles[] = {
    {0x800F72C0, 0.5},  // the timed notice sounds after this age
    {0x800F7340, 0.5},  // and swallows buttons up to it
    {0x800F7088, 1.0},  // the winner and results screens' least ages, the ready screen's ramp
    {0x800F7158, 1.0},
    {0x800F70E0, 0.0},
    {0x800F70E8, 1.0},
};

// The buttons (and stick directions) that make the front end's action and navigation
// messages: A, B and Start act; the pad and the stick move the focus.
constexpr std::uint32_t button_table = 0x800F5A78;
constexpr std::uint32_t button_messages[][2] = {
    {0x8000, 17},            // A
    {0x4000, 18},            // B
    {0x1000, 19},            // Start
    {0x0800 | 0x80000, 20},  // up
    {0x0400 | 0x10000, 21},  // down
    {0x0200 | 0x20000, 22},  // left
    {0x0100 | 0x40000, 23},  // right
};

// The controller-pak screen (its title, port panel, file list and dialog panel), the file
// slot's definition and the slot grid's steps and sizes.
void write_pak_screen(CartridgeWriter& out) {
    write_screen(out, {0x00440A68, 18,
                       {{.id = 1, .handler = 0x0043E584},
                        {.id = 2},
                        {.id = 3, .handler = 0x00441B1C},
                        {.id = 26, .handler = 0x00441E08},
                        {.id = 29, .handler = 0x00441CAC}}});
    write_definition(out, at(0x800F7F54), {.handler = 0x00440620, .w = 0.1f, .h = 0.4f});
    const FloatConstant grid[] = {{0x800F7FA8, 0.5f}, {0x800F7FAC, 0.12f}, {0x800F7FB0, 0.1f}, {0x800F7FB4, 0.4f}};
    put_constants(out, grid);
}

void write_intro_screens(CartridgeWriter& out) {
    // The timed notice with its image child; the memory notice.
    write_screen(out, {0x00435ECC, 3, {{.id = 1, .handler = 0x00435D10}, {.id = 2, .handler = 0x00435FF0}}});
    write_screen(out, {0x0043C64C, 3, {{.id = 1, .handler = 0x0043C490}}});
    // The path screens (a scene started for its path, a path of the loaded scene), the timed
    // image screen with its picture, and the two small notices' layout.
    write_screen(out, {0x00415F8C, 2, {{.id = 1, .handler = 0x00415B80}}});
    write_screen(out, {0x00416034, 2, {{.id = 1, .handler = 0x00415DAC}}});
    write_screen(out, {0x00417560, 2, {{.id = 1}}});
}

// The title menu (the three-object template the intro shows last), its items one above the
// other: the first runs the set-up programme that leads to a match, the second starts a game
// at once.
constexpr std::uint32_t title_menu_handler = 0x00436010;
constexpr std::uint32_t setup_sequence = 0x0043719C;
constexpr std::uint32_t start_match_now = 0x004185BC;

// The menu: the title menu, then the roster choice's two items, its picture and its name
// label, in both layouts.
void write_menu_screens(CartridgeWriter& out) {
    write_screen(out, {0x00414CD0, 3,
                       {{.id = 1, .handler = title_menu_handler, .style = items_one_above_another},
                        {.id = 7, .style = focusable | routine_on_a | changed_on_a, .h = 0.5f, .routine = setup_sequence},
                        {.id = 8, .style = focusable | routine_on_a | changed_on_a, .y = 0.5f, .h = 0.5f,
                         .routine = start_match_now}}});
    const std::vector<Definition> roster = {{.id = 1, .handler = 0x00436854},
                                            {.id = 5, .handler = 0x0043725C, .style = focusable},
                                            {.id = 6, .handler = 0x0043725C, .style = focusable},
                                            {.id = 3, .handler = 0x004372E8},
                                            {.id = 4, .handler = 0x0043732C}};
    write_screen(out, {0x00436D78, 8, roster});
    write_screen(out, {0x00436B2C, 7, roster});
}

}  // namespace

void write_front_end(CartridgeWriter& out) {
    put_constants(out, front_end_floats);
    put_constants(out, front_end_doubles);
    for (std::uint32_t i = 0; i < std::size(button_messages); ++i) {
        out.put_u32(at(button_table + 8 * i), button_messages[i][0]);
        out.put_u32(at(button_table + 8 * i + 4), button_messages[i][1]);
    }
    write_pak_screen(out);
    write_intro_screens(out);
    write_menu_screens(out);
    write_match_set_up(out);
}

}  // namespace testkit::boot_parts
