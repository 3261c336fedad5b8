#pragma once
// The console's controller calls (osContInit, queries, reads and the rumble pak),
// answered from the port's input callbacks, which ostrel::input::set_callbacks stores
// (callbacks.hpp).

#include <cstdint>

#include "vexo/game_function.hpp"

namespace ostrel {

inline constexpr std::uint32_t controller_ports = 4;

// OSContStatus, one per port.
namespace cont_status {
inline constexpr std::uint32_t size = 4;
inline constexpr std::uint32_t type = 0x0;    // u16
inline constexpr std::uint32_t status = 0x2;  // u8
inline constexpr std::uint32_t error = 0x3;   // u8, the console's errno
}  // namespace cont_status

// OSContPad, one per port.
namespace cont_pad {
inline constexpr std::uint32_t size = 6;
inline constexpr std::uint32_t button = 0x0;   // u16
inline constexpr std::uint32_t stick_x = 0x2;  // s8
inline constexpr std::uint32_t stick_y = 0x3;  // s8
inline constexpr std::uint32_t error = 0x4;    // u8, the console's errno
}  // namespace cont_pad

// OSPfs fields the rumble calls use.
namespace os_pfs {
inline constexpr std::uint32_t status = 0x00;      // s32
inline constexpr std::uint32_t queue = 0x04;       // u32
inline constexpr std::uint32_t channel = 0x08;     // s32
inline constexpr std::uint32_t activebank = 0x65;  // u8
}  // namespace os_pfs

inline constexpr std::uint16_t controller_type_joyport = 5;  // absolute stick on a joyport
inline constexpr std::uint8_t cont_status_pak_plugged = 1;
inline constexpr std::uint8_t cont_error_no_response = 8;
inline constexpr std::int32_t pfs_status_motor_initialised = 8;

// Results of the rumble calls.
inline constexpr std::int32_t motor_ok = 0;
inline constexpr std::int32_t motor_no_pak = 1;
inline constexpr std::int32_t motor_controller_failure = 4;
inline constexpr std::int32_t motor_invalid = 5;
inline constexpr std::int32_t motor_wrong_device = 11;

// One port's read data, as the host fills it.
struct ControllerPad {
    std::uint16_t button;
    std::int8_t stick_x;
    std::int8_t stick_y;
    std::uint8_t error;
};

// osContInit core: four ports from now on; writes each port's status and sets bit n of
// the pattern for every port with a device. Returns 0.
std::int32_t init_controllers(std::uint8_t* rdram, std::uint32_t queue, std::uint8_t* bit_pattern,
                              std::uint32_t status_array);
// osContGetQuery core.
void get_controller_status(std::uint8_t* rdram, std::uint32_t status_array);
// osContStartQuery / osContStartReadData cores: post the SI message; return 0.
std::int32_t start_controller_query(std::uint32_t queue);
std::int32_t start_controller_read(std::uint32_t queue);
// osContGetReadData core: fills the records of the initialised ports.
void get_controller_read_data(ControllerPad (&pads)[controller_ports]);
// Copies the records of ports that answered into the game's OSContPad array; the
// entries of the others keep what they held.
void store_controller_read_data(std::uint8_t* rdram, std::uint32_t pad_array,
                                const ControllerPad (&pads)[controller_ports]);

// The console's stick reading for a host stick position (x, y in -1 to 1, y up): the
// unit circle mapped onto the console's octagonal gate.
void map_stick(float x, float y, std::int8_t& stick_x, std::int8_t& stick_y);

// Rumble pak: osMotorInit, osMotorStart and osMotorStop cores.
std::int32_t init_motor(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t pfs, std::int32_t channel);
std::int32_t start_motor(std::uint8_t* rdram, std::uint32_t pfs);
std::int32_t stop_motor(std::uint8_t* rdram, std::uint32_t pfs);

}  // namespace ostrel

// Called by the game's controller code in place of its pak-presence test: v0 = 0, and the
// bit pattern at a1 is left alone.
VEXO_GAME_FUNCTION_ATTRIBUTES void osPfsIsPlug_native(std::uint8_t* rdram, MipsContext* ctx);
