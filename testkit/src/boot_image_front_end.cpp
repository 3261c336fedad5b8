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

// An object definition of the front end: its box, style, id and handler.
struct Definition {
    std::uint32_t id = 0;
    std::uint32_t handler = 0;
    std::uint32_t style = 0;
    float x = 0.0f, y = 0.0f, w = 1.0f, h = 1.0f;
    std::uint32_t routine = 0;
};
constexpr std::uint32_t definition_size = 0x54;
// Style bits: the object takes the focus; A runs its routine; A tells it of a change.
constexpr std::uint32_t focusable = 0x1;
constexpr std::uint32_t routine_on_a = 0x40000000;
constexpr std::uint32_t changed_on_a = 0x2000000;

void write_definition(CartridgeWriter& out, std::uint32_t offset, const Definition& d) {
    out.clear(offset, definition_size);
    out.put_u32(offset + 0x00, std::bit_cast<std::uint32_t>(d.x));
    out.put_u32(offset + 0x04, std::bit_cast<std::uint32_t>(d.y));
    out.put_u32(offset + 0x08, std::bit_cast<std::uint32_t>(d.w));
    out.put_u32(offset + 0x0C, std::bit_cast<std::uint32_t>(d.h));
    out.put_u32(offset + 0x38, d.style);
    out.put_u32(offset + 0x3C, d.id);
    out.put_u32(offset + 0x40, d.routine);
    out.put_u32(offset + 0x48, d.handler);
}

// A screen built from definitions in section 1: where they lie, how many, and the first ones
// (the screen with its handler, then children); the others are plain fillers.
struct ScreenDefinitions {
    std::uint32_t address;
    std::uint32_t count;
    std::vector<Definition> first;
};

void write_screen(CartridgeWriter& out, const ScreenDefinitions& screen) {
    for (std::uint32_t i = 0; i < screen.count; ++i) {
        const Definition d = i < screen.first.size() ? screen.first[i] : Definition{.id = 100 + i};
        write_definition(out, at1(screen.address + definition_size * i), d);
    }
}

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

// The title menu (the three-object template the intro shows last): its first item starts a
// game at once, its second the match programme (intro, ready and in-match screens).
constexpr std::uint32_t title_menu_handler = 0x00436010;
constexpr std::uint32_t start_match_now = 0x004185BC;
constexpr std::uint32_t begin_match = 0x00419034;

// The menu: the title menu, then the roster choice's two items, its picture and its name
// label, in both layouts.
void write_menu_screens(CartridgeWriter& out) {
    write_screen(out, {0x00414CD0, 3,
                       {{.id = 1, .handler = title_menu_handler},
                        {.id = 7, .style = focusable | routine_on_a | changed_on_a, .routine = start_match_now},
                        {.id = 8, .style = focusable | routine_on_a | changed_on_a, .routine = begin_match}}});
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
}

}  // namespace testkit::boot_parts
