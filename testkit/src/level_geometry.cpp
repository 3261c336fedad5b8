/*
 * Builds the byte images of level records from plain descriptions: a model record, sets of display
 * lists, display-list vertex arrays and a collision mesh. Fixed-size records are filled by writing
 * each field at its byte offset through LevelBytes. Records with several variable-length sections
 * are built one section at a time and then joined by a ChunkedBlock, which can also nest inside
 * another block.
 */
#include "testkit/level_geometry.hpp"

namespace testkit {

LevelBytes level_model(const LevelModel& model) {
    // The record is level_model_size bytes long, and each field is written at a fixed offset;
    // bytes between fields are left as the constructor made them.
    LevelBytes out(level_model_size);
    out.u8(0x01, model.data_entry);
    out.u32(0x18, model.type_record);
    out.u32(0x1C, model.archive);
    // The 16 matrix floats take offsets 0x70 to 0xAF, so element i is at 0x70 + 4i; for example,
    // element 15 is at 0xAC.
    for (std::size_t i = 0; i < 16; ++i) out.f32(0x70 + 4 * i, model.matrix[i]);
    for (std::size_t a = 0; a < 3; ++a) {
        // box_min fills 0x108 to 0x113 and box_max fills 0x114 to 0x11F, so geometry_key follows
        // directly at 0x120.
        out.f32(0x108 + 4 * a, model.box_min[a]);
        out.f32(0x114 + 4 * a, model.box_max[a]);
    }
    out.u32(0x120, model.geometry_key);
    out.u16(0x124, model.flags);
    return out;
}

// Each list becomes its own two-section block: a header of three words (flags, 0, region), then
// its commands. These blocks are nested as sections of the outer set.
LevelBytes display_list_set(const std::vector<DisplayListPart>& lists) {
    ChunkedBlock set;
    for (const DisplayListPart& list : lists) {
        ChunkedBlock block;
        block.add(LevelBytes::words({list.flags, 0, list.region}));
        LevelBytes commands;
        for (std::size_t i = 0; i < list.commands.size(); ++i) {
            // Each command takes 8 bytes, w0 then w1, so command 2 fills bytes 16 to 23.
            commands.u32(8 * i, list.commands[i].w0);
            commands.u32(8 * i + 4, list.commands[i].w1);
        }
        block.add(commands);
        set.add(block);
    }
    return set.bytes();
}

LevelBytes display_list_vertices(const std::vector<std::array<std::int16_t, 3>>& vertices) {
    // Each vertex gets a 16-byte slot, but only its first 6 bytes are written, as three signed
    // coordinates stored as their 16-bit patterns; for example, vertex 2 writes bytes 32 to 37.
    LevelBytes out(16 * vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        for (std::size_t a = 0; a < 3; ++a) out.u16(16 * i + 2 * a, static_cast<std::uint16_t>(vertices[i][a]));
    return out;
}

LevelBytes collision_mesh_item(const CollisionMesh& mesh) {
    LevelBytes groups, faces, vertices, materials;
    std::size_t face_at = 0;
    for (std::size_t g = 0; g < mesh.groups.size(); ++g) {
        const MeshGroup& group = mesh.groups[g];
        // A group record is 36 bytes: the face count at 0, normal at 4..0xF, plane at 0x10, centre
        // at 0x14..0x1F and radius at 0x20.
        const std::size_t at = 36 * g;
        // A negative face_count means the actual number of faces is written. A value of zero or
        // more is written as given, even if it differs from the faces that are emitted.
        groups.u32(at, static_cast<std::uint32_t>(group.face_count < 0 ? static_cast<std::int32_t>(group.faces.size())
                                                                         : group.face_count));
        for (std::size_t a = 0; a < 3; ++a) {
            groups.f32(at + 4 + 4 * a, group.normal[a]);
            groups.f32(at + 0x14 + 4 * a, group.centre[a]);
        }
        groups.f32(at + 0x10, group.plane);
        groups.f32(at + 0x20, group.radius);
        // Faces from every group go into one shared section in group order, because face_at keeps
        // running across groups. Each face is 16 bytes: three vertex indices, the material, the
        // centre narrowed to 16 bits, then the radius.
        for (const MeshFace& face : group.faces) {
            for (std::size_t k = 0; k < 3; ++k) faces.u16(face_at + 2 * k, face.vertices[k]);
            faces.u16(face_at + 6, face.material);
            for (std::size_t a = 0; a < 3; ++a) faces.u16(face_at + 8 + 2 * a, static_cast<std::uint16_t>(face.centre[a]));
            faces.u16(face_at + 0xE, static_cast<std::uint16_t>(face.radius));
            face_at += 16;
        }
    }
    // Collision vertices are three floats each, 12 bytes per vertex.
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
        for (std::size_t a = 0; a < 3; ++a) vertices.f32(12 * i + 4 * a, mesh.vertices[i][a]);
    for (std::size_t i = 0; i < mesh.materials.size(); ++i) materials.u32(4 * i, mesh.materials[i]);
    // Applies the same rule as face_count: a negative stated count is replaced by the actual size.
    const auto count_or = [](std::int32_t stated, std::size_t actual) {
        return static_cast<std::uint32_t>(stated < 0 ? static_cast<std::int32_t>(actual) : stated);
    };
    ChunkedBlock block;
    block.add(groups);
    block.add(faces);
    block.add(vertices);
    block.add(materials);
    block.add(LevelBytes::words({count_or(mesh.group_count, mesh.groups.size())}));
    block.add(LevelBytes::words({count_or(mesh.vertex_count, mesh.vertices.size())}));
    // The seventh and last section is added with no bytes.
    block.add(LevelBytes{});
    return block.bytes();
}

}  // namespace testkit
