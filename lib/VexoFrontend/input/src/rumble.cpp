#include <algorithm>
#include <array>
#include <cmath>

#include "device_state.hpp"
#include "vexoinput/devices.hpp"
#include "vexoui/config/general.hpp"

namespace vexoinput {

namespace {

constexpr std::size_t rumble_slots = 4;
// Per VI: a motor comes up to speed in about 4 frames and runs down in about 10.
constexpr float rise_per_vi = 0.25f;
constexpr float decay_per_vi = 0.1f;
// Renewed every VI; the duration only stops a motor whose updates have ended.
constexpr Uint32 rumble_duration_ms = 100;

struct Rumble {
    std::array<bool, rumble_slots> on{};
    std::array<float, rumble_slots> level{};
};

Rumble& rumble() {
    static Rumble state;
    return state;
}

}  // namespace

void set_rumble(std::uint32_t controller, bool on) {
    if (controller >= rumble_slots) return;
    std::lock_guard lock(detail::devices().mutex);
    rumble().on[controller] = on;
}

void update_rumble() {
    const double strength =
        vexoui::config::has_rumble_strength_option() ? vexoui::config::get_rumble_strength() / 100.0 : 0.0;
    std::lock_guard lock(detail::devices().mutex);
    for (std::size_t i = 0; i < rumble_slots; ++i) {
        float& level = rumble().level[i];
        level = rumble().on[i] ? std::min(1.0f, level + rise_per_vi) : std::max(0.0f, level - decay_per_vi);
        SDL_GameController* controller = detail::controller_at(i);
        if (controller == nullptr) continue;
        const auto motor = static_cast<Uint16>(std::lround(0xFFFF * std::clamp(level * strength, 0.0, 1.0)));
        SDL_GameControllerRumble(controller, motor, motor, rumble_duration_ms);
    }
}

}  // namespace vexoinput
