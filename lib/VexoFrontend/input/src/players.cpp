/*
 * Keeps two player tables: the live one used by the game, and one filled during assignment. While
 * assignment runs, a controller button or keyboard key appends a slot or refreshes its join time.
 * Applying copies the assigned table into the live one and then sets each player's input profile.
 * The tables share one mutex, while mode flags and player limits are atomics.
 * handle_assignment_event is the entry point for SDL events.
 */
#include "vexoinput/players.hpp"

#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

#include <SDL.h>

#include "ostrel/time.hpp"
#include "vexoui/assign_players_modal.hpp"
#include "vexoui/controls_page.hpp"
#include "vexoinput/controller_identity.hpp"
#include "vexoinput/controller_profiles.hpp"
#include "vexoinput/controllers.hpp"
#include "vexoinput/profiles.hpp"

namespace vexoinput {

namespace {

// Only the first count slots are players. count never exceeds player_slot_count, because appends
// stop at a full table.
struct PlayerTable {
    std::array<PlayerSlot, player_slot_count> slots{};
    std::uint64_t count = 0;
};

// The main thread (events), the UI's thread (assignment) and the game and VI threads
// (reads, rumble) share both tables; each access is short.
std::mutex tables_mutex;
PlayerTable live_players;
PlayerTable assigned_players;

std::atomic<bool> single_player{false};
std::atomic<bool> assigning{false};
std::atomic<bool> assignment_ended{false};
// Limits consulted by the has-min-players checks and by get_max_players outside single-player
// mode.
std::atomic<std::uint64_t> min_players{1};
std::atomic<std::uint64_t> max_players{4};

// true selects the assignment table, false the live one.
PlayerTable& table(bool assignment) { return assignment ? assigned_players : live_players; }

std::atomic<PlayerClock> player_clock{nullptr};

// A clock set with set_player_clock replaces the time since start.
std::int64_t now() {
    const PlayerClock clock = player_clock.load();
    return clock != nullptr ? clock() : static_cast<std::int64_t>(ostrel::time_since_start());
}

std::uint32_t checked_player(std::int32_t player) {
    // The unsigned cast turns negative players into huge indexes, so -1 becomes 4294967295 and
    // also throws.
    const auto index = static_cast<std::uint32_t>(player);
    if (index >= player_slot_count) throw std::out_of_range("player " + std::to_string(player) + " out of range");
    return index;
}

std::uint64_t count_of(bool assignment) {
    std::lock_guard lock(tables_mutex);
    return table(assignment).count;
}

// The caller holds the tables mutex.
void append_assignment_locked(const PlayerSlot& slot) {
    // A full table silently drops the new player.
    if (assigned_players.count >= player_slot_count) return;
    assigned_players.slots[assigned_players.count] = slot;
    ++assigned_players.count;
}

bool keyboard_assigned_locked() {
    for (const PlayerSlot& slot : assigned_players.slots) {
        // Checks every slot, not just the first count ones.
        if (slot.keyboard == 1) return true;
    }
    return false;
}

// Controllers are told apart by their handles; one pressing again only moves its time.
void join_controller(SDL_GameController* controller) {
    // Scans the whole assignment table for this handle. A match only refreshes its time; otherwise
    // the controller is appended as a new player.
    if (controller == nullptr) return;  // a controller the input has not opened
    std::lock_guard lock(tables_mutex);
    for (PlayerSlot& slot : assigned_players.slots) {
        if (slot.controller == controller) {
            slot.time = now();
            return;
        }
    }
    append_assignment_locked({controller, 0, now()});
}

void join_keyboard(SDL_Scancode scancode) {
    // The arrow scancodes, RIGHT through UP, never join a player. Escape clears only the assigning
    // flag.
    if (scancode >= SDL_SCANCODE_RIGHT && scancode <= SDL_SCANCODE_UP) return;
    if (scancode == SDL_SCANCODE_ESCAPE) {
        assigning.store(false);
        return;
    }
    std::lock_guard lock(tables_mutex);
    // The first non-arrow key adds the keyboard player. Later keys refresh the time of every
    // keyboard slot without a controller.
    if (!keyboard_assigned_locked()) {
        append_assignment_locked({nullptr, 1, now()});
        return;
    }
    for (PlayerSlot& slot : assigned_players.slots) {
        if (slot.keyboard == 1 && slot.controller == nullptr) slot.time = now();
    }
}

}  // namespace

std::uint64_t get_player_count() { return count_of(false); }

// Single-player mode caps the maximum at 1, whatever limits were set.
std::uint64_t get_max_players() { return single_player.load() ? 1 : max_players.load(); }

// An empty live table also counts as single-player.
bool is_single_player_mode() { return single_player.load() || get_player_count() == 0; }

void set_single_player_mode(bool value) {
    // Controller profiles are refreshed only when leaving single-player mode, and before the flag
    // clears.
    if (!value && single_player.load()) refresh_controller_profiles();
    single_player.store(value);
}

void set_player_count_limits(std::uint64_t minimum, std::uint64_t maximum) {
    min_players.store(minimum);
    max_players.store(maximum);
}

PlayerSlot get_player_slot(std::int32_t player, bool assignment) {
    const std::uint32_t index = checked_player(player);
    std::lock_guard lock(tables_mutex);
    return table(assignment).slots[index];
}

void set_player_slot(std::int32_t player, bool assignment, const PlayerSlot& slot) {
    const std::uint32_t index = checked_player(player);
    std::lock_guard lock(tables_mutex);
    table(assignment).slots[index] = slot;
}

bool is_player_assigned(std::int32_t player, bool assignment) {
    // The unsigned cast makes negative players fail both bounds.
    return static_cast<std::uint32_t>(player) < player_slot_count && static_cast<std::uint32_t>(player) < count_of(assignment);
}

DeviceKind get_player_input_device(std::int32_t player, bool assignment) {
    const auto index = static_cast<std::uint32_t>(player);
    if (index >= player_slot_count) return no_device;
    std::lock_guard lock(tables_mutex);
    const PlayerTable& players = table(assignment);
    if (index >= players.count) return no_device;
    const PlayerSlot& slot = players.slots[index];
    // A slot with a controller reports Controller even if its keyboard field is set.
    if (slot.controller != nullptr) return DeviceKind::Controller;
    return slot.keyboard == 1 ? DeviceKind::Keyboard : no_device;
}

bool has_min_players() { return get_player_count() >= min_players.load(); }

bool is_assigning_players() { return assigning.load(); }

void start_player_assignment() {
    // The flag is set and the table emptied under one lock, so no join lands in a stale table.
    std::lock_guard lock(tables_mutex);
    assigning.store(true);
    assigned_players = {};
}

void stop_player_assignment() {
    assigning.store(false);
    // assignment_ended is consumed by the next handle_assignment_event, which hides the modal.
    assignment_ended.store(true);
}

void stop_player_assignment_and_apply() {
    stop_player_assignment();
    // A copy taken under the lock lets the profile calls below run without holding the tables
    // mutex.
    PlayerTable applied;
    {
        std::lock_guard lock(tables_mutex);
        live_players = assigned_players;
        applied = assigned_players;
    }
    for (std::uint32_t player = 0; player < applied.count; ++player) {
        const auto index = static_cast<std::int32_t>(player);
        if (SDL_GameController* controller = applied.slots[player].controller) {
            // Without a stored profile the player keeps its controller profile.
            const std::int32_t stored = find_controller_profile(controller);
            // For example, a controller with no stored profile leaves player 2's controller
            // profile as it was.
            if (stored != no_profile) set_player_profile(index, stored, DeviceKind::Controller);
        } else {
            // Every slot without a controller is treated as the keyboard player and given that
            // index's keyboard profile.
            set_player_profile(index, get_keyboard_player_profile(index), DeviceKind::Keyboard);
        }
    }
}

void add_keyboard_player() {
    std::lock_guard lock(tables_mutex);
    append_assignment_locked({nullptr, 1, now()});
}

bool assignment_has_min_players() { return count_of(true) >= min_players.load(); }

bool assignment_needs_players() { return assigning.load() && !assignment_has_min_players(); }

bool is_next_player_to_assign(std::int32_t player) {
    // The next player to assign has an index equal to the current assignment count, so with two
    // assigned it is player 2.
    return assigning.load() && player >= 0 && static_cast<std::uint64_t>(player) == count_of(true);
}

bool is_keyboard_assigned() {
    std::lock_guard lock(tables_mutex);
    return keyboard_assigned_locked();
}

void set_player_clock(PlayerClock clock) { player_clock.store(clock); }

std::int64_t get_player_assignment_age(std::int32_t player) {
    // Unassigned players report an age of 0.
    if (!is_player_assigned(player, true)) return 0;
    return now() - get_player_slot(player, true).time;
}

void handle_assignment_event(const SDL_Event& event) {
    // The pending end is consumed once. The event that sees it is not otherwise handled, even if a
    // new assignment has started.
    if (assignment_ended.exchange(false)) {
        vexoui::hide_assign_players_modal();
        vexoui::request_controls_page_refresh();
        return;
    }
    if (!assigning.load()) return;
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        // A handle lookup that finds no opened controller returns null, and join_controller
        // ignores it.
        join_controller(get_controller_by_instance_id(event.cbutton.which));
    } else if (event.type == SDL_KEYDOWN) {
        join_keyboard(event.key.keysym.scancode);
    }
}

}  // namespace vexoinput
