#pragma once
// What the display-list injections remember between the calls of one frame and from
// frame to frame. Only the game thread that builds frames touches it.

#include <cstdint>

namespace varkon::dl {

// The longest list a frame may have; scans never reach further.
inline constexpr std::uint32_t max_frame_list_bytes = 0x40000;
inline constexpr std::uint32_t camera_slot_count = 4;

struct CameraSlot {
    float position[3] = {};
    float direction[3] = {};
    bool valid = false;
};

struct State {
    std::uint32_t pointer_address = 0;  // 0: unset
    std::uint8_t noop_opcode = 0;
    std::uint8_t end_opcode = 0;
    std::uint8_t branch_opcode = 0;
    std::uint32_t frame_start = 0;
    std::uint32_t header_position = 0;
    bool camera_cut = false;
    std::uint32_t camera_count = 0;
    CameraSlot cameras[camera_slot_count];
    bool hud_region_open = false;
};

State& state();

// The range lies in the committed console memory (display lists are outside input).
bool in_rdram(std::uint32_t address, std::uint64_t size);

// The game's display-list write position.
std::uint32_t write_position(const std::uint8_t* rdram);
// Appends commands at the write position (`words` pairs) and advances it; false, with
// nothing written, when they would not lie in console memory.
bool append(std::uint8_t* rdram, const std::uint32_t* words, std::uint32_t word_count);

}  // namespace varkon::dl
