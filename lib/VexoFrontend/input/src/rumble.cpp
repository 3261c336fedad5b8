/*
 * Turns on and off rumble requests from the game into smooth motor intensities. On each
 * update_rumble tick, every channel in use moves its level up or down, shapes it with a smoothstep
 * curve, scales it by the configured strength and sends it to that channel's controller. In
 * single-player, channels map to connected controllers by their order; in multiplayer, they map to
 * player slots.
 */
#include <algorithm>
#include <array>
#include <atomic>

#include "device_state.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoui/config/general.hpp"

namespace vexoinput {

namespace {

constexpr std::size_t rumble_channels = 128;
constexpr float rise_per_tick = 0.17f;
constexpr float keep_per_tick = 0.92f;
constexpr float fall_per_tick = 0.01f;
// Sent again every tick, so the motor only stops when told 0.
constexpr Uint32 rumble_duration_ms = 1000000;

// Flags are set by the game's threads; levels belong to the VI thread.
std::array<std::atomic<bool>, rumble_channels> rumble_on{};
std::array<float, rumble_channels> rumble_level{};

float next_level(float level, bool on) {
    // Going from 0, a held request reaches the cap of 1 on the sixth tick (6 * 0.17 = 1.02). On
    // release, 1.0 falls to 0.91, then 0.8272, and is clamped at 0.
    return on ? std::min(1.0f, level + rise_per_tick) : std::max(0.0f, level * keep_per_tick - fall_per_tick);
}

std::size_t channels_in_use(bool single_player) {
    // Multiplayer uses one channel per player, capped at 128.
    if (!single_player) return static_cast<std::size_t>(std::min<std::uint64_t>(get_player_count(), rumble_channels));
    std::lock_guard lock(detail::devices().mutex);
    return std::min(detail::connected_count_locked(), rumble_channels);
}

void drive(std::size_t channel, bool single_player, Uint16 intensity) {
    std::lock_guard lock(detail::devices().mutex);
    SDL_GameController* controller = single_player ? detail::controller_at(channel)
                                                   : get_player_slot(static_cast<std::int32_t>(channel), false).controller;
    if (controller == nullptr) return;
    detail::ControllerState& state =
        detail::controller_state_locked(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)));
    // The flag stays set once a rumble call has failed, so that controller is never asked again.
    if (state.rumble_unsupported) return;
    if (SDL_GameControllerRumble(controller, 0, intensity, rumble_duration_ms) != 0) state.rumble_unsupported = true;
}

}  // namespace

void set_rumble(std::uint32_t channel, bool on) {
    if (channel < rumble_channels) rumble_on[channel].store(on, std::memory_order_relaxed);
}

void update_rumble() {
    if (!vexoui::config::has_rumble_strength_option()) return;
    // A hand-edited setting may hold any number.
    const double strength = std::clamp(vexoui::config::get_rumble_strength(), 0.0, 100.0);
    // A strength of 50 gives 32767.5, which is the full intensity before shaping.
    const double full_intensity = strength * 65535.0 / 100.0;
    const bool single_player = is_single_player_mode();
    const std::size_t channels = channels_in_use(single_player);
    for (std::size_t channel = 0; channel < channels; ++channel) {
        float& level = rumble_level[channel];
        level = next_level(level, rumble_on[channel].load(std::memory_order_relaxed));
        // Smoothstep keeps 0.5 at 0.5 but turns 0.25 into 0.0625 * 2.5 = 0.15625, which softens
        // the start and end of a ramp.
        const float shaped = level * level * (3.0f - 2.0f * level);
        // The cast truncates; at strength 100 and level 1 this sends 65535.
        drive(channel, single_player, static_cast<Uint16>(full_intensity * shaped));
    }
}

}  // namespace vexoinput
