/*
 * Gathers mouse motion under one mutex and applies it when the game reads its aim. add_mouse_delta
 * sums the deltas. varkon_read_mouse_aim takes and zeroes the sum and turns the yaw directly. The
 * pitch is moved either directly or, when the game steers toward a pitch target, as an offset kept
 * on top of that target between reads.
 */
#include "aim.hpp"

#include <bit>
#include <mutex>

#include "platform/time.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"

namespace varkon {

namespace {

constexpr std::uint64_t stale_motion_ns = 150000000;
constexpr std::uint64_t stale_pitch_offset_ns = 500000000;

std::mutex aim_mutex;
float motion_x = 0.0f;
float motion_y = 0.0f;
std::uint64_t last_read_ns = 0;
float last_pitch_offset = 0.0f;

// The upper bound wins when the bounds cross.
float clamp(float value, float lower, float upper) {
    if (value > upper) return upper;
    return value > lower ? value : lower;
}

}  // namespace

void add_mouse_delta(float dx, float dy) {
    const std::uint64_t now = platform::now_ns();
    std::lock_guard lock(aim_mutex);
    // Motion gathered before a gap of more than 150 ms since the last read is dropped. With
    // last_read_ns at 0, the first delta starts from an empty sum.
    if (now - last_read_ns > stale_motion_ns) {
        motion_x = 0.0f;
        motion_y = 0.0f;
    }
    motion_x += dx;
    motion_y += dy;
}

void varkon_read_mouse_aim(std::uint8_t* rdram, std::uint32_t yaw_address, float yaw_scale, std::uint32_t pitch_address,
                           float pitch_scale, std::uint64_t* pitch_target, float pitch_min, float pitch_max) {
    const std::uint64_t now = platform::now_ns();
    std::lock_guard lock(aim_mutex);
    const std::uint64_t since_last_read = now - last_read_ns;
    last_read_ns = now;
    const float tx = motion_x;
    const float ty = motion_y;
    motion_x = 0.0f;
    motion_y = 0.0f;

    if (tx != 0.0f) {
        vexo::store_f32(rdram, yaw_address, vexo::load_f32(rdram, yaw_address) + tx * aim_radians_per_unit * yaw_scale);
    }
    // Positive y motion lowers the pitch. For example, 10 units at scale 1 give -0.0209 radians.
    const float d = pitch_scale * (ty * -aim_radians_per_unit);
    const float pitch = vexo::load_f32(rdram, pitch_address);

    if (pitch_target == nullptr) {
        if (d != 0.0f) vexo::store_f32(rdram, pitch_address, clamp(pitch + d, pitch_min, pitch_max));
        return;
    }
    // The target is the float held in the low 32 bits of the register slot.
    const float target = std::bit_cast<float>(static_cast<std::uint32_t>(*pitch_target));
    // The kept offset is dropped after 500 ms without a read, or when the pitch reads 0 while an
    // offset was held.
    const bool offset_stale = since_last_read > stale_pitch_offset_ns || (pitch == 0.0f && last_pitch_offset != 0.0f);
    const float offset = offset_stale ? 0.0f : last_pitch_offset;
    // The offset is bounded so that target + offset stays in range. For example, with target 0.5
    // and pitch_max 0.6, the offset is at most 0.1.
    const float new_offset = clamp(d + offset, pitch_min - target, pitch_max - target);
    last_pitch_offset = new_offset;
    // Only the change in offset is added to the current pitch, so an offset already applied is not
    // applied again.
    if (const float change = new_offset - offset; change != 0.0f) {
        vexo::store_f32(rdram, pitch_address, clamp(pitch + change, pitch_min, pitch_max));
    }
    *pitch_target = vexo::sign_extend(std::bit_cast<std::uint32_t>(clamp(target + new_offset, pitch_min, pitch_max)));
}

}  // namespace varkon
