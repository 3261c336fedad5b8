#pragma once
// Console events (SP, SI, AI, DP completions and the video retrace) and the video
// interface state the game programs.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel {

// Console event numbers that can carry a registration.
enum class Event : std::uint32_t { SP = 4, SI = 5, AI = 6, DP = 9 };

// OSViMode in RDRAM: the words the VI thread reads (offsets from the record).
namespace vi_mode {
inline constexpr std::uint32_t control = 0x04;
inline constexpr std::uint32_t width = 0x08;
inline constexpr std::uint32_t burst = 0x0C;
inline constexpr std::uint32_t v_sync = 0x10;
inline constexpr std::uint32_t h_sync = 0x14;
inline constexpr std::uint32_t leap = 0x18;
inline constexpr std::uint32_t h_start = 0x1C;
inline constexpr std::uint32_t x_scale = 0x20;
inline constexpr std::uint32_t v_current = 0x24;
// Field f's registers start at fields + field_size * f.
inline constexpr std::uint32_t fields = 0x28;
inline constexpr std::uint32_t field_size = 20;
inline constexpr std::uint32_t field_origin = 0;
inline constexpr std::uint32_t field_y_scale = 4;
inline constexpr std::uint32_t field_v_start = 8;
inline constexpr std::uint32_t field_v_burst = 12;
inline constexpr std::uint32_t field_v_intr = 16;
inline constexpr std::uint32_t size = fields + 2 * field_size;
}  // namespace vi_mode

// The VI register block, in the console's register order.
enum ViReg : std::size_t {
    vi_status,
    vi_origin,
    vi_width,
    vi_intr,
    vi_current,
    vi_burst,
    vi_v_sync,
    vi_h_sync,
    vi_leap,
    vi_h_start,
    vi_v_start,
    vi_v_burst,
    vi_x_scale,
    vi_y_scale,
    vi_reg_count,
};
using ViRegs = std::array<std::uint32_t, vi_reg_count>;

inline constexpr std::uint32_t vi_flag_black = 0x20;

// What the game has programmed into the video interface.
struct ViState {
    const std::uint8_t* mode = nullptr;  // host pointer to an OSViMode record, null until set
    std::uint32_t framebuffer = 0;
    std::uint32_t event_queue = 0;  // 0: no VI message
    std::uint32_t event_message = 0;
    std::uint32_t flags = 0;
    std::uint32_t control = 0;
    std::uint32_t retrace_count = 1;
};

// The frames shown before the game starts: the console's standard NTSC low-resolution
// mode and two 320 x 240 16-bit framebuffers.
inline constexpr std::uint32_t placeholder_framebuffer_first = 0x80700000;
inline constexpr std::uint32_t placeholder_framebuffer_second = 0x80725800;
// The built-in mode, in the layout of an OSViMode record in RDRAM.
const std::uint8_t* placeholder_vi_mode();

// Stores the pair for events 4, 5, 6 and 9; other event numbers are ignored.
void set_event_message(std::uint32_t event, std::uint32_t mq, std::uint32_t msg);

// The game's calls change the next state; it becomes current at the next retrace.
void set_vi_event(std::uint32_t mq, std::uint32_t msg, std::uint32_t retrace_count);
void set_vi_mode(std::uint8_t* rdram, std::uint32_t mode);
void set_vi_framebuffer(std::uint32_t framebuffer);
void set_vi_black(bool active);
void set_vi_special_features(std::uint32_t features);
std::uint32_t get_vi_current_framebuffer();

// Post the registered message of that event, when a queue is registered.
void send_si_message();
void send_sp_event();
void send_dp_event();

// What the VI thread carries from one retrace to the next.
struct ViTickState {
    std::uint64_t tick_count = 0;
    std::uint32_t message_countdown = 1;
    bool placeholder_toggle = false;
    ViRegs regs{};  // computed at the last retrace that had a mode
};

// One retrace, after the wait: placeholder frame before the game starts, the screen
// update for the Gfx thread, the new register block and state, the VI and AI messages,
// and the vertical-interrupt callback.
void vi_tick(ViTickState& state);

// The retrace timing, from nanoseconds on the steady clock.
std::uint64_t vi_deadline(std::uint64_t tick_count, std::uint64_t start_ns, std::uint64_t now_ns);
std::uint64_t vi_tick_count(std::uint64_t ns_since_start);

// Body of the "VI Thread": 60 retraces a second until the exit flag is set.
void vi_thread_func();

// Joins the Gfx, VI and SP task threads started by init_events.
void join_event_threads();

}  // namespace ostrel
