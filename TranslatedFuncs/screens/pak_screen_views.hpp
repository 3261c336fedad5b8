#pragma once
// What the controller-pak screen's handler and its pages share: the port queries they make
// inline, and the three views of the screen (panel text, file list, dialog page) with the
// dialogs more than one message builds.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::pakscreen {

// Classes of a controller port.
inline constexpr std::int32_t port_ready = 0;
inline constexpr std::int32_t port_no_pak = 1;
inline constexpr std::int32_t port_pak_event = 2;
inline constexpr std::int32_t port_damaged = 3;

// The class of `port`; the pak event word is taken (cleared) or only looked at.
std::int32_t classify_port(std::uint8_t* rdram, MipsContext* ctx, std::int32_t port, bool take_event);
// Probes `port` and, when its pak is ready, its free pages and free directory entries (0 for
// both when a query failed or a test hook takes them away); returns the port's status.
std::int32_t query_free_space(std::uint8_t* rdram, MipsContext* ctx, std::int32_t port, std::int32_t& pages,
                              std::int32_t& files);
// Whether the pak in `port` holds a file under the game's file name.
bool holds_game_file(std::uint8_t* rdram, MipsContext* ctx, std::int32_t port);
// Pages the save file takes.
std::int32_t save_pages(std::uint8_t* rdram, MipsContext* ctx);

// The option routines' game addresses.
namespace option {
inline constexpr std::uint32_t close = 0x00441420;
inline constexpr std::uint32_t back = 0x0044143C;
inline constexpr std::uint32_t rescan = 0x00441458;
inline constexpr std::uint32_t next_port = 0x00441474;
inline constexpr std::uint32_t next_port_leave = 0x00441490;
inline constexpr std::uint32_t close_leave = 0x004414B8;
inline constexpr std::uint32_t retry = 0x004414E0;
inline constexpr std::uint32_t repair_ask = 0x004414FC;
inline constexpr std::uint32_t repair = 0x00441518;
inline constexpr std::uint32_t delete_ask = 0x00441534;
inline constexpr std::uint32_t load = 0x00441550;
inline constexpr std::uint32_t overwrite = 0x0044156C;
inline constexpr std::uint32_t manage = 0x00441588;
}  // namespace option

// Text of the single option most dialogs end with.
inline constexpr std::uint32_t text_ok = 0x00412E08;

// The screen and its state, as every view routine needs them.
struct Screen {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t obj;
    std::uint32_t state;
};

// Shows `text` (a text address through the default text) in the message panel and focuses
// the current port's item, or nothing without a port.
void show_panel_text(const Screen& s, std::uint32_t text);
// A new dialog page, its title lines and options, its back action and the delay float (a game
// data address) of an option.
std::uint32_t new_dialog(const Screen& s);
std::uint32_t add_title(const Screen& s, std::uint32_t page, std::uint32_t text);
std::uint32_t add_option(const Screen& s, std::uint32_t page, std::uint32_t text, std::uint32_t routine,
                         std::uint32_t argument);
void set_back_action(const Screen& s, std::uint32_t page, std::uint32_t routine);
void put_option_float(const Screen& s, std::uint32_t option, std::uint32_t float_address);
// Attaches `page` under the dialog holder and opens it with the focus.
void show_dialog(const Screen& s, std::uint32_t page);
// A dialog of a title and one option that is also its back action.
void one_option_dialog(const Screen& s, std::uint32_t title, std::uint32_t routine, std::uint32_t float_address);
// The pak in the current port was changed: one option back.
void pak_event_dialog(const Screen& s);
// The pak in the current port is damaged: repair, retry, and close (loading) or go on.
void damaged_pak_dialog(const Screen& s);
// Sends `msg` to the screen itself.
void send_self(const Screen& s, std::uint32_t msg, std::uint32_t a = 0);
// Leaves `msg` for the screen's frame update after the float at `float_address`.
void schedule(const Screen& s, std::uint32_t msg, std::uint32_t float_address);

}  // namespace game::pakscreen
