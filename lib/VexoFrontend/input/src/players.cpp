#include "vexoinput/players.hpp"

#include <array>
#include <atomic>

#include <SDL.h>

#include "ostrel/time.hpp"
#include "vexoui/assign_players_modal.hpp"
#include "vexoinput/controllers.hpp"
#include "vexoinput/controller_identity.hpp"
#include "vexoinput/profiles.hpp"

namespace vexoinput {

namespace {

struct PlayerTable {
    std::array<PlayerSlot, player_slot_count> slots{};
    std::atomic<std::uint64_t> count{0};
};

PlayerTable live_players;
PlayerTable assigned_players;

std::atomic<bool> single_player{false};
std::atomic<bool> assigning{false};
std::atomic<bool> assignment_ended{false};
std::atomic<std::uint64_t> min_players{1};
std::atomic<std::uint64_t> max_players{4};

PlayerTable& table(bool assignment) { return assignment ? assigned_players : live_players; }

std::int64_t now() { return static_cast<std::int64_t>(ostrel::time_since_start()); }

void append_assignment(const PlayerSlot& slot) {
    const std::uint64_t count = assigned_players.count.load();
    if (count >= player_slot_count) return;
    assigned_players.slots[count] = slot;
    assigned_players.count.store(count + 1);
}

// Controllers are told apart by their handles; one pressing again only moves its time.
void join_controller(SDL_GameController* controller) {
    if (controller == nullptr) return;  // a controller the input has not opened
    for (PlayerSlot& slot : assigned_players.slots) {
        if (slot.controller == controller) {
            slot.time = now();
            return;
        }
    }
    append_assignment({controller, 0, now()});
}

void join_keyboard(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_RIGHT && scancode <= SDL_SCANCODE_UP) return;
    if (scancode == SDL_SCANCODE_ESCAPE) {
        assigning.store(false);
        return;
    }
    if (!is_keyboard_assigned()) {
        add_keyboard_player();
        return;
    }
    for (PlayerSlot& slot : assigned_players.slots) {
        if (slot.keyboard == 1 && slot.controller == nullptr) slot.time = now();
    }
}

}  // namespace

std::uint64_t get_player_count() { return live_players.count.load(); }

std::uint64_t get_max_players() { return single_player.load() ? 1 : max_players.load(); }

bool is_single_player_mode() { return single_player.load() || live_players.count.load() == 0; }

void set_single_player_mode(bool value) { single_player.store(value); }

void set_player_count_limits(std::uint64_t minimum, std::uint64_t maximum) {
    min_players.store(minimum);
    max_players.store(maximum);
}

PlayerSlot& get_player_slot(std::int32_t player, bool assignment) {
    return table(assignment).slots.at(static_cast<std::uint32_t>(player));
}

bool is_player_assigned(std::int32_t player, bool assignment) {
    const auto index = static_cast<std::uint32_t>(player);
    return index < player_slot_count && index < table(assignment).count.load();
}

DeviceKind get_player_input_device(std::int32_t player, bool assignment) {
    if (!is_player_assigned(player, assignment)) return no_device;
    const PlayerSlot& slot = get_player_slot(player, assignment);
    if (slot.controller != nullptr) return DeviceKind::Controller;
    return slot.keyboard == 1 ? DeviceKind::Keyboard : no_device;
}

bool has_min_players() { return live_players.count.load() >= min_players.load(); }

bool is_assigning_players() { return assigning.load(); }

void start_player_assignment() {
    assigning.store(true);
    assigned_players.slots.fill({});
    assigned_players.count.store(0);
}

void stop_player_assignment() {
    assigning.store(false);
    assignment_ended.store(true);
}

void stop_player_assignment_and_apply() {
    stop_player_assignment();
    live_players.slots = assigned_players.slots;
    const std::uint64_t count = assigned_players.count.load();
    live_players.count.store(count);
    for (std::uint32_t player = 0; player < count; ++player) {
        const auto index = static_cast<std::int32_t>(player);
        if (SDL_GameController* controller = live_players.slots[player].controller) {
            // Without a stored profile the player keeps its controller profile.
            const std::int32_t stored = find_controller_profile(controller);
            if (stored != no_profile) set_player_profile(index, stored, DeviceKind::Controller);
        } else {
            set_player_profile(index, get_keyboard_player_profile(index), DeviceKind::Keyboard);
        }
    }
}

void add_keyboard_player() { append_assignment({nullptr, 1, now()}); }

bool assignment_has_min_players() { return assigned_players.count.load() >= min_players.load(); }

bool assignment_needs_players() { return assigning.load() && !assignment_has_min_players(); }

bool is_next_player_to_assign(std::int32_t player) {
    return assigning.load() && player >= 0 && static_cast<std::uint64_t>(player) == assigned_players.count.load();
}

bool is_keyboard_assigned() {
    for (const PlayerSlot& slot : assigned_players.slots) {
        if (slot.keyboard == 1) return true;
    }
    return false;
}

std::int64_t get_player_assignment_age(std::int32_t player) {
    if (!is_player_assigned(player, true)) return 0;
    return now() - get_player_slot(player, true).time;
}

void handle_assignment_event(const SDL_Event& event) {
    if (assignment_ended.exchange(false)) {
        vexoui::hide_assign_players_modal();
        return;
    }
    if (!assigning.load()) return;
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        join_controller(get_controller_by_instance_id(event.cbutton.which));
    } else if (event.type == SDL_KEYDOWN) {
        join_keyboard(event.key.keysym.scancode);
    }
}

}  // namespace vexoinput
