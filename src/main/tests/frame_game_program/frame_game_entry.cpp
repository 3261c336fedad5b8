// The program's game entry and digest for the synthetic game of frame_game.hpp. The entry
// starts the game's drawing thread, which starts an idle thread, programs the video
// interface, and at each retrace reads the controllers, builds one F3DEX2 display list, runs
// it as a graphics task and shows the framebuffer it drew once the RDP reports it done.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame_game.hpp"
#include "game_entry.hpp"
#include "ostrel/controllers.hpp"
#include "ostrel/events.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/records/controllers.hpp"
#include "ostrel/records/task.hpp"
#include "ostrel/tasks.hpp"
#include "ostrel/threads.hpp"
#include "test_program_support.hpp"
#include "testkit/gbi_commands.hpp"
#include "vexo/memory.hpp"
#include "vexo/mods/mod_events.hpp"
#include "vexo/overlays.hpp"

namespace varkon {

std::uint64_t supported_rom_digest() {
    static const std::uint64_t digest = port_test::image_digest(frame_game::image());
    return digest;
}

bool has_supported_rom_digest() { return true; }

}  // namespace varkon

namespace {

// Game addresses of the game's records, clear of the boot copy and the placeholder frames.
constexpr std::uint32_t vi_mode_record = 0x80200000;
constexpr std::uint32_t event_queue = 0x80200100;
constexpr std::uint32_t event_ring = 0x80200120;
constexpr std::uint32_t event_slots = 8;
constexpr std::uint32_t received_message = 0x80200180;
constexpr std::uint32_t task_record = 0x80200200;
constexpr std::uint32_t controller_status = 0x80200300;
constexpr std::uint32_t controller_pads = 0x80200340;
constexpr std::uint32_t microcode_text = 0x80201000;
constexpr std::uint32_t microcode_data = 0x80202000;
constexpr std::uint32_t display_list = 0x80203000;
constexpr std::uint32_t framebuffers[2] = {0x80400000, 0x80425800};
// The game's two threads: one draws, the idle one delivers the console's events while the
// drawing thread waits for them.
constexpr std::uint32_t drawing_thread = 0x80204000;
constexpr std::uint32_t idle_thread = 0x80204200;
constexpr std::uint32_t drawing_entry = 0x80300000;
constexpr std::uint32_t idle_entry = 0x80300010;
constexpr std::uint32_t drawing_stack_top = 0x80281000;
constexpr std::uint32_t idle_stack_top = 0x80282000;
constexpr std::int32_t drawing_priority = 10;
constexpr std::uint32_t physical_mask = 0x1FFFFFFF;

constexpr std::uint32_t retrace_message = 1;
constexpr std::uint32_t rdp_done_message = 2;

void write_words(std::uint8_t* rdram, std::uint32_t address, const std::array<std::uint32_t, frame_game::microcode_words>& words) {
    for (std::uint32_t i = 0; i < words.size(); ++i) vexo::store_u32(rdram, address + 4 * i, words[i]);
}

void write_frame_list(std::uint8_t* rdram, std::uint32_t framebuffer, std::uint16_t panel_colour) {
    namespace rdp = testkit::rdp;
    namespace f3dex2 = testkit::f3dex2;
    using namespace frame_game;
    const std::uint32_t cycle_type_fill = 3u << 20;
    testkit::DisplayListWriter list(rdram, display_list & physical_mask);
    list.add({rdp::set_color_image(0, 2, frame_width, framebuffer & physical_mask),
              rdp::set_scissor(0, 0, frame_width * 4, frame_height * 4),
              f3dex2::set_other_modes(cycle_type_fill, 0),
              rdp::set_fill_color(std::uint32_t{background} << 16 | background),
              rdp::fill_rectangle(0, 0, (frame_width - 1) * 4, (frame_height - 1) * 4),
              rdp::set_fill_color(std::uint32_t{panel_colour} << 16 | panel_colour),
              rdp::fill_rectangle(panel_left * 4, panel_top * 4, panel_right * 4, panel_bottom * 4),
              rdp::full_sync(),
              f3dex2::end_display_list()});
}

void write_task(std::uint8_t* rdram) {
    for (std::uint32_t offset = 0; offset < sizeof(ostrel::OSTask); offset += 4) vexo::store_u32(rdram, task_record + offset, 0);
    vexo::store_u32(rdram, task_record + offsetof(ostrel::OSTask, type), ostrel::task_type_graphics);
    vexo::store_u32(rdram, task_record + offsetof(ostrel::OSTask, ucode), microcode_text);
    vexo::store_u32(rdram, task_record + offsetof(ostrel::OSTask, ucode_data), microcode_data);
    vexo::store_u32(rdram, task_record + offsetof(ostrel::OSTask, data_ptr), display_list);
}

// True when controller 1 answered this read with the A button held, as the game sees its
// read data in RDRAM.
bool read_a_button(std::uint8_t* rdram) {
    ostrel::start_controller_read(event_queue);
    ostrel::ControllerPad pads[ostrel::controller_ports]{};
    ostrel::get_controller_read_data(pads);
    for (std::uint32_t offset = 0; offset < ostrel::cont_pad::size * ostrel::controller_ports; ++offset) {
        vexo::store_u8(rdram, controller_pads + offset, 0);
    }
    ostrel::store_controller_read_data(rdram, controller_pads, pads);
    const bool answered = vexo::load_u8(rdram, controller_pads + ostrel::cont_pad::error) == 0;
    return answered && (vexo::load_u16(rdram, controller_pads + ostrel::cont_pad::button) & frame_game::a_button) != 0;
}

void idle_loop(std::uint8_t* rdram, MipsContext*) { ostrel::wait_forever(rdram); }

void draw_frames(std::uint8_t* rdram, MipsContext*) {
    ostrel::create_thread(rdram, idle_thread, 1, idle_entry, 0, idle_stack_top, 0);
    ostrel::start_thread(rdram, idle_thread);

    namespace queue = ostrel::os_mesg_queue;
    write_words(rdram, microcode_text, frame_game::microcode_segment(frame_game::microcode_text_seed));
    write_words(rdram, microcode_data, frame_game::microcode_segment(frame_game::microcode_data_seed));

    vexo::store_u32(rdram, event_queue + queue::mtqueue, 0);
    vexo::store_u32(rdram, event_queue + queue::fullqueue, 0);
    vexo::store_u32(rdram, event_queue + queue::validCount, 0);
    vexo::store_u32(rdram, event_queue + queue::first, 0);
    vexo::store_u32(rdram, event_queue + queue::msgCount, event_slots);
    vexo::store_u32(rdram, event_queue + queue::msg, event_ring);

    // The console's standard low-resolution mode, as the frames before the game use it.
    const std::uint8_t* mode = ostrel::placeholder_vi_mode();
    for (std::uint32_t offset = 0; offset < ostrel::vi_mode::size; offset += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, mode + offset, 4);
        vexo::store_u32(rdram, vi_mode_record + offset, word);
    }
    ostrel::set_vi_mode(rdram, vi_mode_record);
    ostrel::set_event_message(static_cast<std::uint32_t>(ostrel::Event::DP), event_queue, rdp_done_message);
    ostrel::set_vi_event(event_queue, retrace_message, 1);
    std::uint8_t controllers_present = 0;
    ostrel::init_controllers(rdram, event_queue, &controllers_present, controller_status);

