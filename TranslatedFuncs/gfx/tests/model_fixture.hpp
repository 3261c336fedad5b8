#pragma once
// Compiled model blocks in RDRAM for the model tests: a counted block of parts, each a
// counted block of a 32-byte material record and a display list.

#include <cstdint>
#include <vector>

#include "texture_fixture.hpp"
#include "vexo/memory.hpp"

namespace gfx_test {

struct ModelPart {
    std::uint32_t texture_key = 0;  // material word +0x08
    std::vector<std::uint32_t> list;  // words, G_ENDDL added
};

// Writes the block at `at` and returns each part's material address.
inline std::vector<std::uint32_t> write_model(std::uint8_t* rdram, std::uint32_t at, const std::vector<ModelPart>& parts) {
    const auto n = static_cast<std::uint32_t>(parts.size());
    std::uint32_t next = align8(4 * (n + 2));
    std::vector<std::uint32_t> offsets, materials;
    for (const ModelPart& p : parts) {
        offsets.push_back(next);
        const std::uint32_t part = at + next;
        const auto list_bytes = static_cast<std::uint32_t>(4 * p.list.size() + 8);
        put_counted(rdram, part, {0x10, 0x30, 0x30 + list_bytes});
        for (std::uint32_t w = 0; w < 8; ++w) vexo::store_u32(rdram, part + 0x10 + 4 * w, 0);
        vexo::store_u32(rdram, part + 0x18, p.texture_key);
        materials.push_back(part + 0x10);
        for (std::uint32_t w = 0; w < p.list.size(); ++w) vexo::store_u32(rdram, part + 0x30 + 4 * w, p.list[w]);
        vexo::store_u32(rdram, part + 0x30 + list_bytes - 8, 0xDF000000);
        vexo::store_u32(rdram, part + 0x30 + list_bytes - 4, 0);
        next += align8(0x30 + list_bytes);
    }
    offsets.push_back(next);
    put_counted(rdram, at, offsets);
    return materials;
}

}  // namespace gfx_test
