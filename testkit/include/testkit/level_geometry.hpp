#pragma once
// Collision geometry of level models as the game reads it: the 312-byte model record of a
// loaded cell, a model's display-list set (chunked display-list blocks of a header and a
// command list, with 16-byte source vertices beside them) and a collision mesh item.

#include <array>
#include <cstdint>
#include <vector>

#include "testkit/display_list.hpp"
#include "testkit/level_bytes.hpp"

namespace testkit {

struct LevelModel {
    std::uint8_t data_entry = 0;
    std::uint32_t type_record = 0;
    std::uint32_t archive = 0;  // cartridge address of the model's item archive
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // rows; translation last
    std::array<float, 3> box_min{}, box_max{};
    std::uint32_t geometry_key = 0;
    std::uint16_t flags = 0;
};
inline constexpr std::uint32_t level_model_size = 312;
LevelBytes level_model(const LevelModel& model);

// One display list: header {flags, 0, region entry address}, then its commands.
struct DisplayListPart {
    std::uint32_t flags = 0;
    std::uint32_t region = 0;
    std::vector<DisplayListCommand> commands;
};
LevelBytes display_list_set(const std::vector<DisplayListPart>& lists);
// Source vertices, 16 bytes apart: signed x, y, z at +0, +2, +4.
LevelBytes display_list_vertices(const std::vector<std::array<std::int16_t, 3>>& vertices);

struct MeshFace {
    std::array<std::uint16_t, 3> vertices{};
    std::uint16_t material = 0;
    std::array<std::int16_t, 3> centre{};
    std::int16_t radius = 0;
};
struct MeshGroup {
    std::vector<MeshFace> faces;
    std::int32_t face_count = -1;  // the stored count; -1 stores faces.size()
    std::array<float, 3> normal{};
    float plane = 0.0f;
    std::array<float, 3> centre{};
    float radius = 0.0f;
};
struct CollisionMesh {
    std::vector<std::array<float, 3>> vertices;
    std::vector<MeshGroup> groups;
    std::vector<std::uint32_t> materials;
    std::int32_t group_count = -1;   // -1: groups.size()
    std::int32_t vertex_count = -1;  // -1: vertices.size()
};
// Chunks: groups (36 bytes), faces (16 bytes, group by group), vertices (12 bytes), material
// words, {group count}, {vertex count}, and an empty seventh.
LevelBytes collision_mesh_item(const CollisionMesh& mesh);

}  // namespace testkit
