// The program's digest for the test kit's bootable image (testkit/boot_image.hpp), and a
// probe of what the game's start-up reaches: once the game starts, a thread of the program
// watches the front end's running routine and the framebuffer the video interface shows and
// reports each change on stderr, with whether that framebuffer is one of the game's own, as
// it does for the list of routines the front end's flow walks.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "boot_probe.hpp"
#include "core/game_records.hpp"
#include "frontend/screen_stack_records.hpp"
#include "world/large_records.hpp"
#include "game_entry.hpp"
#include "ostrel/events.hpp"
#include "rom_mapping.hpp"
#include "test_program_support.hpp"
#include "testkit/boot_image.hpp"
#include "vexo/memory.hpp"

namespace varkon {

std::uint64_t supported_rom_digest() {
    static const std::uint64_t digest = port_test::image_digest(testkit::boot_image(game_rom_title, rom_map_base));
    return digest;
}

bool has_supported_rom_digest() { return true; }

}  // namespace varkon

namespace {

constexpr std::uint32_t most_frame_buffers = 3;
constexpr const char* game_microcode = "F3DEX2.NoN.fifo 2.05 (Calvorn)";

// Whether `framebuffer` is one the game's video set-up allotted.
bool games_own(const std::uint8_t* rdram, std::uint32_t framebuffer) {
    const std::uint32_t count = vexo::load_u32(rdram, game::frame_words::frame_buffer_count);
    for (std::uint32_t i = 0; i < count && i < most_frame_buffers; ++i) {
        if (vexo::load_u32(rdram, game::frame_words::frame_buffers + 4 * i) == framebuffer) return true;
    }
    return false;
}

std::string hex_word(std::uint32_t word) {
    char text[9];
    std::snprintf(text, sizeof(text), "%08X", word);
    return text;
}

// The front end's call list, the routines its flow walks in order: " XXXXXXXX" each.
std::string call_list(const std::uint8_t* rdram) {
    namespace st = game::ui_stack;
    const auto count = static_cast<std::int32_t>(vexo::load_u32(rdram, st::call_list_count));
    std::string list;
    for (std::int32_t i = 0; i < count && i < st::max_calls; ++i)
        list += " " + hex_word(vexo::load_u32(rdram, st::call_list + 4 * static_cast<std::uint32_t>(i)));
    return list;
}

// Where the first player's record stands, in whole units ("x y z"), or nothing while there is
// none.
std::string player_place(const std::uint8_t* rdram) {
    namespace br = game::bigrec;
    for (std::uint32_t k = 0; k < br::holder_slots; ++k) {
        const std::uint32_t record = vexo::load_u32(rdram, br::by_player + 4 * k);
        if (record == 0) continue;
        std::string place;
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            if (axis != 0) place += " ";
            place += std::to_string(static_cast<int>(vexo::load_f32(rdram, record + br::pos + 4 * axis)));
        }
        return place;
    }
    return {};
}

std::string shown_framebuffer(const std::uint8_t* rdram) {
    const std::uint32_t shown = ostrel::get_vi_current_framebuffer();
    return hex_word(shown) + " " + (games_own(rdram, shown) ? boot_probe::games_own : boot_probe::not_the_games);
}

// One watched value: its report's start, how it is read, and what was last reported.
struct Watched {
    const char* report;
    std::string (*read)(const std::uint8_t*);
    std::string last;
};

void watch(const std::uint8_t* rdram) {
    Watched watched[] = {
        {boot_probe::player_report, player_place, {}},
        {boot_probe::mode_report,
         [](const std::uint8_t* r) {
             return std::to_string(vexo::load_u32(r, game::game_record::address + game::game_record::mode));
         },
         {}},
        {boot_probe::call_list_report, call_list, {}},
        {boot_probe::routine_report,
         [](const std::uint8_t* r) { return hex_word(vexo::load_u32(r, game::ui_stack::current_routine)); },
         hex_word(0)},
        {boot_probe::framebuffer_report, shown_framebuffer, hex_word(0) + " " + boot_probe::not_the_games},
    };
    for (;;) {
        for (Watched& w : watched) {
            std::string now = w.read(rdram);
            if (now == w.last) continue;
            w.last = std::move(now);
            // A player's place is reported once there is one.
            if (w.read == player_place && w.last.empty()) continue;
            std::fprintf(stderr, "%s%s\n", w.report, w.last.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void (*port_init)(std::uint8_t*, MipsContext*) = nullptr;

void init_and_watch(std::uint8_t* rdram, MipsContext* ctx) {
    port_init(rdram, ctx);
    static std::atomic<bool> started{false};
    if (!started.exchange(true)) std::thread(watch, rdram).detach();
}

// Before main: the port's start-up still runs first when the game starts, and the renderer
// knows the image's microcode as the game's.
[[maybe_unused]] const bool installed = [] {
    vexo::GameRegistration& game = varkon::games().front();
    port_init = game.on_init;
    game.on_init = init_and_watch;
    port_test::add_microcode_rows(testkit::boot_image_microcode_text(), testkit::boot_image_microcode_data(),
                                  game_microcode);
    return true;
}();

}  // namespace
