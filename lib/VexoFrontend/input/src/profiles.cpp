/*
 * Implements the public profile API on top of the shared ProfileTable. It adds and finds profiles,
 * reads and writes each profile's two binding slots per game input as atomic packed words, and
 * resets them from the default mappings. It also records which profile each player slot uses for
 * each device kind. Call create_sp_profiles before the single-player getters will return anything
 * but no_profile. resolve_player_profiles combines the player entries with the mode and device
 * checks to decide which profiles currently drive a player.
 */
#include "vexoinput/profiles.hpp"

#include <array>
#include <atomic>
#include <stdexcept>

#include "profile_table.hpp"
#include "vexoinput/players.hpp"

namespace vexoinput {

namespace {

using detail::bindings_per_input;
using detail::profile_table;
using detail::StoredProfile;

// Both stay no_profile until create_sp_profiles stores the indexes it gets back.
std::atomic<std::int32_t> sp_keyboard_profile{no_profile};
std::atomic<std::int32_t> sp_controller_profile{no_profile};

// Each player slot starts on profile 0 for both kinds, not on no_profile. The fields are atomic so
// that reads from other threads never see half of a store.
struct PlayerEntry {
    std::atomic<std::int32_t> controller{0};
    std::atomic<std::int32_t> keyboard{0};
};

std::array<PlayerEntry, player_slot_count> player_entries;

std::size_t checked_input(GameInput input) {
    const auto index = static_cast<std::size_t>(input);
    // GameInput::COUNT and any larger value throw instead of indexing past the binding array.
    if (index >= game_input_count) throw std::out_of_range("game input " + std::to_string(index) + " out of range");
    return index;
}

std::atomic<std::uint64_t>& stored_binding(std::int32_t profile, std::size_t input, std::uint32_t index) {
    // Bindings are laid out input by input, so input 3, slot 1 is element 3 * 2 + 1 = 7; an
    // unknown profile throws out_of_range from at().
    return profile_table().at(profile).bindings[input * bindings_per_input + index];
}

void fill_from_defaults(std::int32_t profile, DeviceKind kind, std::size_t input) {
    const std::vector<InputBinding>& defaults = get_default_mapping(kind, static_cast<GameInput>(input));
    for (std::uint32_t index = 0; index < bindings_per_input; ++index) {
        // Slots with no default become an empty binding, and any defaults past the second are
        // dropped.
        const InputBinding binding = index < defaults.size() ? defaults[index] : InputBinding{};
        stored_binding(profile, input, index).store(detail::pack_binding(binding));
    }
}

void empty_profile(StoredProfile& profile) {
    for (std::atomic<std::uint64_t>& binding : profile.bindings) binding.store(0);
}

bool is_keyboard_player(std::int32_t player) {
    return get_player_input_device(player, false) == DeviceKind::Keyboard;
}

bool any_keyboard_player_before(std::int32_t player) {
    // Only slots 0 to player - 1 are checked, so player 0 always gets false.
    for (std::int32_t earlier = 0; earlier < player; ++earlier) {
        if (is_keyboard_player(earlier)) return true;
    }
    return false;
}

bool any_keyboard_player() {
    return any_keyboard_player_before(static_cast<std::int32_t>(get_player_count()));
}

// In multiplayer, only the first keyboard player's own keyboard profile takes the keyboard
// defaults, so that no two keyboard players start on the same keys.
bool keeps_keyboard_profile_empty(std::int32_t profile) {
    // Only the first player whose per-player key resolves to this profile decides the outcome.
    // With players 0 on a controller, 1 on a keyboard and 2 on a keyboard, player 1's profile gets
    // defaults, while the profiles of players 0 and 2 stay empty. A profile that belongs to no
    // player, such as the single-player one, returns false and is filled.
    const auto players = static_cast<std::int32_t>(get_player_count());
    for (std::int32_t player = 0; player < players; ++player) {
        if (find_keyboard_player_profile(player) != profile) continue;
        return any_keyboard_player_before(player) || !is_keyboard_player(player);
    }
    return false;
}

}  // namespace

std::int32_t add_input_profile(const std::string& key, const std::string& name, DeviceKind kind, bool custom) {
    return profile_table().add(key, name, kind, custom);
}

std::int32_t try_add_input_profile(const std::string& key, const std::string& name, DeviceKind kind, bool custom) {
    const std::int32_t profile = profile_table().try_add(key, name, kind, custom);
    // The table signals a full table with a negative index, and this maps it to no_profile.
    return profile >= 0 ? profile : no_profile;
}

static_assert(max_input_profiles == detail::ProfileTable::capacity);

std::int32_t find_input_profile(const std::string& key) { return profile_table().find(key); }

std::int32_t get_input_profile_count() { return profile_table().size(); }

// The reference stays valid after later adds, because chunks are never moved or freed while the
// table exists.
const std::string& get_input_profile_key(std::int32_t profile) { return profile_table().at(profile).key; }

std::string get_input_profile_name(std::int32_t profile) { return profile_table().at(profile).name; }

bool is_input_profile_custom(std::int32_t profile) { return profile_table().at(profile).custom; }

DeviceKind get_input_profile_kind(std::int32_t profile) { return profile_table().at(profile).kind; }

std::vector<std::int32_t> get_input_profiles_for_device(DeviceKind kind) {
    return profile_table().custom_profiles(kind);
}

std::int32_t get_sp_keyboard_profile() { return sp_keyboard_profile.load(); }
std::int32_t get_sp_controller_profile() { return sp_controller_profile.load(); }

void create_sp_profiles() {
    // add returns the existing index for a key it already has, so a second call keeps the same
    // profiles; a full table throws std::length_error here.
    sp_keyboard_profile.store(add_input_profile("keyboard_sp", "Keyboard (SP)", DeviceKind::Keyboard, false));
    sp_controller_profile.store(add_input_profile("controller_sp", "Controller (SP)", DeviceKind::Controller, false));
}

InputBinding get_input_binding(std::int32_t profile, GameInput input, std::uint32_t index) {
    const std::size_t checked = checked_input(input);
    // A bad input throws, but a slot index of 2 or more reads an empty binding, and
    // set_input_binding below silently ignores it.
    if (index >= bindings_per_input) return {};
    return detail::unpack_binding(stored_binding(profile, checked, index).load());
}

void set_input_binding(std::int32_t profile, GameInput input, std::uint32_t index, InputBinding binding) {
    const std::size_t checked = checked_input(input);
    if (index >= bindings_per_input) return;
    stored_binding(profile, checked, index).store(detail::pack_binding(binding));
}

void clear_input_bindings(std::int32_t profile, GameInput input) {
    const std::size_t checked = checked_input(input);
    for (std::uint32_t index = 0; index < bindings_per_input; ++index) stored_binding(profile, checked, index).store(0);
}

void reset_input_binding_to_default(std::int32_t profile, DeviceKind kind, GameInput input) {
    // The defaults come from the kind argument, not from the kind stored with the profile.
    fill_from_defaults(profile, kind, checked_input(input));
}

void reset_profile_to_defaults(std::int32_t profile, DeviceKind kind) {
    StoredProfile& stored = profile_table().at(profile);
    // This keyboard profile belongs to a player who must not share the first keyboard player's
    // keys, so all of its bindings are zeroed instead of filled.
    if (kind == DeviceKind::Keyboard && keeps_keyboard_profile_empty(profile)) {
        empty_profile(stored);
        return;
    }
    for (std::size_t input = 0; input < game_input_count; ++input) fill_from_defaults(profile, kind, input);
}

// The key uses the 0-based player number and the name uses the 1-based one, so player 0 gets key
// "keyboard_mp_player_0" and name "Keyboard (Player 1)".
std::string keyboard_player_profile_key(std::int32_t player) { return "keyboard_mp_player_" + std::to_string(player); }

std::string keyboard_player_profile_name(std::int32_t player) {
    return "Keyboard (Player " + std::to_string(player + 1) + ")";
}

std::int32_t find_keyboard_player_profile(std::int32_t player) {
    return find_input_profile(keyboard_player_profile_key(player));
}

std::int32_t get_keyboard_player_profile(std::int32_t player) {
    // Creates the player's profile on the first call; later calls find the same index.
    const std::int32_t profile = try_add_input_profile(keyboard_player_profile_key(player),
                                                       keyboard_player_profile_name(player), DeviceKind::Keyboard, false);
    // A full table (a crowded profile file) leaves the player on the single-player profile.
    return profile == no_profile ? get_sp_keyboard_profile() : profile;
}

void set_player_profile(std::int32_t player, std::int32_t profile, DeviceKind kind) {
    // at() throws std::out_of_range for a player outside the slot array.
    PlayerEntry& entry = player_entries.at(static_cast<std::size_t>(player));
    if (kind == DeviceKind::Controller) entry.controller.store(profile);
    // A controller store ends here, and kinds other than Keyboard and Controller store nothing.
    if (kind != DeviceKind::Keyboard) return;
    entry.keyboard.store(profile);

    const std::int32_t sp_keyboard = get_sp_keyboard_profile();
    // Inheriting needs all of these: the player's own per-player profile, no earlier keyboard
    // player, the player actually on a keyboard, and an existing single-player keyboard profile.
    const bool inherits = profile >= 0 && profile == find_keyboard_player_profile(player) &&
                          !any_keyboard_player_before(player) && is_keyboard_player(player) && sp_keyboard >= 0;
    if (!inherits) return;
    StoredProfile& target = profile_table().at(profile);
    for (const std::atomic<std::uint64_t>& binding : target.bindings) {
        // Any non-zero word means the player already has bindings, so only a completely empty
        // profile receives the copy.
        if (binding.load() != 0) return;
    }
    const StoredProfile& source = profile_table().at(sp_keyboard);
    // The copy goes word by word, so it is not one atomic snapshot of the source.
    for (std::size_t slot = 0; slot < target.bindings.size(); ++slot) target.bindings[slot].store(source.bindings[slot].load());
}

std::int32_t get_player_profile(std::int32_t player, DeviceKind kind) {
    const PlayerEntry& entry = player_entries.at(static_cast<std::size_t>(player));
    if (kind == DeviceKind::Controller) return entry.controller.load();
    if (kind == DeviceKind::Keyboard) return entry.keyboard.load();
    return no_profile;
}

bool is_profile_active_for_player(std::int32_t player, std::int32_t profile) {
    // get_input_profile_kind throws for an index that names no profile.
    const bool keyboard_profile = get_input_profile_kind(profile) == DeviceKind::Keyboard;
    // In single-player, controller profiles apply to every player and keyboard profiles apply only
    // to player 0.
    if (is_single_player_mode()) return !keyboard_profile || player == 0;
    const DeviceKind device = get_player_input_device(player, false);
    if (!keyboard_profile) return device == DeviceKind::Controller;
    if (get_player_profile(player, DeviceKind::Keyboard) != profile) return false;
    // A keyboard profile must be the player's assigned one. It applies to a keyboard player, or to
    // player 0 when no player uses a keyboard.
    return device == DeviceKind::Keyboard || (player == 0 && !any_keyboard_player());
}

bool is_player_keyboard_profile_active(std::int32_t player) {
    // By the rules of is_profile_active_for_player, this is true only for player 0 on a controller
    // in multiplayer when no player uses a keyboard.
    if (is_single_player_mode() || get_player_input_device(player, false) != DeviceKind::Controller) return false;
    const std::int32_t keyboard = get_player_profile(player, DeviceKind::Keyboard);
    return keyboard >= 0 && is_profile_active_for_player(player, keyboard);
}

PlayerProfiles resolve_player_profiles(std::int32_t player) {
    PlayerProfiles profiles;
    if (is_single_player_mode()) {
        // Single-player ignores the player entries and always starts from the two single-player
        // profiles.
        profiles = {get_sp_controller_profile(), get_sp_keyboard_profile()};
    } else {
        profiles = {get_player_profile(player, DeviceKind::Controller), get_player_profile(player, DeviceKind::Keyboard)};
    }
    const auto applies = [player](std::int32_t profile) {
        // Negative or inactive profiles become no_profile; in single-player, player 1 keeps the
        // controller profile but gets no keyboard profile.
        return profile >= 0 && is_profile_active_for_player(player, profile) ? profile : no_profile;
    };
    return {applies(profiles.controller), applies(profiles.keyboard)};
}

}  // namespace vexoinput
