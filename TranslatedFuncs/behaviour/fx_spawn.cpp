// Spawning an effect by id: the owner rule, the lookup of the id's definition entries, and for
// each entry its conditions (game mode, duplicates per emitter, distance culls, facing, mode
// byte, chance), its alert, its spawn matrix and its element count.

#include <cmath>

#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_spawn_steps.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;
namespace el = effect::element;
namespace en = effect::entry;
namespace pa = effect::params;
namespace g = effect::globals;
namespace spawner = effect::spawn;

// Effect id 2202 is disabled once three live elements of the same entry and emitter already exist.
constexpr std::int32_t duplicate_limited_id = 2202;
constexpr std::int32_t duplicate_limit = 3;
// read_request takes the emitter from this word when the owner has kind 0, then clears the owner.
constexpr std::uint32_t owner_event_record = 0x120;  // a kind-0 owner's emitter word
constexpr std::uint32_t object_flags = 0x114;
// A kind-1 source with either of these object-flag bits makes its spawned elements ride the owner.
constexpr std::uint32_t player_bits = 0x300000;
constexpr std::uint32_t camera_view_matrix = 0x220;
constexpr std::uint32_t frame_bytes = 0x190;

// Frame layout: the scratch area other code may write through 0x80126FE0, then the work space.
constexpr std::uint32_t at_matrix = g::scratch_size;
// Offsets past the scratch area: a 64-byte matrix, a 16-byte quaternion, two 12-byte vectors, the
// two search-result words, and two colour words. With scratch size S, colour_b sits at S+116, so
// the static_assert holds only while S+120 is no more than 0x190 (S up to 280).
constexpr std::uint32_t at_quaternion = at_matrix + 64;
constexpr std::uint32_t at_vec_in = at_quaternion + 16;
constexpr std::uint32_t at_vec_out = at_vec_in + 12;
constexpr std::uint32_t at_first = at_vec_out + 12;
constexpr std::uint32_t at_last = at_first + 4;
constexpr std::uint32_t at_colour_a = at_last + 4;
constexpr std::uint32_t at_colour_b = at_colour_a + 4;
static_assert(at_colour_b + 4 <= frame_bytes);

// Turns a stored byte into a signed value, so 0xFF reads as -1.
std::int8_t s8_at(const std::uint8_t* rdram, std::uint32_t addr) { return static_cast<std::int8_t>(load_u8(rdram, addr)); }

// A zero record address counts as not an element.
bool is_element(const std::uint8_t* rdram, std::uint32_t record) {
    return record != 0 && load_u8(rdram, record + el::kind) == el::kind_element;
}

// The lifetime is signed 16-bit and compared as a float. Lifetime 30 with age 12.5 is live;
// lifetime 1, or a set taken flag, never is.
bool is_live(const std::uint8_t* rdram, std::uint32_t e) {
    const auto lifetime = static_cast<std::int16_t>(vexo::load_u16(rdram, e + el::lifetime));
    return static_cast<float>(lifetime) > load_f32(rdram, e + el::age) && lifetime != 1 &&
           (load_u32(rdram, e + el::flags) & el::flag_taken) == 0;
}

// Live elements of the entry from this emitter in the entry's active list, up to `limit`.
std::int32_t live_duplicates(const std::uint8_t* rdram, const spawner::Request& req, const spawner::Entry& entry,
                             std::int32_t limit) {
    // The entry's signed list-index byte selects one of the system's active lists, each
    // intrusive_list::size bytes apart.
    const std::uint32_t list = req.system + effect::system::active_lists +
                               intrusive_list::size * static_cast<std::uint32_t>(s8_at(rdram, entry.params + pa::list_index));
    std::int32_t found = 0;
    // The walk stops at the list end or once found reaches limit. With limit 1 the result only
    // tells whether any match exists.
    for (std::uint32_t e = load_u32(rdram, list + intrusive_list::head); e != 0 && found < limit;
         e = load_u32(rdram, e + el::pool_next)) {
        if (load_u32(rdram, e + el::emitter) == req.emitter && load_u32(rdram, e + el::definition) == entry.address &&
            is_live(rdram, e))
            ++found;
    }
    return found;
}

