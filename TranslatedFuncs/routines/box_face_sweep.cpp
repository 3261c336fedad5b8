// The sweep against a box given by its eight corners (an object's model box or one model
// part, in world space): each face's plane is crossed, the crossing kept inside the face and
// handed to the face commit. A committed face names the object and part in the query; a few
// effect elements also tell the object they hit and mark the zone of the part.

#include <array>

#include "../behaviour/fx_element_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_access.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;

namespace q = sweep::query;
namespace h = sweep::hit;
namespace el = effect::element;

constexpr std::uint32_t screen_mode = 0x801659BA;  // u8: 0 no zones, 2 split

// Effect elements that tell the boxes they hit; the first also sends them an event.
constexpr std::uint16_t hitter_event = 60;
constexpr std::uint16_t hitter_b = 54;
constexpr std::uint16_t hitter_c = 53;

constexpr std::uint32_t part_zone = 0x66;  // u8 of a part entry
constexpr std::uint8_t zone_strong = 10;
constexpr std::uint8_t zone_split = 4;

struct Face {
    std::array<std::uint32_t, 4> corners;
    std::uint32_t normal_to;  // the normal runs from corner normal_from to corner normal_to
    std::uint32_t normal_from;
};

// Faces in test order: top, min z, min x, max z, max x, bottom.
constexpr std::array<Face, 6> faces = {{
    {{7, 6, 5, 4}, 4, 0},
    {{4, 5, 1, 0}, 0, 3},
    {{7, 4, 0, 3}, 3, 2},
    {{6, 7, 3, 2}, 2, 1},
    {{5, 6, 2, 1}, 1, 0},
    {{0, 1, 2, 3}, 3, 7},
}};

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec3 a, Vec3 b) { return ((a.x * b.x) + (a.y * b.y)) + (a.z * b.z); }

std::uint32_t low_byte(float value) { return static_cast<std::uint32_t>(abi::truncate_to_s32(value)) & 0xFF; }

// Whether the segment crosses a face's plane before the best hit so far and inside the face
// (its edges included). A start on the plane never crosses it.
bool crosses(const std::uint8_t* rdram, std::uint32_t query, Vec3 start, const std::array<Vec3, 8>& c,
             const Face& face) {
    const Vec3 n = sub(c[face.normal_to], c[face.normal_from]);
    const Vec3 d = math::load_vec3(rdram, query + q::delta);
    const float denom = dot(n, d);
    if (denom == 0.0f) return false;
    const Vec3 first = c[face.corners[0]];
    const float num = dot(n, sub(start, first));
    if (num == 0.0f) return false;
    const float t = -num / denom;
    if (!(t < load_f32(rdram, query + q::best_fraction))) return false;
    const Vec3 point{start.x + t * d.x, start.y + t * d.y, start.z + t * d.z};
    for (std::uint32_t k = 0; k < 4; ++k) {
        const Vec3 from = c[face.corners[k]];
        const Vec3 to = c[face.corners[(k + 1) % 4]];
        if (dot(sub(to, from), sub(point, from)) < 0.0f) return false;
    }
    return true;
}

// The zone value a part entry gives its hitter.
std::int32_t zone_value(const std::uint8_t* rdram, std::uint32_t part) {
    switch (vexo::load_u8(rdram, part + part_zone)) {
        case zone_strong:
            return 2;
        case zone_split:
            return vexo::load_u8(rdram, screen_mode) == 2 ? 2 : 1;
        default:
            return 0;
    }
}

