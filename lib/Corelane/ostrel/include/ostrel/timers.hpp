#pragma once
// The console's timers (osSetTimer): one-shot and periodic timers whose messages the
// "Timer Thread" posts when they are due.

#include <cstdint>

namespace ostrel {

// OSTimer fields the runtime uses. The game's next/prev links at +0x00 and +0x04 are
// not used. The two 64-bit fields are read and written as native 64-bit values over the
// host bytes of their two words (use load_timer_u64 / store_timer_u64), so the game's
// word view of them is swapped.
namespace os_timer {
inline constexpr std::uint32_t interval = 0x08;  // u64, period in counts; 0 = one-shot
inline constexpr std::uint32_t value = 0x10;     // u64, absolute expiry in counts since start
inline constexpr std::uint32_t mq = 0x18;        // u32, game address of the message queue
inline constexpr std::uint32_t msg = 0x1C;       // u32
}  // namespace os_timer

std::uint64_t load_timer_u64(const std::uint8_t* rdram, std::uint32_t field);
void store_timer_u64(std::uint8_t* rdram, std::uint32_t field, std::uint64_t value);

// osSetTimer core: arms the timer to expire `countdown` counts from now (`interval` when
// the countdown is 0) and then every `interval` counts from each firing. The timer thread
// works on a copy of each arming. Arming a timer that is still armed replaces its earlier
// arming; only a firing of the earlier one that is already under way still posts its
// message. Expiries saturate at the largest count, so a countdown or period too long to
// reach never fires. Returns 0.
std::int32_t set_timer(std::uint8_t* rdram, std::uint32_t timer, std::uint64_t countdown, std::uint64_t interval,
                       std::uint32_t mq, std::uint32_t msg);

// Starts the "Timer Thread". It ends within a few milliseconds of vexo::request_exit;
// join_timer_thread waits for that (call it after requesting exit, before RDRAM goes).
void init_timers(std::uint8_t* rdram);
void join_timer_thread();

// Body of the "Timer Thread".
void timer_thread_func(std::uint8_t* rdram);

}  // namespace ostrel
