// The bootable image's way from the title menu to a match and back: the screens of the set-up
// programme (the mode selection, the four-player set-up with its panels, the set-up options and
// the plain screen before the match), the records of the game modes, the results, and what the
// players of a match read (their states, controls, constants and item ring).

#include <cstdint>

#include "boot_image_parts.hpp"
#include "testkit/boot_image.hpp"

namespace testkit::boot_parts {

namespace {

// The eight mode records: slot k - 1 holds the record of mode k, its id first. Every mode
// plays one minute by default (one to nine may be chosen) with no limit on the score.
constexpr std::uint32_t mode_records = 0x800FFB90;
constexpr std::uint32_t mode_record_size = 48;
constexpr std::uint32_t mode_count = 8;
constexpr std::uint32_t mode_body = 4;

void write_mode_records(CartridgeWriter& out) {
    for (std::uint32_t mode = 1; mode <= mode_count; ++mode) {
        const std::uint32_t slot = at(mode_records + mode_record_size * (mode - 1));
        out.put_u32(slot, mode);
        const std::uint32_t body = slot + mode_body;
        out.put_u32(body + 0x10, 1);  // the time may be switched off
        out.put_u8(body + 0x16, 1);   // the least and most minutes
        out.put_u8(body + 0x17, 9);
        out.put_u8(body + 0x18, 1);   // one minute unless chosen otherwise
    }
}

// The mode selection: its root, the highlighted object and the row the items are made in.
void write_mode_selection(CartridgeWriter& out) {
    write_screen(out, {0x00435878, 10,
                       {{.id = 1, .handler = 0x00435020, .style = changed_on_a},
                        {.id = 5},
                        {.id = 7, .handler = 0x00435CBC, .style = focusable}}});
}

// The four-player set-up: its root with the container of the four panels, then a panel's
// objects (the start page and the three set-up pages, the rows, the port marker, the title and
// the button target).
void write_player_set_up(CartridgeWriter& out) {
    write_screen(out, {0x00428634, 4, {{.id = 1, .handler = 0x00427668}, {.id = 2}, {.id = 3}}});
    write_screen(out, {0x00428784, 24,
                       {{.id = 1, .handler = 0x00426FAC},
                        {.id = 19, .style = focusable},
                        {.id = 30, .style = focusable},
                        {.id = 31, .style = focusable},
                        {.id = 32, .style = focusable},
                        {.id = 20, .style = focusable},
                        {.id = 26, .style = focusable},
                        {.id = 16},
                        {.id = 8},
                        {.id = 12}}});
    constexpr FloatConstant timing[] = {
        {0x800F619C, 0.25f},  // a panel's height and place
        {0x800F61A0, 0.25f},
        {0x800F61A4, 1.0f},   // leaving when nobody plays
        {0x800F61A8, 0.5f},   // a prompt's message comes after this
        {0x800F61AC, 2.0f},   // and the screen closes after this
        {0x800F61B0, 1.0f},   // closing when everybody is ready
        {0x800F61B4, 1.0f},   // after the one-side and one-player prompts
        {0x800F61B8, 1.0f},
        {0x800F61BC, 0.5f},   // the prompt on leaving
        {0x800F61C0, 2.0f},
        {0x800F6198, 0.5f},   // a prompt's fade
    };
    put_constants(out, timing);
}

// The set-up options (A on the first item goes on), drawn over a box of the menu's colour, and
// the plain screen before the match.
void write_set_up_options(CartridgeWriter& out) {
    for (std::uint32_t i = 0; i < 3; ++i) out.put_u8(at(kit_menu_colour) + i, boot_menu_colour[i]);
    write_screen(out, {0x004382BC, 32,
                       {{.id = 1, .handler = 0x00437380, .style = changed_on_a, .box_alpha = 255,
                         .box_colour = kit_menu_colour},
                        {.id = 13, .style = focusable}}});
    write_screen(out, {0x0042B770, 4, {{.id = 1, .handler = 0x0042BBD8}, {.id = 2, .style = focusable}}});
}

// The results after a match: the ready check's root holds the results, whose rows (one per
// contestant, made from their own definitions) show each contestant's controller, portrait
// and name, and the winner line; the ready check closes once every player pressed.
void write_results(CartridgeWriter& out) {
    write_screen(out, {0x0043BDDC, 4,
                       {{.id = 1, .handler = 0x0043BB20}, {.id = 20, .handler = 0x0043B114}, {.id = 6}, {.id = 8}}});
    write_screen(out, {0x0043B5E0, 16,
                       {{.id = 1, .handler = 0x0043BF8C, .style = focusable},
                        {.id = 9, .style = focusable},
                        {.id = 10},
                        {.id = 12},
                        {.id = 13},
                        {.id = 14}}});
}

// The players' state table: each of the 35 states names its step routine and the sweep filter
// its moves use (a filter of its own, which the state's flags live in); rest, walk, jump and
// airborne have the game's routines, the others none.
constexpr std::uint32_t state_table = 0x8010A65C;
constexpr std::uint32_t state_entry_size = 24;
constexpr std::uint32_t state_count = 35;
constexpr std::uint32_t state_filter_size = 0x20;
constexpr std::uint32_t filter_follows_ground = 0x200;
constexpr std::uint32_t state_routines[][2] = {
    {2, 0x002D126C},  // rest
    {3, 0x002D1490},  // walk
    {5, 0x002D18E4},  // jump
    {6, 0x002D1A08},  // airborne
};

// The players' constants: nobody falls below the level's floor; walking speeds up by 6 a
// second to 3 and slows by 6; the stick's x turns by 1/80 a unit.
constexpr FloatConstant player_floats[] = {
    {0x800FDC10, -1000.0f},  // a player below this height is out
    {0x800F313C, 1.0f},      // the match options' factors (the players' speed among them)
    {0x800F9B64, 1.0f},      // forward, while the control scheme's "up" is held
    {0x800F9B68, -1.0f},     // and backward
    {0x800F9B60, 0.0125f},   // the turn per unit of the stick's x
    {0x8010A47C, 6.0f},      // walking: speed-up, most, slow-down (forward, then sideways)
    {0x8010A480, 3.0f},
    {0x8010A484, 6.0f},
    {0x8010A488, 6.0f},
    {0x8010A48C, 3.0f},
    {0x8010A490, 6.0f},
    {0x8010A498, 6.0f},
};

// The control schemes' button table, {controller buttons, scheme bits} ended by zeros: C-up
// (which the front end leaves alone) is the scheme's "up", so a player walks forward while it
// is held.
constexpr std::uint32_t scheme_buttons = 0x801031E0;
constexpr std::uint32_t button_c_up = 0x0008;
constexpr std::uint32_t scheme_up = 0x8;

// The item ring that A and B open in play: both sets, in one and in more player games, are
// one table of eight empty slots.
constexpr std::uint32_t ring_set_tables[] = {0x800FD590, 0x800FD594, 0x800FD598, 0x800FD59C};

void write_players(CartridgeWriter& out) {
    put_constants(out, player_floats);
    out.put_u32(at(scheme_buttons), button_c_up);
    out.put_u32(at(scheme_buttons) + 4, scheme_up);
    for (const std::uint32_t set : ring_set_tables) out.put_u32(at(set), kit_ring_table);
    for (std::uint32_t state = 0; state < state_count; ++state) {
        const std::uint32_t entry = at(state_table + state_entry_size * state);
        const std::uint32_t filter = kit_state_filters + state_filter_size * state;
        out.put_u32(entry + 8, filter);
        out.put_u32(at(filter), filter_follows_ground);
    }
    for (const auto& [state, routine] : state_routines) out.put_u32(at(state_table + state_entry_size * state) + 4, routine);
}

}  // namespace

void write_match_set_up(CartridgeWriter& out) {
    write_mode_records(out);
    write_mode_selection(out);
    write_player_set_up(out);
    write_set_up_options(out);
    write_results(out);
    write_players(out);
}

}  // namespace testkit::boot_parts