bool culled_by_distance(const std::uint8_t* rdram, const spawner::Request& req, std::uint32_t flags) {
    const math::Vec3 base = math::load_vec3(rdram, req.base);
    math::Vec3 d = base;
    const std::uint32_t reference = load_u32(rdram, g::reference_record);
    // With no reference record the offset is zero, so q is 0. The far cull then applies only if
    // its value is zero or less, and the near cull whenever its value is zero or more.
    if (reference == 0) {
        d = {0.0f, 0.0f, 0.0f};
    } else {
        const math::Vec3 r = math::load_vec3(rdram, reference + el::position);
        d = {base.x - r.x, base.y - r.y, base.z - r.z};
    }
    // q is the squared distance and is compared with the cull values as they are. The far-cull
    // flag is checked first and decides alone when both flags are set.
    const float q = d.x * d.x + d.y * d.y + d.z * d.z;
    if ((flags & en::flag_far_cull) != 0) return q >= load_f32(rdram, g::far_cull);
    if ((flags & en::flag_near_cull) != 0) return q <= load_f32(rdram, g::near_cull);
    return false;
}

// The facing of the entry's elements; false when the selector refuses the request.
bool choose_facing(std::uint8_t* rdram, const spawner::Request& req, spawner::Entry& entry) {
    // Case 3 tests the request as a float, so a negative request stores facing 0 and refuses the
    // entry.
    const std::int32_t request = req.facing_request;
    switch (s8_at(rdram, entry.params + pa::facing)) {
    case 0: entry.facing = el::facing_camera_a; return true;
    case 1: entry.facing = el::facing_flat; return true;
    case 3:
        entry.facing = static_cast<float>(request) >= 0.0f ? static_cast<std::int8_t>(request) : 0;
        return static_cast<float>(request) >= 0.0f;
    case 4:
        // Case 4 inherits a direction facing only from an element source, copying its three
        // direction words into the shared inherited_direction global. Otherwise the request is
        // used as given.
        if (is_element(rdram, req.source) && s8_at(rdram, req.source + el::facing) == el::facing_direction) {
            entry.facing = el::facing_direction;
            for (std::uint32_t i = 0; i < 12; i += 4)
                store_u32(rdram, g::inherited_direction + i, load_u32(rdram, req.source + el::direction + i));
        } else {
            entry.facing = static_cast<std::int8_t>(request);
        }
        return true;
    case 5: entry.facing = el::facing_camera_b; return true;
    case 6: entry.facing = el::facing_none; return true;
    // Any other selector keeps the request only when it is flat, ground_near or ground; everything
    // else becomes ground_near.
    default:
        entry.facing = (request == el::facing_flat || request == el::facing_ground_near || request == el::facing_ground)
                           ? static_cast<std::int8_t>(request)
                           : el::facing_ground_near;
        return true;
    }
}

bool mode_byte_allows(const std::uint8_t* rdram, const spawner::Request& req, std::uint32_t flags) {
    const bool mode_byte = load_u8(rdram, g::mode_byte) != 0;
    // A required mode byte needs both a nonzero global mode byte and bit 0 of the request's flag
    // word. A forbidden one refuses the entry whenever the byte is set.
    if ((flags & en::flag_mode_byte_required) != 0 && !(mode_byte && (req.flag_word & 1) != 0)) return false;
    return !((flags & en::flag_mode_byte_forbidden) != 0 && mode_byte);
}

