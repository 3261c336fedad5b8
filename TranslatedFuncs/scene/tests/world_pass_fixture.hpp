#pragma once
// A world record with loaded cells whose run-time blocks hold cell models and objects, their
// type records, a camera whose frustum box and planes take in the origin, and fakes of the
// routines the world passes call that leave marker commands in the captured list.

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "game/variables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace scene_test {

class WorldPassFixture : public testkit::GameTest {
protected:
    static constexpr std::uint32_t world = 0x8013DC70;
    static constexpr std::uint32_t camera = 0x80700000;
    static constexpr std::uint32_t owner = 0x80710000;
    static constexpr std::uint32_t arena = 0x80500000;
    static constexpr std::uint32_t mode_word = 0x801659C0;
    static constexpr std::uint32_t piece = 0x1;  // the kind bit both masks take

    // Markers the fakes write: {marker, element}.
    static constexpr std::uint32_t faded_draw = 0x11000000;
    static constexpr std::uint32_t object_draw = 0x12000000;
    static constexpr std::uint32_t flush = 0x13000000;
    static constexpr std::uint32_t type_draw = 0x14000000;

    struct Cell {
        std::uint32_t handle = 0;
        std::uint32_t entry = 0;
        std::vector<std::uint32_t> models;
        std::vector<std::uint32_t> objects;
    };

    void SetUp() override {
        GameTest::SetUp();
        next_ = arena;
        put_u32(0x800FAC90, piece);  // mode 0 masks at index 0
        put_u32(0x800FACBC, piece);
        put_u32(world + 0x94, type_ids({}));
        put_box(camera + 0x350, -100.0f, 100.0f);  // planes all {0, 0, 0, 0}: everything inside
    }

    std::uint32_t alloc(std::uint32_t bytes) {
        const std::uint32_t at = next_;
        next_ += (bytes + 7) & ~7u;
        return at;
    }

    // A type id table in a heap block whose used word, like the allocator's, counts its
    // 32-byte header and rounds up to 16.
    std::uint32_t type_ids(const std::vector<std::uint16_t>& ids) {
        const std::uint32_t bytes = (8 + 2 * static_cast<std::uint32_t>(ids.size()) + 15) & ~15u;
        const std::uint32_t table = alloc(32 + bytes) + 32;
        put_u32(table - 32 + 0x10, 32 + bytes);
        put_u32(table, 2);
        put_u32(table + 4, static_cast<std::uint32_t>(ids.size()));
        for (std::uint32_t i = 0; i < ids.size(); ++i) put_u16(table + 8 + 2 * i, ids[i]);
        return table;
    }

    std::uint32_t type_record(std::uint32_t kind_bits, std::uint32_t kind = 0, std::uint32_t event_bits = 0) {
        const std::uint32_t type = alloc(0x40);
        put_u32(type, kind);
        put_u32(type + 4, kind_bits);
        put_u32(type + 0x18, event_bits);
        return type;
    }

