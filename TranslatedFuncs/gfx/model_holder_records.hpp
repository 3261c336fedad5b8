#pragma once
// The fields of a model holder record (a placed model object) through which its model's
// two resources are found: the model file's key and the chunk keys of the loaded
// variant.

#include <cstdint>

namespace game::model_holder {

inline constexpr std::uint32_t model_key = 0x50;       // u32: cartridge address of the model file
inline constexpr std::uint32_t loaded_variant = 0x54;  // s32: variant whose chunk keys are below, -1 none
inline constexpr std::uint32_t chunk_a_key = 0x58;     // u32: 0 = none
inline constexpr std::uint32_t chunk_a_size = 0x5C;
inline constexpr std::uint32_t chunk_b_key = 0x60;     // u32: 0 = none
inline constexpr std::uint32_t chunk_b_size = 0x64;

}  // namespace game::model_holder

namespace game::model_callbacks {

// Load callbacks handed to the resource cache for the two resources of a model.
inline constexpr std::uint32_t trim_with_end_marker = 0x0025DC8C;  // gfx_res_cb_trim_end
inline constexpr std::uint32_t compile_model = 0x0025DC50;         // gfx_res_cb_model

}  // namespace game::model_callbacks