// Conditions of steps before the chance; every one is tested, as each may draw or write.
bool entry_enabled(std::uint8_t* rdram, const spawner::Request& req, spawner::Entry& entry, std::uint32_t mode_bit) {
    // mode_bit is 1 or 2, depending on whether the game mode word is zero, and is tested against
    // the entry's mode mask byte.
    bool enabled = (load_u8(rdram, entry.address + en::mode_mask) & mode_bit) != 0;
    // The one-per-emitter rule is skipped for a zero emitter.
    if ((entry.flags & en::flag_one_per_emitter) != 0 && req.emitter != 0 && live_duplicates(rdram, req, entry, 1) != 0)
        enabled = false;
    if (req.id == duplicate_limited_id && live_duplicates(rdram, req, entry, duplicate_limit) >= duplicate_limit)
        enabled = false;
    if (culled_by_distance(rdram, req, entry.flags)) enabled = false;
    if (!choose_facing(rdram, req, entry)) enabled = false;
    if (!mode_byte_allows(rdram, req, entry.flags)) enabled = false;
    return enabled;
}

bool chance_passes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t params) {
    const std::int8_t chance = s8_at(rdram, params + pa::chance);
    // chance_always passes without drawing a random number.
    if (chance == pa::chance_always) return true;
    const std::uint32_t r = spawner::rand(rdram, ctx);
    // r % 1000 + 1 runs from 1 to 1000, so chance 25 passes for 250 of those values, and a chance
    // of zero or below never passes.
    return static_cast<std::int32_t>(r % 1000) + 1 <= chance * 10;
}

// The view depth of a point for the draw-matrix builder: only in camera mode 1.
float view_depth(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t camera, std::uint32_t point,
                 const spawner::Scratch& s) {
    // Transforms the point by the camera's view matrix into scratch vec_out; the depth is the
    // absolute z of the result.
    call(rdram, ctx, math_mtx_xform_point, {camera + camera_view_matrix, point, s.vec_out});
    return std::fabs(load_f32(rdram, s.vec_out + 8));
}

// The source element's draw matrix of this frame, built first when not built yet.
std::uint32_t source_draw_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t source, const spawner::Scratch& s) {
    // The frame buffer index picks one of the element's per-buffer draw matrices.
    const std::uint32_t matrix =
        source + el::draw_matrices + el::draw_matrix_size * load_u32(rdram, g::frame_buffer_index);
    const std::uint32_t flags = load_u32(rdram, source + el::flags);
    // The matrix is built only while flag_matrix_built is clear. Setting the flag afterwards lets
    // later spawns from the same source reuse it.
    if ((flags & el::flag_matrix_built) == 0) {
        std::uint32_t camera = 0;
        float depth = 0.0f;
        // Camera and depth are passed as zero unless camera mode is 1.
        if (load_u32(rdram, g::camera_mode) == 1) {
            camera = load_u32(rdram, g::camera);
            depth = view_depth(rdram, ctx, camera, source + el::position, s);
        }
        call(rdram, ctx, fx_update, {source, matrix, camera, math::bits(depth)});
        store_u32(rdram, source + el::flags, load_u32(rdram, source + el::flags) | el::flag_matrix_built);
    }
    return matrix;
}

void build_source_matrix(std::uint8_t* rdram, MipsContext* ctx, const spawner::Request& req, spawner::Entry& entry,
                         const spawner::Scratch& s) {
    const std::uint32_t source = req.source;
    const std::uint8_t kind = load_u8(rdram, source + el::kind);
    if (kind == el::kind_element) {
        call(rdram, ctx, math_mtx_build_d, {s.matrix, source_draw_matrix(rdram, ctx, source, s)});
        const std::uint32_t source_entry = load_u32(rdram, source + el::definition);
        // The definition's alt_scale word selects which global scale is applied uniformly to all
        // three rows.
        const std::uint32_t scale =
            load_u32(rdram, load_u32(rdram, source_entry + en::alt_scale) != 0 ? g::source_scale_alt : g::source_scale);
        call(rdram, ctx, math_mtx_scale_rows, {s.matrix, scale, scale, scale});
        if ((load_u32(rdram, source_entry + en::flags) & en::flag_source_lowered) != 0) {
            // The matrix is lowered along y by the product of the source's second and third size
            // values.
            const float drop = -(load_f32(rdram, source + el::sizes + 4) * load_f32(rdram, source + el::sizes + 8));
            call(rdram, ctx, math_mtx_translate, {s.matrix, 0, math::bits(drop), 0});
        }
    } else if (kind == 1) {
        if ((load_u32(rdram, source + object_flags) & player_bits) != 0) entry.follow_bit = el::flag_rides_owner;
        const std::uint32_t t = load_u32(rdram, g::object_source_scale);
        // A kind-1 source gets its global scale on x and z, with y kept at 1.
        call(rdram, ctx, math_mtx_scale, {s.matrix, t, math::bits(1.0f), t});
    } else {
        // Any other source kind gives a pure translation to its position.
        call(rdram, ctx, math_mtx_translation,
             {s.matrix, load_u32(rdram, source + el::position), load_u32(rdram, source + el::position + 4),
              load_u32(rdram, source + el::position + 8)});
    }
}