    void put_box(std::uint32_t at, float low, float high) {
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            put_f32(at + 4 * axis, low);
            put_f32(at + 12 + 4 * axis, high);
        }
    }

    // A run-time cell block {4 chunks: models, objects, no volumes, empty sub-block} behind a
    // handle; models and objects get no type, a box around the origin and the object's
    // may-be-drawn flag.
    Cell make_cell(std::uint32_t models, std::uint32_t objects) {
        Cell cell;
        const std::uint32_t models_size = 8 + 312 * models;
        const std::uint32_t objects_size = 8 + 464 * objects;
        const std::uint32_t block = alloc(24 + models_size + objects_size + 8);
        const std::uint32_t objects_at = 24 + models_size;
        const std::uint32_t volumes_at = objects_at + objects_size;
        put_u32(block, 4);
        put_u32(block + 4, 24);
        put_u32(block + 8, objects_at);
        put_u32(block + 12, volumes_at);
        put_u32(block + 16, volumes_at + 8);
        put_u32(block + 20, volumes_at + 8);
        put_u32(block + 24, 312);
        put_u32(block + 28, models);
        put_u32(block + objects_at, 464);
        put_u32(block + objects_at + 4, objects);
        put_u32(block + volumes_at, 192);
        for (std::uint32_t k = 0; k < models; ++k) {
            cell.models.push_back(block + 32 + 312 * k);
            put_box(cell.models.back() + 0x108, -1.0f, 1.0f);
        }
        for (std::uint32_t k = 0; k < objects; ++k) {
            cell.objects.push_back(block + objects_at + 8 + 464 * k);
            put_box(cell.objects.back() + 0x184, -1.0f, 1.0f);
            put_u16(cell.objects.back() + 0x1A4, 0x2);
        }
        cell.handle = alloc(28);
        put_u32(cell.handle, block);
        cell.entry = alloc(20);
        put_f32(cell.entry, -10.0f);
        put_f32(cell.entry + 4, -10.0f);
        put_f32(cell.entry + 8, 10.0f);
        put_f32(cell.entry + 12, 10.0f);
        return cell;
    }

    // The cell appended to the loaded-cell table.
    Cell load_cell(std::uint32_t models, std::uint32_t objects, std::int16_t column = 0, std::int16_t row = 0) {
        Cell cell = make_cell(models, objects);
        const std::uint32_t i = u32_at(world + 0x15C4);
        const std::uint32_t at = world + 0x15C8 + 12 * i;
        put_u32(at, cell.handle);
        put_u32(at + 4, cell.entry);
        put_u16(at + 8, static_cast<std::uint16_t>(column));
        put_u16(at + 10, static_cast<std::uint16_t>(row));
        put_u32(world + 0x15C4, i + 1);
        return cell;
    }

    void put_model(std::uint32_t model, std::uint32_t type, std::uint16_t flags = 0, std::uint16_t switch_id = 0) {
        put_u32(model + 0x18, type);
        put_u16(model + 0x124, flags);
        put_u16(model + 0x12E, switch_id);
    }

    std::vector<std::uint32_t> world_list(std::uint32_t slots, std::uint32_t count) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < u32_at(world + count); ++i) out.push_back(u32_at(world + slots + 4 * i));
        return out;
    }
    std::vector<std::uint32_t> model_list() const { return world_list(0x10C0, 0x10BC); }
    std::vector<std::uint32_t> emitters() const { return world_list(0xB4C, 0xC4C); }

    // The drawing routines leave {marker, element}; the rest of the frame's calls are noted.
    void fake_draw_routines() {
        marker(game::obj_model_draw_lod, faded_draw);
        marker(game::obj_model_draw_type, type_draw);
        marker(game::gfx_draw_obj_model, object_draw);
        fake(game::gfx_draw_model_pair, [](std::uint8_t* ram, MipsContext*) { append(ram, flush, 0); });
        fake(game::obj_reload_model, [](std::uint8_t*, MipsContext*) {});
    }

    void fake_world_updates() {
        fake(game::bigrec_find_by_camera, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), camera);
            vexo::return_s32(c, static_cast<std::int32_t>(owner_));
        });
        note(game::view_weather_update, "weather");
        note(game::view_water_step, "water");
        note(game::scene_countdown_step, "countdown");
        fake(game::current_rec_field38, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    }

    std::uint32_t owner_ = 0;  // what bigrec_find_by_camera answers
    std::vector<std::string> calls;

    static void append(std::uint8_t* ram, std::uint32_t w0, std::uint32_t w1) {
        const std::uint32_t at = vexo::load_u32(ram, game::variables::display_list_pointer);
        vexo::store_u32(ram, at, w0);
        vexo::store_u32(ram, at + 4, w1);
        vexo::store_u32(ram, game::variables::display_list_pointer, at + 8);
    }

private:
    void marker(MipsFunction function, std::uint32_t mark) {
        fake(function, [mark](std::uint8_t* ram, MipsContext* c) { append(ram, mark, vexo::arg_u32(c, 0)); });
    }
    void note(MipsFunction function, std::string what) {
        fake(function, [this, what](std::uint8_t*, MipsContext*) { calls.push_back(what); });
    }

    std::uint32_t next_ = arena;
};

}  // namespace scene_test
