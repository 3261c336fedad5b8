#pragma once
// Reads and writes of the fields of the current camera sequence record.

#include <cstdint>

#include "sequence_records.hpp"
#include "vexo/memory.hpp"

namespace game::sequence {

inline std::uint32_t record(const std::uint8_t* rdram) { return vexo::load_u32(rdram, current_record); }

inline std::uint32_t field(const std::uint8_t* rdram, std::uint32_t offset) {
    return vexo::load_u32(rdram, record(rdram) + offset);
}
inline std::int32_t field_s32(const std::uint8_t* rdram, std::uint32_t offset) {
    return vexo::load_s32(rdram, record(rdram) + offset);
}
inline float field_f32(const std::uint8_t* rdram, std::uint32_t offset) {
    return vexo::load_f32(rdram, record(rdram) + offset);
}
inline void set_field(std::uint8_t* rdram, std::uint32_t offset, std::uint32_t value) {
    vexo::store_u32(rdram, record(rdram) + offset, value);
}
inline void set_field_f32(std::uint8_t* rdram, std::uint32_t offset, float value) {
    vexo::store_f32(rdram, record(rdram) + offset, value);
}

// A record pointer of 0 means no record: no sequence is running.
inline bool is_active(const std::uint8_t* rdram) { return record(rdram) != 0 && field(rdram, active) != 0; }

}  // namespace game::sequence
