#pragma once
// 32-bit generational ids of UI contexts and of the resources inside a context.
// Bits 0-11: slot in a page; 12-19: page; 20-29: generation (1 to 1023); 30: element flag.

#include <cstdint>

namespace vexoui {

namespace id_bits {
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kSlotsPerPage = 4096;
inline constexpr std::uint32_t kMaxPages = 256;
inline constexpr std::uint32_t kIndexMask = 0xFFFFFu;
inline constexpr int kGenerationShift = 20;
inline constexpr std::uint32_t kGenerationMask = 0x3FFu;
inline constexpr std::uint32_t kLastGeneration = 1023;
inline constexpr std::uint32_t kElementFlag = 1u << 30;

constexpr std::uint32_t index_of(std::uint32_t id) { return id & kIndexMask; }
constexpr std::uint32_t generation_of(std::uint32_t id) { return (id >> kGenerationShift) & kGenerationMask; }
constexpr std::uint32_t make(std::uint32_t index, std::uint32_t generation) {
    return index | (generation << kGenerationShift);
}
}  // namespace id_bits

class Element;
class Style;

struct ResourceId {
    std::uint32_t id = id_bits::kNone;

    // The object under this id in the thread's open context (any context): error 12 when none is
    // open, 13 when the id does not resolve; null for a reserved slot not yet filled.
    Style* get() const;
    // The same object when it is an element, else null.
    Element* get_element() const;

    bool is_none() const { return id == id_bits::kNone; }
    bool is_element() const { return !is_none() && (id & id_bits::kElementFlag) != 0; }
    friend bool operator==(ResourceId, ResourceId) = default;
};

}  // namespace vexoui
