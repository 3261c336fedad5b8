#pragma once
// Models in RDRAM for the drawing tests: a chunked model block whose parts each hold a
// 32-byte material record (chunk 0) and a display list (chunk 1), behind a model handle.

#include <cstdint>
#include <set>
#include <vector>

#include "dl_words.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace draw_test {

struct PartLayout {
    std::uint32_t flags = 0;
    std::uint16_t sort_id = 0;
    std::uint8_t kind = 0;                // material byte +6
    std::uint16_t scale_s = 0;
    std::uint16_t scale_t = 0;
    std::vector<std::uint32_t> list = {0xDF000000, 0};  // display-list words
};

struct Model {
    std::uint32_t handle;
    std::uint32_t block;
    std::vector<std::uint32_t> materials;
    std::vector<std::uint32_t> lists;
};

// Markers that fakes append in place of the commands of a material or lights set-up:
// w0 the marker (with the low half of the lights record), w1 the material record.
// The model-source block every test model draws with, and its chunk 0 (the default
// segment-2 base).
inline constexpr std::uint32_t source_handle = 0x80400000;
inline constexpr std::uint32_t source_base = 0x80400100;

inline constexpr std::uint32_t material_marker = 0xAA000000;
inline constexpr std::uint32_t lights_marker = 0xAB000000;

struct MaterialCall {
    std::uint32_t record;
    std::int32_t selector;
    bool operator==(const MaterialCall&) const = default;
};

class ModelTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        make_source(source_handle, source_base);
    }

    // Fakes of gfx_material (which fails for the records in `failing`) and gfx_lights that
    // append markers; the material calls are kept in `materials`.
    void mark_materials_and_lights() {
        fake(game::gfx_material, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t record = vexo::arg_u32(c, 0);
            materials.push_back({record, static_cast<std::int32_t>(c->gpr[vexo::reg::a1])});
            game::dl::append(r, material_marker, record);
            vexo::return_s32(c, failing.count(record) ? 0 : 1);
        });
        fake(game::gfx_lights, [](std::uint8_t* r, MipsContext* c) {
            game::dl::append(r, lights_marker | (vexo::arg_u32(c, 1) & 0xFFFF), vexo::arg_u32(c, 2));
        });
    }

    std::vector<MaterialCall> materials;
    std::set<std::uint32_t> failing;

    // The frame's list starts at the capture buffer with room for `capacity` commands.
    void give_list_room(std::uint32_t capacity, std::uint32_t start = display_list_buffer) {
        constexpr std::uint32_t frame_record = 0x80480000;
        put_u32(0x8013DC68, frame_record);
        put_u32(frame_record + 0x114, start);
        put_u32(0x801149D4, capacity);
    }

    // The model block at `block`, its handle word just below it.
    Model make_model(std::uint32_t block, const std::vector<PartLayout>& parts) {
        Model model{block - 8, block, {}, {}};
        put_u32(model.handle, block);
        const auto n = static_cast<std::uint32_t>(parts.size());
        std::uint32_t offset = 4 + 4 * (n + 1);
        put_u32(block, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            put_u32(block + 4 + 4 * i, offset);
            offset += write_part(block + offset, parts[i], model);
        }
        put_u32(block + 4 + 4 * n, offset);
        return model;
    }

    // A model-source block whose chunk 0 lies at `base`.
    std::uint32_t make_source(std::uint32_t handle, std::uint32_t base) {
        const std::uint32_t block = handle + 8;
        put_u32(handle, block);
        put_u32(block, 1);
        put_u32(block + 4, base - block);
        put_u32(block + 8, base - block + 0x40);
        return handle;
    }

private:
    std::uint32_t write_part(std::uint32_t at, const PartLayout& layout, Model& model) {
        constexpr std::uint32_t header = 16;
        const std::uint32_t material = at + header;
        const std::uint32_t list = material + 32;
        const auto list_bytes = static_cast<std::uint32_t>(4 * layout.list.size());
        put_u32(at, 2);
        put_u32(at + 4, header);
        put_u32(at + 8, header + 32);
        put_u32(at + 12, header + 32 + list_bytes);
        put_u32(material, layout.flags);
        put_u16(material + 4, layout.sort_id);
        put_u8(material + 6, layout.kind);
        put_u16(material + 0x18, layout.scale_s);
        put_u16(material + 0x1A, layout.scale_t);
        for (std::size_t w = 0; w < layout.list.size(); ++w) put_u32(list + 4 * static_cast<std::uint32_t>(w), layout.list[w]);
        model.materials.push_back(material);
        model.lists.push_back(list);
        return header + 32 + list_bytes;
    }
};

}  // namespace draw_test
