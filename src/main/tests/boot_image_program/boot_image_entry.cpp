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
#include <vector>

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

// The front end's call list: the routines its flow walks, in order.
std::vector<std::uint32_t> call_list(const std::uint8_t* rdram) {
    namespace st = game::ui_stack;
    const auto count = static_cast<std::int32_t>(vexo::load_u32(rdram, st::call_list_count));
    std::vector<std::uint32_t> list;
    for (std::int32_t i = 0; i < count && i < st::max_calls; ++i)
        list.push_back(vexo::load_u32(rdram, st::call_list + 4 * static_cast<std::uint32_t>(i)));
    return list;
}

// Where the first player's record stands, in whole units ("x y z"), or nothing while there is
// none.
std::string player_place(const std::uint8_t* rdram) {
    namespace br = game::bigrec;
    for (std::uint32_t k = 0; k < 5; ++k) {
        const std::uint32_t record = vexo::load_u32(rdram, br::by_player + 4 * k);
        if (record == 0) continue;
        char text[64];
        std::snprintf(text, sizeof(text), "%d %d %d", static_cast<int>(vexo::load_f32(rdram, record + br::pos)),
                      static_cast<int>(vexo::load_f32(rdram, record + br::pos + 4)),
                      static_cast<int>(vexo::load_f32(rdram, record + br::pos + 8)));
        return text;
    }
    return {};
}

void watch(const std::uint8_t* rdram) {
    std::uint32_t routine = 0;
    std::uint32_t shown = 0;
    std::vector<std::uint32_t> list;
    std::uint32_t mode = 0xFFFFFFFF;
    std::string place;
    for (;;) {
        if (const std::string now_at = player_place(rdram); now_at != place) {
            place = now_at;
            if (!place.empty()) std::fprintf(stderr, "%s%s\n", boot_probe::player_report, place.c_str());
        }
        if (const std::uint32_t now_mode = vexo::load_u32(rdram, game::game_record::address + game::game_record::mode);
            now_mode != mode) {
            mode = now_mode;
            std::fprintf(stderr, "%s%u\n", boot_probe::mode_report, mode);
        }
        if (std::vector<std::uint32_t> now_listed = call_list(rdram); now_listed != list) {
            list = std::move(now_listed);
            std::string text = boot_probe::call_list_report;
            for (const std::uint32_t entry : list) {
                char word[10];
                std::snprintf(word, sizeof(word), " %08X", entry);
                text += word;
            }
            std::fprintf(stderr, "%s\n", text.c_str());
        }
        const std::uint32_t now_running = vexo::load_u32(rdram, game::ui_stack::current_routine);
        if (now_running != routine) {
            routine = now_running;
            std::fprintf(stderr, "%s%08X\n", boot_probe::routine_report, routine);
        }
        const std::uint32_t now_shown = ostrel::get_vi_current_framebuffer();
        if (now_shown != shown) {
            shown = now_shown;
            std::fprintf(stderr, "%s%08X %s\n", boot_probe::framebuffer_report, shown,
                         games_own(rdram, shown) ? boot_probe::games_own : boot_probe::not_the_games);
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
