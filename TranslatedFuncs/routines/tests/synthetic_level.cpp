// The synthetic level block: its geometry as collision meshes and display lists, its
// constants and the stand-ins of the services below the sweep passes.

#include "synthetic_level.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "../../support/abi.hpp"
#include "../../world/object_records.hpp"
#include "../../world/type_records.hpp"
#include "game/functions.hpp"
#include "testkit/gbi_commands.hpp"
#include "testkit/level_data.hpp"
#include "testkit/level_geometry.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace routines_test::synthetic {
namespace {

using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t world = 0x8013DC70;
constexpr std::uint32_t loaded_count = world + 0x15C4;
constexpr std::uint32_t loaded_entries = world + 0x15C8;
constexpr std::uint32_t cell = 0x80700000;       // handle word, rectangle at +0x10, block at +0x100
constexpr std::uint32_t model_type = 0x80780000;
constexpr std::uint32_t mover_type = 0x80791000;
constexpr std::uint32_t level_arena = 0x80600000;

// Per model i: its mesh item and handle, its display-list set and handle, its vertices and
// its cached geometry item.
constexpr std::uint32_t mesh_at(std::uint32_t i) { return 0x80720000 + 0x4000 * i; }
constexpr std::uint32_t mesh_handle(std::uint32_t i) { return 0x80730000 + 0x10 * i; }
constexpr std::uint32_t lists_at(std::uint32_t i) { return 0x80740000 + 0x4000 * i; }
constexpr std::uint32_t lists_handle(std::uint32_t i) { return 0x80750000 + 0x10 * i; }
constexpr std::uint32_t vertices_at(std::uint32_t i) { return 0x80760000 + 0x1000 * i; }
constexpr std::uint32_t cached_item(std::uint32_t i) { return 0x80770000 + 0x10 * i; }
constexpr std::uint32_t geometry_key(std::uint32_t i) { return 0x00130000 + 0x100 * i; }

using Point = std::array<std::int16_t, 3>;

// A quad of four corners, counter-clockwise seen from the side the mover comes from; its two
// triangles (0, 2, 1) and (0, 3, 2) are wound the other way, as the level's faces are.
struct Piece {
    std::array<Point, 4> corners;
    std::array<float, 3> normal;
    std::uint32_t surface;  // surface flags of its material or display list
};
struct Model {
    std::vector<Piece> pieces;
    std::uint32_t class_code;
    std::array<float, 3> box_min, box_max;
};

const std::array<Model, 3>& models() {
    constexpr std::int16_t e = 64, sx = 16, sxe = 32, sh = 4, wx = 48, wh = 32;
    constexpr std::uint32_t no_step = 0x10000000;
    static const std::array<Model, 3> m{{
        {{{{{{-e, 0, -e}, {-e, 0, e}, {e, 0, e}, {e, 0, -e}}}, {0, 1, 0}, 0}}, floor_class, {-e, -1, -e}, {e, 1, e}},
        {{{{{{sx, 0, -e}, {sx, 0, e}, {sx, sh, e}, {sx, sh, -e}}}, {-1, 0, 0}, 0},
          {{{{sx, sh, -e}, {sx, sh, e}, {sxe, sh, e}, {sxe, sh, -e}}}, {0, 1, 0}, 0}},
         step_class, {sx, 0, -e}, {sxe, sh, e}},
        {{{{{{wx, 0, -e}, {wx, 0, e}, {wx, wh, e}, {wx, wh, -e}}}, {-1, 0, 0}, no_step}}, wall_class, {wx - 1, 0, -e},
         {wx + 1, wh, e}},
    }};
    return m;
}

float dot(const std::array<float, 3>& n, const Point& p) { return n[0] * p[0] + n[1] * p[1] + n[2] * p[2]; }

testkit::CollisionMesh mesh_of(const Model& model) {
    testkit::CollisionMesh mesh;
    for (const Piece& piece : model.pieces) {
        const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
        float cx = 0, cy = 0, cz = 0;
        for (const Point& c : piece.corners) {
            mesh.vertices.push_back({static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])});
            cx += c[0] / 4.0f;
            cy += c[1] / 4.0f;
            cz += c[2] / 4.0f;
        }
        const auto material = static_cast<std::uint16_t>(mesh.materials.size());
        mesh.materials.push_back(piece.surface);
        testkit::MeshGroup group;
        group.normal = piece.normal;
        group.plane = dot(piece.normal, piece.corners[0]);
        group.centre = {cx, cy, cz};
        group.radius = 100.0f;
        const std::array<std::int16_t, 3> centre{static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy),
                                                 static_cast<std::int16_t>(cz)};
        for (const auto& [b, c] : {std::pair{2, 1}, std::pair{3, 2}})
            group.faces.push_back({{base, static_cast<std::uint16_t>(base + b), static_cast<std::uint16_t>(base + c)},
                                   material, centre, 100});
        mesh.groups.push_back(group);
    }
    return mesh;
}

