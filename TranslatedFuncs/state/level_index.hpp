#pragma once
// The level index (level entry 8) as its readers hold it while they look: chunk 0 the codes
// (a count at +4, the codes from +8), chunk 1 the 20-byte entries from +8, entry i of code
// i. The count is cut to what both chunks hold; the handle is released when it goes.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::level_index {

inline constexpr std::uint32_t tag_level_table = 0x800FAB34;
inline constexpr std::uint32_t tag_index = 0x800FAEF0;
inline constexpr std::uint32_t level_entry = 8;

// Index entry, 20 bytes.
inline constexpr std::uint32_t entry_size = 20;
inline constexpr std::uint32_t entry_heading = 0x0C;  // f32
inline constexpr std::uint32_t entry_id = 0x10;       // s16
inline constexpr std::uint32_t entry_scene_record = 0x12;  // u16

class Index {
public:
    // Loads the index of the level whose key the world keeps, for `owner`.
    Index(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner);
    ~Index();
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    std::uint32_t count() const { return count_; }
    std::uint32_t codes() const { return codes_; }
    std::uint32_t code(const std::uint8_t* rdram, std::uint32_t i) const;
    std::uint32_t entry(std::uint32_t i) const { return entries_ + entry_size * i; }

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t handle_ = 0;
    std::uint32_t codes_ = 0;
    std::uint32_t entries_ = 0;
    std::uint32_t count_ = 0;
};

}  // namespace game::level_index
