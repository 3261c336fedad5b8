#include "vexoinput/players.hpp"

#include <atomic>

namespace vexoinput {

namespace {

constexpr std::uint32_t max_players = 128;

std::atomic<bool> single_player{false};
std::atomic<std::uint64_t> min_players{1};
std::atomic<std::uint64_t> max_players_allowed{1};
// Filled by the assignment screens: the live table and the one being edited.
std::atomic<std::uint64_t> assigned_live{0};
std::atomic<std::uint64_t> assigned_temporary{0};

}  // namespace

void set_single_player_mode(bool value) { single_player.store(value); }
bool single_player_mode() { return single_player.load(); }

void set_player_count_limits(std::uint64_t minimum, std::uint64_t maximum) {
    min_players.store(minimum);
    max_players_allowed.store(maximum);
}
std::uint64_t min_player_count() { return min_players.load(); }
std::uint64_t max_player_count() { return max_players_allowed.load(); }

std::uint64_t get_player_count() { return assigned_live.load(); }

bool is_player_assigned(std::uint32_t player, bool temporary) {
    const std::uint64_t assigned = temporary ? assigned_temporary.load() : assigned_live.load();
    return player < assigned && player < max_players;
}

}  // namespace vexoinput
