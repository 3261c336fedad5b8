#pragma once
// Input profiles: named sets of two bindings per game input, and which profiles each player
// reads. Profiles are never removed or reordered, so an index stays valid for the whole run.
// Any thread may read bindings while another adds profiles or changes bindings.

#include <cstdint>
#include <string>
#include <vector>

#include "vexoinput/default_mappings.hpp"
#include "vexoinput/game_inputs.hpp"

namespace vexoinput {

inline constexpr std::int32_t no_profile = -1;

// An existing key returns its profile unchanged. Custom profiles are listed per device kind.
// The table holds max_input_profiles; a new key beyond them throws std::length_error.
std::int32_t add_input_profile(const std::string& key, const std::string& name, DeviceKind kind, bool custom);
// As add_input_profile, but no_profile for a new key when the table is full.
std::int32_t try_add_input_profile(const std::string& key, const std::string& name, DeviceKind kind, bool custom);
inline constexpr std::int32_t max_input_profiles = 65536;
std::int32_t find_input_profile(const std::string& key);
std::int32_t get_input_profile_count();
// These throw std::out_of_range for an index that names no profile.
const std::string& get_input_profile_key(std::int32_t profile);
std::string get_input_profile_name(std::int32_t profile);
DeviceKind get_input_profile_kind(std::int32_t profile);
bool is_input_profile_custom(std::int32_t profile);
std::vector<std::int32_t> get_input_profiles_for_device(DeviceKind kind);
std::int32_t get_sp_keyboard_profile();
std::int32_t get_sp_controller_profile();
// Made by the profile file's loader: the keyboard then the controller profile.
void create_sp_profiles();

// The binding operations throw std::out_of_range for an input past the last. A binding
// index of 2 or more reads as a binding of no profile, and writing it does nothing.
InputBinding get_input_binding(std::int32_t profile, GameInput input, std::uint32_t index);
void set_input_binding(std::int32_t profile, GameInput input, std::uint32_t index, InputBinding binding);
void clear_input_bindings(std::int32_t profile, GameInput input);
// Both bindings from the first two defaults of the kind; missing ones become empty.
void reset_input_binding_to_default(std::int32_t profile, DeviceKind kind, GameInput input);
// Every input from the defaults, except that in multiplayer only the first keyboard player's
// own keyboard profile gets the keyboard defaults: the other keyboard players' are emptied.
void reset_profile_to_defaults(std::int32_t profile, DeviceKind kind);

std::string keyboard_player_profile_key(std::int32_t player);
std::string keyboard_player_profile_name(std::int32_t player);
std::int32_t find_keyboard_player_profile(std::int32_t player);
// Created with empty bindings when missing; the single-player keyboard profile when the table is full.
std::int32_t get_keyboard_player_profile(std::int32_t player);

// Players 0 to 127. Setting the first keyboard player's own, still empty keyboard profile
// copies the single-player keyboard bindings into it.
void set_player_profile(std::int32_t player, std::int32_t profile, DeviceKind kind);
std::int32_t get_player_profile(std::int32_t player, DeviceKind kind);
bool is_profile_active_for_player(std::int32_t player, std::int32_t profile);
// True for a controller player that also reads its keyboard profile.
bool is_player_keyboard_profile_active(std::int32_t player);
// The controller and the keyboard profile a player's input comes from now; no_profile for
// one that does not apply.
struct PlayerProfiles {
    std::int32_t controller = no_profile;
    std::int32_t keyboard = no_profile;
};
PlayerProfiles resolve_player_profiles(std::int32_t player);

}  // namespace vexoinput