void put_bytes(std::uint8_t* rdram, std::uint32_t at, const testkit::LevelBytes& bytes) {
    const auto data = bytes.data();
    for (std::size_t i = 0; i < data.size(); ++i) vexo::store_u8(rdram, at + static_cast<std::uint32_t>(i), data[i]);
}

void put_handle(std::uint8_t* rdram, std::uint32_t handle, std::uint32_t data, std::size_t size) {
    store_u32(rdram, handle, data);
    store_u32(rdram, handle + 4, static_cast<std::uint32_t>(size));
}

// One display list per piece: its four corners loaded, its two triangles drawn.
void put_display_lists(std::uint8_t* rdram, std::uint32_t i, const Model& model) {
    namespace gbi = testkit::f3dex2;
    std::vector<Point> vertices;
    std::vector<testkit::DisplayListPart> lists;
    for (const Piece& piece : model.pieces) {
        const auto first = static_cast<std::uint32_t>(vertices.size());
        for (const Point& c : piece.corners) vertices.push_back(c);
        lists.push_back({piece.surface, 0, {gbi::vertex(16 * first, 4, 0), gbi::triangle(0, 2, 1), gbi::triangle(0, 3, 2), gbi::end_display_list()}});
    }
    put_bytes(rdram, vertices_at(i), testkit::display_list_vertices(vertices));
    const testkit::LevelBytes set = testkit::display_list_set(lists);
    put_bytes(rdram, lists_at(i), set);
    put_handle(rdram, lists_handle(i), lists_at(i), set.size());
    store_u32(rdram, cached_item(i), vertices_at(i));
}

// The loaded cell and its model table; returns the models' addresses.
std::array<std::uint32_t, 3> put_cell(std::uint8_t* rdram) {
    std::vector<testkit::LevelBytes> records;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const Model& m = models()[i];
        testkit::LevelModel record;
        record.type_record = model_type;
        record.box_min = m.box_min;
        record.box_max = m.box_max;
        record.geometry_key = geometry_key(i);
        records.push_back(testkit::level_model(record));
    }
    testkit::ChunkedBlock block;
    block.add(testkit::counted_table(testkit::level_model_size, records));
    for (int k = 0; k < 3; ++k) block.add(testkit::LevelBytes{});
    put_bytes(rdram, cell + 0x100, block.bytes());
    store_u32(rdram, cell, cell + 0x100);
    for (std::uint32_t k = 0; k < 4; ++k) store_f32(rdram, cell + 0x10 + 4 * k, k < 2 ? -64.0f : 64.0f);
    store_u32(rdram, loaded_count, 1);
    store_u32(rdram, loaded_entries, cell);
    store_u32(rdram, loaded_entries + 4, cell + 0x10);
    std::array<std::uint32_t, 3> at{};
    for (std::uint32_t i = 0; i < 3; ++i) at[i] = cell + 0x100 + block.offset_of(0) + 8 + testkit::level_model_size * i;
    return at;
}

