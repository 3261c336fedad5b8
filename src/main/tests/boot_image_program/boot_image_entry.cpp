// The program's digest for the test kit's bootable image (testkit/boot_image.hpp), and a
// probe of what the game's start-up reaches: once the game starts, a thread of the program
// watches the front end's running routine and the framebuffer the video interface shows and
// reports each change on stderr, with whether that framebuffer is one of the game's own, as
// it does for the list of routines the front end's flow walks, the display list of a frame of
// play and the ranking of a match once it is over.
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
#include "state/match_records.hpp"
#include "world/player_slot_records.hpp"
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

constexpr std::uint32_t dl_call = 0xDE;
constexpr std::uint32_t dl_end = 0xDF;
constexpr std::uint32_t list_branch = 0x00010000;  // a call that does not come back
constexpr std::uint32_t rdram_size = 0x800000;
constexpr int deepest_call = 10;
constexpr int most_commands = 20000;

bool in_rdram(std::uint32_t address) {
    return address >= 0x80000000u && address - 0x80000000u <= rdram_size - 8 && (address & 7) == 0;
}

// The commands of the list at `address` with the lists it calls inlined; false when the list
// leaves memory, nests too deep or never ends.
bool read_list(const std::uint8_t* rdram, std::uint32_t address, int depth, std::vector<std::uint32_t>& out) {
    if (depth > deepest_call) return false;
    for (;; address += 8) {
        if (!in_rdram(address) || out.size() / 2 >= most_commands) return false;
        const std::uint32_t w0 = vexo::load_u32(rdram, address);
        const std::uint32_t w1 = vexo::load_u32(rdram, address + 4);
        if (w0 >> 24 == dl_end) return true;
        if (w0 >> 24 != dl_call) {
            out.push_back(w0);
            out.push_back(w1);
            continue;
        }
        if (!read_list(rdram, w1, depth + 1, out)) return false;
        if ((w0 & list_branch) != 0) return true;
    }
}

// In play, the display list of a finished frame as it was handed to the renderer: the list of
// the first half, read while the game builds its frames in the other half (so the port's
// changes at the frame's end are in it and the next frame's are not yet), once two reads in a
// row agree and no frame was handed on meanwhile.
std::string frame_list(const std::uint8_t* rdram) {
    namespace fw = game::frame_words;
    if (vexo::load_u32(rdram, game::game_record::address + game::game_record::mode) != 1) return {};
    const std::uint32_t frame = vexo::load_u32(rdram, fw::frame_counter);
    if (vexo::load_u32(rdram, fw::list_half) != 1) return {};
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const std::uint32_t start = vexo::load_u32(rdram, fw::list_start_half0);
    std::vector<std::uint32_t> first, second;
    if (!read_list(rdram, start, 0, first) || !read_list(rdram, start, 0, second) || first != second) return {};
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (vexo::load_u32(rdram, fw::list_half) != 1 || vexo::load_u32(rdram, fw::frame_counter) != frame) return {};
    std::string list;
    for (const std::uint32_t word : first) list += " " + hex_word(word);
    return list;
}

// Once the match is over, its ranking; nothing before.
std::string ranking(const std::uint8_t* rdram) {
    namespace mr = game::match_rec;
    namespace ps = game::player_slot;
    if (vexo::load_u8(rdram, mr::at(mr::match_over)) == 0) return {};
    std::string text;
    const std::int32_t sides = vexo::load_s32(rdram, mr::at(mr::side_count));
    for (std::int32_t i = 0; i < sides && i < static_cast<std::int32_t>(mr::max_sides); ++i) {
        const std::int32_t side = vexo::load_s32(rdram, mr::at(mr::rank_order) + 4 * static_cast<std::uint32_t>(i));
        if (side < 1 || side > static_cast<std::int32_t>(mr::side_slots)) {
            text += " " + std::to_string(side) + ",0,0";
            continue;
        }
        const auto s = static_cast<std::uint32_t>(side);
        text += " " + std::to_string(side) + "," + std::to_string(vexo::load_u8(rdram, mr::side_entry(mr::side_rank, s, 1))) +
                "," + std::to_string(vexo::load_s32(rdram, mr::side_entry(mr::key1, s, 4)));
    }
    text += " |";
    for (std::uint32_t k = 1; k <= ps::count; ++k) {
        const std::uint32_t r = ps::record(k);
        if (vexo::load_u8(rdram, r + ps::active) == 0) continue;
        text += " " + std::to_string(k) + "," + std::to_string(vexo::load_u8(rdram, r + ps::second_group)) + "," +
                std::to_string(vexo::load_s32(rdram, r + ps::key1));
    }
    return text;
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
        {boot_probe::ranking_report, ranking, {}},
    };
    // The frame list is taken once the first player, placed at its start in play, has left
    // it: in the frames that go on while it walks.
    bool frame_list_reported = false;
    std::string place_in_play;
    int moves_in_play = 0;
    for (;;) {
        if (!frame_list_reported && vexo::load_u32(rdram, game::game_record::address + game::game_record::mode) == 1) {
            std::string place = player_place(rdram);
            if (place != place_in_play) {
                moves_in_play += place_in_play.empty() ? 0 : 1;
                place_in_play = std::move(place);
            }
        }
        if (!frame_list_reported && moves_in_play >= 2) {
            const std::string list = frame_list(rdram);
            frame_list_reported = !list.empty();
            if (frame_list_reported) std::fprintf(stderr, "%s%s\n", boot_probe::frame_list_report, list.c_str());
        }
        for (Watched& w : watched) {
            std::string now = w.read(rdram);
            if (now == w.last) continue;
            w.last = std::move(now);
            // A player's place and a ranking are reported once there is one.
            if ((w.read == player_place || w.read == ranking) && w.last.empty()) continue;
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
