// One controller poll and the reads of the four console controllers, as the game starts
// them every frame, in microseconds, beside the same SDL queries made directly (the limit):
// the key array and, for every controller binding of the four players, the button or axis.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "vexoinput/bindings.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/profile_file.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/config/general.hpp"

namespace {

// Each timed round runs 1000 polls or 1000 direct queries, and the per-read figures divide the
// fastest round by this count, so a 1.5 ms round reports 1.5 µs per read.
constexpr int reads_per_round = 1000;
constexpr int rounds = 20;
constexpr std::uint32_t players = 4;

bool set_up_input() {
    // The dummy video driver lets SDL_Init succeed with no display; the final argument 1
    // overwrites any value already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) return false;
    vexoui::config::create_general_tab({true, true, true}, "General");
    vexoinput::load_input_profiles("/nonexistent/controls.json");
    for (std::uint32_t pad = 0; pad < players; ++pad) {
        // Each of the four virtual devices is declared a game controller with every standard axis
        // and button, so SDL treats it as a controller and every binding read below has an input
        // behind it.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // SDL_JoystickAttachVirtualEx returns a negative value on failure, and that failure makes
        // the benchmark skip.
        if (SDL_JoystickAttachVirtualEx(&desc) < 0) return false;
    }
    // Events are pumped so SDL handles the device-added events of the virtual joysticks before
    // devices are polled; setup succeeds only when the connected count then equals players
    // exactly.
    vexoinput::pump_events();
    vexoinput::poll_devices();
    return vexoinput::get_connected_controller_count() == players;
}

void poll_and_read_four() {
    vexoinput::poll_devices();
    for (std::uint32_t player = 0; player < players; ++player) {
        std::uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
        vexoinput::read_n64_controller_state(static_cast<std::int32_t>(player), &buttons, &x, &y);
        benchmark::DoNotOptimize(buttons);
        benchmark::DoNotOptimize(x);
    }
}

// SDL_GameControllerFromInstanceID only finds controllers that are already open and opens none
// itself, so this relies on the poll in set_up_input having opened all four.
std::vector<SDL_GameController*> opened_controllers() {
    std::vector<SDL_GameController*> controllers;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        controllers.push_back(SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)));
    }
    return controllers;
}

void query_sdl_directly(const std::vector<SDL_GameController*>& controllers,
                        const std::vector<vexoinput::InputBinding>& bindings) {
    int count = 0;
    benchmark::DoNotOptimize(SDL_GetKeyboardState(&count));
    benchmark::DoNotOptimize(SDL_GetModState());
    // Every value is summed into one number that is kept alive, so no SDL call can be removed, and
    // the addition costs little beside the call.
    for (SDL_GameController* controller : controllers) {
        std::int32_t sum = 0;
        for (const vexoinput::InputBinding& binding : bindings) {
            if (binding.input_type == vexoinput::InputType::ControllerButton) {
                sum += SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(binding.input_id));
            } else if (binding.input_type == vexoinput::InputType::ControllerAxis) {
                // Axis bindings hold a signed, one-based id: the sign is dropped and one is
                // subtracted, so an input_id of 3 or -3 both read axis 2.
                sum += SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(std::abs(binding.input_id) - 1));
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PollAndFourReads(benchmark::State& state) {
    if (!set_up_input()) return state.SkipWithError("SDL or its virtual controllers are not available");
    const std::vector<SDL_GameController*> controllers = opened_controllers();
    std::vector<vexoinput::InputBinding> bindings;
    // Two binding slots for every game input from the first through DPAD_RIGHT, taken from the
    // single-player profile, are the queries that the direct path repeats for each controller.
    for (int input = 0; input <= static_cast<int>(vexoinput::GameInput::DPAD_RIGHT); ++input) {
        for (std::uint32_t index = 0; index < 2; ++index) {
            bindings.push_back(vexoinput::get_input_binding(vexoinput::get_sp_controller_profile(),
                                                            static_cast<vexoinput::GameInput>(input), index));
        }
    }
    double input_seconds = 0.0;
    double direct_seconds = 0.0;
    // The benchmark is registered for one iteration, so this body runs once and times each side
    // itself through the fastest of twenty rounds.
    for (auto _ : state) {
        input_seconds = fastest_round_seconds(rounds, [] {
            for (int read = 0; read < reads_per_round; ++read) poll_and_read_four();
        });
        direct_seconds = fastest_round_seconds(rounds, [&] {
            for (int read = 0; read < reads_per_round; ++read) query_sdl_directly(controllers, bindings);
        });
    }
    // The seconds for 1000 reads become microseconds per read.
    state.counters["poll_and_4_reads_us"] = input_seconds / reads_per_round * 1e6;
    state.counters["direct_sdl_queries_us_limit"] = direct_seconds / reads_per_round * 1e6;
    SDL_Quit();
}
BENCHMARK(BM_PollAndFourReads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