void build_spawn_matrix(std::uint8_t* rdram, MipsContext* ctx, const spawner::Request& req, spawner::Entry& entry,
                        const spawner::Scratch& s) {
    // The flags are tested in order: source-relative, then identity, then owner aim. With none
    // set, the caller's quaternion at sp+0x28 is used.
    if ((entry.flags & en::flag_source_relative) != 0) {
        build_source_matrix(rdram, ctx, req, entry, s);
    } else if ((entry.flags & en::flag_identity) != 0) {
        call(rdram, ctx, math_mtx_translation, {s.matrix, 0, 0, 0});
    } else if ((entry.flags & en::flag_owner_aim) != 0) {
        const math::Vec3 base = math::load_vec3(rdram, req.base);
        call(rdram, ctx, fx_aim_orient,
             {s.quaternion, req.owner, math::bits(base.x), math::bits(base.y), math::bits(base.z)});
        call(rdram, ctx, math_quat_to_mtx, {s.quaternion, s.matrix});
    } else {
        call(rdram, ctx, math_quat_to_mtx, {req.quaternion, s.matrix});
    }
}

std::int32_t spawn_entry(std::uint8_t* rdram, MipsContext* ctx, const spawner::Request& req, const spawner::Scratch& s,
                         std::uint32_t address, std::uint32_t mode_bit) {
    spawner::Entry entry;
    entry.address = address;
    entry.flags = load_u32(rdram, address + en::flags);
    entry.params = load_u32(rdram, address + en::parameters);
    const bool enabled = entry_enabled(rdram, req, entry, mode_bit);
    // The chance is drawn before the enabled test, so every entry reaching this point consumes a
    // random draw.
    if (!chance_passes(rdram, ctx, entry.params) || !enabled) return 0;
    const std::uint8_t alert = load_u8(rdram, entry.params + pa::alert_level);
    // A nonzero alert level is sent to the world record at the base position before the matrix is
    // built.
    if (alert != 0) call(rdram, ctx, obj_list_falloff_max, {g::world_record, alert, req.base});
    // A source-relative entry needs a source record to read; without one it makes nothing.
    if ((entry.flags & en::flag_source_relative) != 0 && req.source == 0) return 0;
    build_spawn_matrix(rdram, ctx, req, entry, s);
    // The count is the signed count byte plus a random amount up to the signed range byte.
    const std::int32_t count =
        s8_at(rdram, entry.params + pa::count) + spawner::rand_up_to(rdram, ctx, s8_at(rdram, entry.params + pa::count_range));
    return spawner::create_elements(rdram, ctx, req, s, entry, count);
}