    bool drawing = false;
    bool a_seen = false;
    std::uint32_t next = 0;
    for (;;) {
        ostrel::recv_message(rdram, event_queue, received_message, ostrel::mesg_block);
        const std::uint32_t message = vexo::load_u32(rdram, received_message);
        if (message == retrace_message && !drawing) {
            a_seen = a_seen || read_a_button(rdram);
            write_frame_list(rdram, framebuffers[next], a_seen ? frame_game::panel_after_a : frame_game::panel);
            write_task(rdram);
            ostrel::submit_rsp_task(rdram, task_record);
            drawing = true;
        } else if (message == rdp_done_message) {
            ostrel::set_vi_framebuffer(framebuffers[next]);
            next ^= 1;
            drawing = false;
        }
    }
}

// As the console's boot hands over to the game's first thread; the mods' callbacks on the
// entry event run first, and what they left at the mark is reported.
void frame_game_entry(std::uint8_t* rdram, MipsContext* ctx) {
    vexo::store_u32(rdram, frame_game::entry_mark, 0);
    const std::int64_t event = vexo::overlays::find_base_event(frame_game::entry_event);
    if (event >= 0) vexo_trigger_event(rdram, ctx, static_cast<std::uint32_t>(event));
    std::fprintf(stderr, "%s%08X\n", frame_game::entry_mark_report, vexo::load_u32(rdram, frame_game::entry_mark));
    std::fflush(stderr);
    vexo::overlays::register_function(drawing_entry, draw_frames);
    vexo::overlays::register_function(idle_entry, idle_loop);
    ostrel::create_thread(rdram, drawing_thread, 2, drawing_entry, 0, drawing_stack_top, drawing_priority);
    ostrel::start_thread(rdram, drawing_thread);
}

// Before main: the program's one game entry becomes this game, its entry event is a base
// event mods may hook, and the renderer learns the game's microcode as F3DEX2.
[[maybe_unused]] const bool installed = [] {
    static const char* const base_events[] = {frame_game::entry_event, nullptr};
    vexo::overlays::register_base_events(base_events);
    vexo::GameRegistration& game = varkon::games().front();
    game.entry = frame_game_entry;
    // The port's start-up maps the real game's code and hooks its lists: nothing here.
    game.on_init = nullptr;

    port_test::add_microcode_rows(frame_game::microcode_segment(frame_game::microcode_text_seed),
                                  frame_game::microcode_segment(frame_game::microcode_data_seed), "F3DEX2.fifo 2.08");
    return true;
}();

}  // namespace
