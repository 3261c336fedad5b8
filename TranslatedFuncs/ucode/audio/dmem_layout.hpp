#pragma once
// Where the audio microcode keeps things in DMEM (addresses in the RSP's view).

#include <cstdint>

namespace ucode::audio {

// Microcode data from the cartridge.
inline constexpr std::uint32_t constant_vector = 0x000;  // C: element 4 ADPCM output scale, 5 residual weight, 6 keep factor
inline constexpr std::uint32_t jump_table = 0x010;       // 16 halfword handler addresses, opcodes 0-15
inline constexpr std::uint32_t nibble_masks = 0x030;     // four halfwords
inline constexpr std::uint32_t nibble_factors = 0x038;   // four halfwords
inline constexpr std::uint32_t envelope_start_weights = 0x050;    // W, signed
inline constexpr std::uint32_t envelope_start_fractions = 0x0B0;  // c, unsigned
inline constexpr std::uint32_t resampler_coefficients = 0x0C0;    // 64 rows of four s16

inline constexpr unsigned adpcm_output_scale_element = 4;
inline constexpr unsigned adpcm_residual_weight_element = 5;
inline constexpr unsigned keep_factor_element = 6;

// State the commands build.
inline constexpr std::uint32_t segment_table = 0x320;
inline constexpr std::uint32_t command_buffer = 0x380;
inline constexpr std::uint32_t command_chunk_size = 320;
inline constexpr std::uint32_t codebook = 0x4C0;  // ADPCM predictors (32 bytes each), or the A_POLEF coefficients
inline constexpr std::uint32_t buffer_area = 0x5C0;  // base of every DMEM-offset field
inline constexpr std::uint32_t staging = 0xF90;      // state records move through here
inline constexpr std::uint32_t resampler_record_address = 0xFD0;
inline constexpr std::uint32_t discard_buffer = 0xFE0;
inline constexpr std::uint32_t task_list_address = 0xFF0;
inline constexpr std::uint32_t task_list_length = 0xFF4;

// The parameter block.
inline constexpr std::uint32_t param_in = 0x360;
inline constexpr std::uint32_t param_out = 0x362;
inline constexpr std::uint32_t param_count = 0x364;
inline constexpr std::uint32_t param_left_start_volume = 0x366;
inline constexpr std::uint32_t param_right_start_volume = 0x368;
inline constexpr std::uint32_t param_dry_right = 0x36A;
inline constexpr std::uint32_t param_wet_left = 0x36C;
inline constexpr std::uint32_t param_wet_right = 0x36E;
inline constexpr std::uint32_t param_envelope = 0x370;  // eight halfwords, the A_ENVMIXER parameter vector
inline constexpr std::uint32_t param_left_target = 0x370;
inline constexpr std::uint32_t param_left_rate = 0x372;
inline constexpr std::uint32_t param_right_target = 0x376;
inline constexpr std::uint32_t param_right_rate = 0x378;
inline constexpr std::uint32_t param_dry_gain = 0x37C;
inline constexpr std::uint32_t param_wet_gain = 0x37E;
inline constexpr std::uint32_t param_loop_address = 0x370;  // shares its bytes with the left target and rate

// A command's 16-bit DMEM-offset field as a DMEM address.
constexpr std::uint32_t buffer_address(std::uint32_t offset) { return buffer_area + (offset & 0xFFFF); }

// Groups of `group_bytes` that cover `count` bytes.
constexpr std::uint32_t groups_of(std::uint32_t count, std::uint32_t group_bytes) {
    return (count + group_bytes - 1) / group_bytes;
}

}  // namespace ucode::audio
