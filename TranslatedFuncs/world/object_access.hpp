#pragma once
// Reads every object-world routine makes of an object record: its class byte, type record,
// type kind and flags word.

#include <cstdint>

#include "object_records.hpp"
#include "type_records.hpp"
#include "vexo/memory.hpp"

namespace game::object {

inline std::uint8_t class_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u8(rdram, obj + record_class);
}

inline std::uint32_t type_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u32(rdram, obj + type_record);
}

inline std::int32_t kind_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_s32(rdram, type_of(rdram, obj) + type_record::kind);
}

inline std::uint32_t flags_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u32(rdram, obj + flags);
}

inline bool is_dead(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_s32(rdram, obj + hit_points) <= 0;
}

}  // namespace game::object