// The cartridge constants the passes read, with the values of a plain level.
void put_constants(std::uint8_t* rdram, Geometry geometry) {
    const std::pair<std::uint32_t, float> floats[] = {
        {0x80104E78, 1.0f},                                        // frame step
        {0x800F8C14, 1.0f},                                        // initial best fraction
        {0x800F8B8C, 0.5f},                                        // reach margin
        {0x800F8AC0, 1.0f}, {0x800F8AC4, 0.001f}, {0x800F8AC8, 0.001f},  // normal length, small x, z
        {0x800F8ACC, 0.05f}, {0x80102B74, 1.0f},                   // back-off
        {0x800F8AD0, 6.0f}, {0x800F8AD4, 0.5f}, {0x800F8AD8, 6.0f}, {0x800F8ADC, 0.5f}, {0x800F8AE0, 1.0f},  // step-up
        {0x800F8B24, 1.0f}, {0x800F8B28, 1.0f}, {0x800F8B2C, 0.01f}, {0x80102B70, 1.0f},  // slide
        {0x800F8B30, 0.7f}, {0x800F8B34, 0.7f},                    // steep ground of the push-out
        {0x80102B78, 0.05f}, {0x800F8B54, 1.0f}, {0x800F8B58, 1.0f}, {0x800F8B60, 1.0f}, {0x800F8B90, 1.0f},
        {0x800F8B5C, 1.0f},                                        // hit acceptance
        {0x800F8C18, 1.0f}, {0x800F8C08, 1.0f}, {0x800F8C70, 1.0f},  // face crossings
        {0x800F8C00, 1.0f}, {0x800F8C0C, 1.0f}, {0x800F8C10, -1.0f},  // face geometry
        {0x800F8C44, 1.0f}, {0x800F8C48, 0.7f}, {0x800F8C4C, 0.7f}, {0x800F8C80, 0.7f},  // display-list faces
        {0x800F8C50, 0.7f}, {0x800F8C54, 0.7f},                    // mesh faces
        {0x800F8C58, -100.0f}, {0x800F8C5C, 1.0f}, {0x800F8C60, 1.0f},  // mesh sphere crossings
        {0x800F8C64, -100.0f}, {0x800F8C68, 1.0f}, {0x800F8C6C, 1.0f},  // mesh segment crossings
        {0x800F8C40, 0.0f},                                        // single sphere spacing
        {0x8015B088, 1.0f},                                        // every level type collides
        // The look-at frame: least lengths, unit numerators (ahead is -z) and preset x of the
        // forward and side vectors, and its corner element.
        {0x800FA15C, 1e-4f}, {0x800FA160, -1.0f}, {0x800FA164, 1.0f},
        {0x800FA168, 1e-4f}, {0x800FA16C, 1.0f}, {0x800FA170, 1.0f}, {0x800FA180, 1.0f}, {0x800FA184, 1.0f},
        {0x80103A90, 0.0f}, {0x80103A94, 1.0f}, {0x80103A98, 0.0f},  // its up vector
        // The move: wall height, facing limit below, probe depth, snap and landing heights,
        // wall probe length; ground following.
        {0x800F8D34, 0.5f}, {0x800F8D44, 6.0f}, {0x800F8D48, 0.7f}, {0x800F8D4C, 1.0f}, {0x800F8D50, 2.0f},
        {0x800F8D54, 4.0f},
        {0x800F8A90, 0.0f}, {0x800F8A94, 0.7f}, {0x800F8A98, 0.7f}, {0x800F8AAC, 0.7f}, {0x800F8AB0, 0.7f},
        {0x800F8AB4, 1.0f}, {0x800F8A9C, 0.5f},
        {0x800FA40C, 1.0f},                                        // snap fraction of the approach
    };
    for (auto [at, value] : floats) store_f32(rdram, at, value);
    vexo::store_f64(rdram, 0x800F8AB8, 1.0);   // inverse of the segment length
    vexo::store_f64(rdram, 0x800F8D38, -0.5);  // a wall is faced below this
    vexo::store_f64(rdram, 0x800F8B10, 1.0);
    vexo::store_f64(rdram, 0x800FA178, 1.0);   // unit length of the look-at frame's up vector
    store_u32(rdram, 0x80126FE0, 0x80126FF0);
    store_u32(rdram, 0x801659C0, 1);  // game mode: no player record asked
    store_u32(rdram, 0x80102B84, geometry == Geometry::collision_mesh ? 1 : 0);
}

// A filter record that slides on walls and floors.
void put_filter(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bits) {
    store_u32(rdram, at, bits);
    vexo::store_u8(rdram, at + 4, 2);
    vexo::store_u8(rdram, at + 5, 2);
    vexo::store_u8(rdram, at + 6, 2);
    store_f32(rdram, at + 0x10, 0.0f);  // no friction, no damping
}

}  // namespace