spawner::Request read_request(const std::uint8_t* rdram, const MipsContext* ctx) {
    spawner::Request req;
    // The velocity, quaternion and base are passed as addresses inside the caller's stack words.
    // Stack words 3, 6 and 10 sit at sp+0x1C, sp+0x28 and sp+0x38; the aim is word 13.
    const auto sp = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
    req.system = vexo::arg_u32(ctx, 0);
    req.caller_word = vexo::arg_u32(ctx, 1);
    req.source = vexo::arg_u32(ctx, 2);
    req.owner = vexo::arg_u32(ctx, 3);
    req.shared = vexo::stack_arg_u32(rdram, ctx, 0);
    req.target = vexo::stack_arg_u32(rdram, ctx, 1);
    req.id = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 2));
    req.caller_velocity = sp + 0x1C;
    req.quaternion = sp + 0x28;
    req.base = sp + 0x38;
    req.aim = vexo::stack_arg_u32(rdram, ctx, 13);
    req.facing_request = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 14));
    req.flag_word = vexo::stack_arg_u32(rdram, ctx, 15);
    // A kind-0 owner hands over its emitter word and is dropped. Kinds 1 up to kind_element are
    // their own emitter. Higher kinds leave the emitter at the Request default.
    if (req.owner != 0) {
        const std::uint8_t kind = load_u8(rdram, req.owner + el::kind);
        if (kind == 0) {
            req.emitter = load_u32(rdram, req.owner + owner_event_record);
            req.owner = 0;
        } else if (kind <= el::kind_element) {
            req.emitter = req.owner;
        }
    }
    return req;
}

std::int32_t spawn_effect(std::uint8_t* rdram, MipsContext* ctx, const spawner::Request& req, abi::StackFrame& frame) {
    const spawner::Scratch s{frame.at(at_matrix),  frame.at(at_quaternion), frame.at(at_vec_in),
                           frame.at(at_vec_out), frame.at(at_colour_a),   frame.at(at_colour_b)};
    const std::uint32_t mode_bit = load_u32(rdram, g::game_mode) != 0 ? 2 : 1;
    const std::uint32_t block = load_u32(rdram, req.system + effect::system::definitions);
    const std::uint32_t ids = call(rdram, ctx, chunk_ptr, {block, effect::definitions::ids_chunk});
    // The binary search writes the first and last matching entry indices into frame words; a zero
    // return means the id has no entries.
    const std::uint32_t found =
        call(rdram, ctx, util_bsearch_int,
             {ids + effect::definitions::first_id, load_u32(rdram, ids + effect::definitions::id_count),
              static_cast<std::uint32_t>(req.id), frame.at(at_first), frame.at(at_last)});
    if (found == 0) return 0;
    const std::uint32_t entries =
        call(rdram, ctx, chunk_ptr, {block, effect::definitions::entries_chunk}) + effect::definitions::first_entry;
    std::int32_t created = 0;
    // The range is inclusive, so a single matching entry has first equal to last.
    for (std::uint32_t i = load_u32(rdram, frame.at(at_first)); i <= load_u32(rdram, frame.at(at_last)); ++i)
        created += spawn_entry(rdram, ctx, req, s, entries + en::size * i, mode_bit);
    return created;
}

}  // namespace

// a0 system, a1 word for +0x1EC, a2 source, a3 owner; stack words from sp+0x10: shared counted
// record, target, id, velocity, quaternion, base position, aim point address, facing request,
// flag word. v0 = the number of elements created.
GAME_FUNCTION(fx_spawn) {
    // While paused, nothing is read and last_created is left untouched.
    if (load_u8(rdram, g::paused) != 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const spawner::Request req = read_request(rdram, ctx);
    // last_created is cleared before any entry is spawned.
    store_u32(rdram, req.system + effect::system::last_created, 0);
    abi::StackFrame frame(ctx, frame_bytes);
    // The scratch pointer names this call's frame only while spawning runs, and is reset to
    // scratch_idle before returning.
    store_u32(rdram, g::scratch_pointer, frame.at(0));
    const std::int32_t created = spawn_effect(rdram, ctx, req, frame);
    store_u32(rdram, g::scratch_pointer, g::scratch_idle);
    vexo::return_s32(ctx, created);
}

}  // namespace game
