/*
 * Answers the game's controller calls from the host input callbacks: port status, button and stick
 * reads, and the rumble pak. Until init_controllers sets the port count, status calls write
 * nothing and reads mark every pad as not responding. A read has two halves: start_controller_read
 * refreshes host input and posts the SI message, then get_controller_read_data fetches the pads
 * for store_controller_read_data to copy into the game's array.
 */
#include "ostrel/controllers.hpp"

#include <algorithm>
#include <cmath>

#include "ostrel/callbacks.hpp"
#include "ostrel/events.hpp"
#include "vexo/memory.hpp"

namespace ostrel {

namespace {

// 0 until osContInit.
std::uint32_t controller_count = 0;

// Writes one port's status; true when a device answers.
bool write_port_status(std::uint8_t* rdram, std::uint32_t status_array, std::uint32_t port) {
    const std::uint32_t entry = status_array + port * cont_status::size;
    const auto query_device = input_callbacks().query_device;
    // With no query callback, every port counts as empty.
    const input::DeviceInfo device = query_device ? query_device(port) : input::DeviceInfo{0, 0};
    if (device.connected_device == 0) {
        vexo::store_u8(rdram, entry + cont_status::error, cont_error_no_response);
        return false;
    }
    // Only device kind 1 is reported as a joyport controller; any other device that answers gets
    // type 0.
    vexo::store_u16(rdram, entry + cont_status::type, device.connected_device == 1 ? controller_type_joyport : 0);
    vexo::store_u8(rdram, entry + cont_status::status, device.connected_pak != 0 ? cont_status_pak_plugged : 0);
    vexo::store_u8(rdram, entry + cont_status::error, 0);
    return true;
}

std::int32_t set_motor(std::uint8_t* rdram, std::uint32_t pfs, bool on) {
    // A pfs that init_motor did not accept still has status 0, so it is refused before the host is
    // asked; a missing rumble callback still returns ok.
    if ((vexo::load_s32(rdram, pfs + os_pfs::status) & pfs_status_motor_initialised) == 0) return pfs_result::invalid;
    if (const auto rumble = input_callbacks().set_controller_rumble) {
        rumble(static_cast<std::uint32_t>(vexo::load_s32(rdram, pfs + os_pfs::channel)), on);
    }
    return pfs_result::ok;
}

}  // namespace

std::int32_t init_controllers(std::uint8_t* rdram, std::uint32_t, std::uint8_t* bit_pattern,
                              std::uint32_t status_array) {
    // Every port is scanned, and a port's bit is set only when its device answers; e.g. devices on
    // ports 0 and 2 give 0x05.
    controller_count = controller_ports;
    std::uint8_t pattern = 0;
    for (std::uint32_t port = 0; port < controller_count; ++port) {
        if (write_port_status(rdram, status_array, port)) pattern |= static_cast<std::uint8_t>(1u << port);
    }
    *bit_pattern = pattern;
    return 0;
}

void get_controller_status(std::uint8_t* rdram, std::uint32_t status_array) {
    for (std::uint32_t port = 0; port < controller_count; ++port) write_port_status(rdram, status_array, port);
}

std::int32_t start_controller_query(std::uint32_t) {
    send_si_message();
    return 0;
}

std::int32_t start_controller_read(std::uint32_t) {
    if (const auto refresh = input_callbacks().refresh_input) refresh();
    send_si_message();
    return 0;
}

void map_stick(float x, float y, std::int8_t& stick_x, std::int8_t& stick_y) {
    const float angle = std::atan2(y, x);
    // Folds the angle into its distance from the nearest axis, at most an eighth of a turn, so one
    // edge formula serves all directions. Adding a full turn first keeps fmod's argument positive.
    float d = std::fmod(angle + 6.2831855f, 1.5707964f);
    if (d > 0.7853982f) d = 1.5707964f - d;
    const float edge = 80.7239f / std::sin(3.1415927f - d - 1.3941457f);
    // Host input longer than 1 is clamped, so (0.6, 0.8) and (3, 4) give the same stick values;
    // the casts truncate toward zero.
    const float magnitude = std::min(1.0f, std::sqrt(x * x + y * y));
    stick_x = static_cast<std::int8_t>(static_cast<int>(std::cos(angle) * edge * magnitude));
    stick_y = static_cast<std::int8_t>(static_cast<int>(std::sin(angle) * edge * magnitude));
}

void get_controller_read_data(ControllerPad (&pads)[controller_ports]) {
    const auto read_controller = input_callbacks().read_controller;
    for (std::uint32_t port = 0; port < controller_ports; ++port) {
        ControllerPad& pad = pads[port];
        // Ports beyond the initialised count, which before osContInit means all of them, are
        // marked not responding without asking the host.
        if (port >= controller_count) {
            pad.error = cont_error_no_response;
            continue;
        }
        std::uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
        // A missing read callback, or one that returns false, also counts as no response, and the
        // pad's other fields keep their earlier values.
        if (read_controller == nullptr || !read_controller(port, &buttons, &x, &y)) {
            pad.error = cont_error_no_response;
            continue;
        }
        pad.error = 0;
        pad.button = buttons;
        map_stick(x, y, pad.stick_x, pad.stick_y);
    }
}

void store_controller_read_data(std::uint8_t* rdram, std::uint32_t pad_array,
                                const ControllerPad (&pads)[controller_ports]) {
    for (std::uint32_t port = 0; port < controller_ports; ++port) {
        const ControllerPad& pad = pads[port];
        // The RDRAM entry of a pad with an error is left as it was, error byte included.
        if (pad.error != 0) continue;
        const std::uint32_t entry = pad_array + port * cont_pad::size;
        vexo::store_u16(rdram, entry + cont_pad::button, pad.button);
        vexo::store_u8(rdram, entry + cont_pad::stick_x, static_cast<std::uint8_t>(pad.stick_x));
        vexo::store_u8(rdram, entry + cont_pad::stick_y, static_cast<std::uint8_t>(pad.stick_y));
        vexo::store_u8(rdram, entry + cont_pad::error, 0);
    }
}

std::int32_t init_motor(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t pfs, std::int32_t channel) {
    // These fields are written before any check, so a failed init leaves status 0 and the later
    // start_motor and stop_motor calls return invalid.
    vexo::store_u32(rdram, pfs + os_pfs::queue, queue);
    vexo::store_u32(rdram, pfs + os_pfs::channel, static_cast<std::uint32_t>(channel));
    vexo::store_u8(rdram, pfs + os_pfs::activebank, 255);
    vexo::store_u32(rdram, pfs + os_pfs::status, 0);

    const auto query_device = input_callbacks().query_device;
    if (query_device == nullptr) return pfs_result::controller_failure;
    const input::DeviceInfo device = query_device(static_cast<std::uint32_t>(channel));
    // The checks run in order: no controller, then no pak, then a pak other than kind 1. Only a
    // call that passes all three marks the motor initialised.
    if (device.connected_device != 1) return pfs_result::controller_failure;
    if (device.connected_pak == 0) return pfs_result::no_pak;
    if (device.connected_pak != 1) return pfs_result::wrong_device;
    vexo::store_u32(rdram, pfs + os_pfs::status, static_cast<std::uint32_t>(pfs_status_motor_initialised));
    return pfs_result::ok;
}

std::int32_t start_motor(std::uint8_t* rdram, std::uint32_t pfs) { return set_motor(rdram, pfs, true); }
std::int32_t stop_motor(std::uint8_t* rdram, std::uint32_t pfs) { return set_motor(rdram, pfs, false); }

}  // namespace ostrel

// Puts 0 in v0 for every call and never reads the arguments.
void osPfsIsPlug_native(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] = 0; }
