#pragma once
// Which device is which player. Single-player mode holds while its flag is set or while no
// player is assigned; in multiplayer each player reads the device of its live slot.

#include <cstdint>

#include "vexoinput/default_mappings.hpp"

typedef struct _SDL_GameController SDL_GameController;
typedef union SDL_Event SDL_Event;

namespace vexoinput {

inline constexpr std::uint32_t player_slot_count = 128;
// The device kind of a player that has none.
inline constexpr DeviceKind no_device = static_cast<DeviceKind>(2);

struct PlayerSlot {
    SDL_GameController* controller = nullptr;
    std::uint8_t keyboard = 0;
    std::int64_t time = 0;  // nanoseconds since start: when the player joined or last pressed
};

std::uint64_t get_player_count();
std::uint64_t get_max_players();
bool is_single_player_mode();
// Leaving single-player mode gives the controllers met in it their own profiles.
void set_single_player_mode(bool single_player);
void set_player_count_limits(std::uint64_t minimum, std::uint64_t maximum);

// `assignment` picks the table being assigned, else the live one. Slots are copied in and
// out whole, so a reader on another thread never sees half of a change. The player is
// 0 to 127 (std::out_of_range otherwise).
PlayerSlot get_player_slot(std::int32_t player, bool assignment);
void set_player_slot(std::int32_t player, bool assignment, const PlayerSlot& slot);
bool is_player_assigned(std::int32_t player, bool assignment);
DeviceKind get_player_input_device(std::int32_t player, bool assignment);
bool has_min_players();

bool is_assigning_players();
// Empties the assignment table.
void start_player_assignment();
// Ends the assignment and makes it the live table: each controller player gets the profile
// stored for its controller's identity, the keyboard player that player's keyboard profile.
void stop_player_assignment_and_apply();
// Ends the assignment and leaves the live table as it was.
void stop_player_assignment();
// Does nothing when the assignment table is full.
void add_keyboard_player();
bool assignment_has_min_players();
// While assigning and fewer than the minimum have joined.
bool assignment_needs_players();
// While assigning: the slot the next joining device fills.
bool is_next_player_to_assign(std::int32_t player);
bool is_keyboard_assigned();
// Nanoseconds since the player of the assignment table joined or last pressed; 0 for none.
std::int64_t get_player_assignment_age(std::int32_t player);
// The clock of the join times and ages (nanoseconds since start); null restores the program's own.
using PlayerClock = std::int64_t (*)();
void set_player_clock(PlayerClock clock);
// Every handled SDL event, last: controller buttons and keys join the assignment (the arrow
// keys do not; Escape abandons it), and the first event after an assignment ended hides
// the modal and queues a refresh of the controls page.
void handle_assignment_event(const SDL_Event& event);

}  // namespace vexoinput
