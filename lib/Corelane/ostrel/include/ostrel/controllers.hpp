#pragma once
// The console's controller calls (osContInit, queries, reads and the rumble pak),
// answered from the port's input callbacks, which ostrel::input::set_callbacks stores
// (callbacks.hpp).

#include <cstdint>

#include "ostrel/records/controller_pak.hpp"
#include "ostrel/records/controllers.hpp"
#include "vexo/game_function.hpp"

namespace ostrel {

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
// osContGetReadData core: fills the records of the initialised ports; before osContInit
// every port reads as absent (errno 8).
void get_controller_read_data(ControllerPad (&pads)[controller_ports]);
// Copies the records of ports that answered into the game's OSContPad array; the
// entries of the others keep what they held.
void store_controller_read_data(std::uint8_t* rdram, std::uint32_t pad_array,
                                const ControllerPad (&pads)[controller_ports]);

// The console's stick reading for a host stick position (x, y in -1 to 1, y up): the
// unit circle mapped onto the console's octagonal gate.
void map_stick(float x, float y, std::int8_t& stick_x, std::int8_t& stick_y);

// Rumble pak: osMotorInit, osMotorStart and osMotorStop cores; results are pfs_result codes.
std::int32_t init_motor(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t pfs, std::int32_t channel);
std::int32_t start_motor(std::uint8_t* rdram, std::uint32_t pfs);
std::int32_t stop_motor(std::uint8_t* rdram, std::uint32_t pfs);

}  // namespace ostrel

// Called by the game's controller code in place of its pak-presence test: v0 = 0, and the
// bit pattern at a1 is left alone.
VEXO_GAME_FUNCTION_ATTRIBUTES void osPfsIsPlug_native(std::uint8_t* rdram, MipsContext* ctx);