Installed install(std::uint8_t* rdram, testkit::FakeSet& fakes, Geometry geometry) {
    put_constants(rdram, geometry);
    put_filter(rdram, 0x80127160, 0x4000);  // the ground and wall probes' own filter
    store_u32(rdram, model_type + 4, 0x100);
    const std::array<std::uint32_t, 3> elements = put_cell(rdram);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const testkit::LevelBytes mesh = testkit::collision_mesh_item(mesh_of(models()[i]));
        put_bytes(rdram, mesh_at(i), mesh);
        put_handle(rdram, mesh_handle(i), mesh_at(i), mesh.size());
        put_display_lists(rdram, i, models()[i]);
    }

    // The level data's floor triangles under the whole floor, in area 0.
    testkit::LevelData data;
    data.levels.resize(1);
    data.levels[0].regions.assign(1, testkit::LevelBytes(136));
    testkit::TriangleGroup group{-64, -64, 64, 64, {}};
    for (const auto& corners : {std::array<testkit::LevelVertex, 3>{{{-64, 0, -64}, {-64, 0, 64}, {64, 0, 64}}},
                                std::array<testkit::LevelVertex, 3>{{{-64, 0, -64}, {64, 0, 64}, {64, 0, -64}}}}) {
        testkit::FloorTriangle t;
        for (int k = 0; k < 3; ++k) t.corners[k] = corners[k];
        group.triangles.push_back(t);
    }
    data.levels[0].groups.push_back(group);
    testkit::LevelPlacement placement;
    placement.arena = level_arena;
    const testkit::InstalledLevel level = testkit::install_level_data(rdram, data, placement);
    Installed installed;
    installed.floor_triangle = level.triangle(0);

    auto model_index = [elements](std::uint32_t element) {
        for (std::uint32_t i = 0; i < 3; ++i)
            if (elements[i] == element) return i;
        return 3u;
    };
    fakes.replace(game::obj_kind_category, [model_index](std::uint8_t*, MipsContext* c) {
        const std::uint32_t i = model_index(vexo::arg_u32(c, 0));
        vexo::return_s32(c, i < 3 ? static_cast<std::int32_t>(models()[i].class_code) : 0);
    });
    fakes.replace(game::coll_mesh_get, [model_index](std::uint8_t*, MipsContext* c) {
        const std::uint32_t i = model_index(vexo::arg_u32(c, 0));
        vexo::return_s32(c, i < 3 ? static_cast<std::int32_t>(mesh_handle(i)) : 0);
    });
    fakes.replace(game::res_find, [](std::uint8_t*, MipsContext* c) {
        const std::uint32_t key = vexo::arg_u32(c, 0);
        std::uint32_t handle = 0;
        for (std::uint32_t i = 0; i < 3; ++i)
            if (geometry_key(i) == key) handle = cached_item(i);
        vexo::return_s32(c, static_cast<std::int32_t>(handle));
    });
    fakes.replace(game::res_switch_entry_b, [model_index](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t i = model_index(vexo::arg_u32(c, 0));
        store_u32(r, vexo::arg_u32(c, 2), i < 3 ? lists_handle(i) : 0);
        vexo::return_s32(c, i < 3 ? 1 : 0);
    });
    fakes.replace(game::block_select_variant, [](std::uint8_t* r, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(vexo::load_u32(r, vexo::arg_u32(c, 0))));
    });
    const std::uint32_t floor_triangle = installed.floor_triangle;
    fakes.replace(game::scene_floor_query, [floor_triangle](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(floor_triangle));
    });
    // The library's trigonometry reads its tables from the cartridge.
    fakes.replace(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
    fakes.replace(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
    fakes.replace(game::math_trig_table, [](std::uint8_t*, MipsContext* c) {
        vexo::set_fpr_f32(c, 0, std::acos(vexo::fpr_f32(c, 12)));
    });
    fakes.replace(game::math_angle_diff_00263E00, [](std::uint8_t*, MipsContext* c) {
        float d = vexo::fpr_f32(c, 12) - vexo::fpr_f32(c, 14);
        while (d > std::numbers::pi_v<float>) d -= 2 * std::numbers::pi_v<float>;
        while (d <= -std::numbers::pi_v<float>) d += 2 * std::numbers::pi_v<float>;
        vexo::set_fpr_f32(c, 0, d);
    });

    // The mover: kind 1, a sphere column of radius 2 over a height of 8.
    vexo::store_u8(rdram, mover + game::object::record_class, game::object::class_actor);
    store_u32(rdram, mover + game::object::type_record, mover_type);
    store_u32(rdram, mover_type + game::type_record::kind, 1);
    store_f32(rdram, mover_type + game::type_record::value_b, mover_radius);
    store_f32(rdram, mover_type + game::type_record::kind_radius, mover_radius);
    store_f32(rdram, mover_type + game::type_record::body_height, 8.0f);
    store_u32(rdram, mover + game::object::hit_points, 0x100);
    return installed;
}

void place_mover(std::uint8_t* rdram, float x, float y, float z) {
    const float at[3] = {x, y, z};
    for (std::uint32_t k = 0; k < 3; ++k) {
        store_f32(rdram, mover + game::object::position + 4 * k, at[k]);
        store_f32(rdram, mover + game::object::velocity + 4 * k, 0.0f);
        store_f32(rdram, mover + game::object::ground_normal + 4 * k, k == 1 ? 1.0f : 0.0f);
    }
    store_u32(rdram, mover + game::object::mode_bits, 0);
    store_u32(rdram, mover + game::object::floor_ref, 0);
    store_u32(rdram, mover + game::object::platform, 0);
    store_f32(rdram, mover + game::object::heading, -std::numbers::pi_v<float> / 2);
}

std::uint32_t move(std::uint8_t* rdram, MipsContext& ctx, float x, float y, float z, std::uint32_t filter_bits) {
    put_filter(rdram, move_filter, filter_bits);
    return game::abi::call(rdram, &ctx, game::s0_float_1237,
                           {mover, std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y),
                            std::bit_cast<std::uint32_t>(z), move_filter});
}

}  // namespace routines_test::synthetic