// What a hitting element does once per object it hits: an event to the object, and the
// zone of the part hit kept in its owner's large record when the object is an actor.
void hitter_bookkeeping(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, std::uint32_t mover,
                        std::uint32_t obj, std::uint32_t part) {
    if (load_u32(rdram, mover + el::target) == obj) return;
    store_u32(rdram, mover + el::target, obj);
    const std::uint16_t id = vexo::load_u16(rdram, mover + el::effect_id);

    const Vec3 at = math::load_vec3(rdram, mover + el::position);
    const Vec3 end = math::load_vec3(rdram, query + q::end);
    const float best = load_f32(rdram, query + q::best_fraction);
    const Vec3 point{at.x + best * (end.x - at.x), at.y + best * (end.y - at.y), at.z + best * (end.z - at.z)};
    if (id == hitter_event) {
        const Vec3 v = math::load_vec3(rdram, mover + el::velocity);
        abi::call(rdram, ctx, evt_dispatch,
                  {obj, mover, 2, 0xFFFFFFFFu, math::bits(point.x), math::bits(point.y), math::bits(point.z),
                   (5u << 16) | 0x6400u, (5u << 24) | (low_byte(v.x) << 16) | (low_byte(v.y) << 8) | low_byte(v.z)});
    }

    if (object::kind_of(rdram, obj) != 1) return;
    const std::uint32_t owner = load_u32(rdram, mover + el::owner);
    const std::uint32_t record = owner != 0 ? load_u32(rdram, owner + object::linked_object) : 0;
    if (record == 0) return;
    if (part == 0) {
        store_u32(rdram, record + bigrec::hit_zone, 0);
        return;
    }
    const std::uint32_t slot = id == hitter_event ? bigrec::hit_zone : bigrec::hit_zone_b;
    store_u32(rdram, record + slot, static_cast<std::uint32_t>(zone_value(rdram, part)));
    if (vexo::load_u8(rdram, screen_mode) == 0) store_u32(rdram, record + slot, 0);
}

bool is_hitter(const std::uint8_t* rdram, std::uint32_t mover) {
    if (mover == 0 || vexo::load_u8(rdram, mover + el::kind) != el::kind_element) return false;
    const std::uint16_t id = vexo::load_u16(rdram, mover + el::effect_id);
    return id == hitter_event || id == hitter_b || id == hitter_c;
}

}  // namespace

// a0 query, a1 swept bounds (not read), a2 object, a3 start point; stack words: the eight
// corners, the part entry or 0, the part index or -1. v0 = 1 when a face was committed.
GAME_FUNCTION(sweep_box_faces) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 2);
    const Vec3 start = math::load_vec3(rdram, vexo::arg_u32(ctx, 3));
    const std::uint32_t corner_array = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t part = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t part_index = vexo::stack_arg_u32(rdram, ctx, 2);
    std::array<Vec3, 8> c{};
    for (std::uint32_t i = 0; i < 8; ++i) c[i] = math::load_vec3(rdram, corner_array + 12 * i);

    const std::uint32_t filter = load_u32(rdram, query + q::filter);
    const std::uint32_t response_field = abi::call(rdram, ctx, obj_kind_table_flag, {obj}) != 0
                                             ? sweep::filter::response_b
                                             : sweep::filter::response;
    abi::StackFrame frame(ctx, h::size);
    const std::uint32_t contact = frame.at(0);
    store_u32(rdram, contact + h::kind, h::kind_element);
    store_u32(rdram, contact + h::damping, load_u32(rdram, filter + sweep::filter::friction));
    store_u32(rdram, contact + h::response, static_cast<std::uint32_t>(vexo::load_s8(rdram, filter + response_field)));
    store_u32(rdram, contact + h::material, 0);
    store_u32(rdram, contact + h::surface_flags, 0);
    store_u32(rdram, contact + h::vertex_count, 1);

    const std::uint32_t mover = load_u32(rdram, query + q::mover);
    bool committed = false;
    for (const Face& face : faces) {
        if (!crosses(rdram, query, start, c, face)) continue;
        math::store_vec3(rdram, contact + h::vertex(0), c[face.corners[0]]);
        math::store_vec3(rdram, contact + h::normal, sub(c[face.normal_to], c[face.normal_from]));
        if (abi::call(rdram, ctx, sweep_face, {query, contact, 1}) == 0) continue;

        store_u32(rdram, query + q::hit + h::object, obj);
        store_u32(rdram, query + q::hit + h::element, part_index);
        if (part != 0)
            for (std::uint32_t i = 0; i < h::element_data_size; i += 4)
                store_u32(rdram, query + q::hit + h::element_data + i, load_u32(rdram, part + i));
        committed = true;
        if (is_hitter(rdram, mover)) hitter_bookkeeping(rdram, ctx, query, mover, obj, part);
    }
    vexo::return_s32(ctx, committed ? 1 : 0);
}

}  // namespace game
