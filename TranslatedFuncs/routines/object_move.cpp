// The move of a world object with collision: its velocity motion and ground following,
// up to four sweep passes toward the point it wants to reach, each hit handed over and
// answered, then the ground probe below it, the wall check ahead of it and the floor
// triangle under it. Also the heading of a horizontal direction.

#include <array>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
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
using vexo::store_f32;
using vexo::store_u32;

namespace q = sweep::query;
namespace h = sweep::hit;

// Cartridge constants.
constexpr std::uint32_t fixed_shape_size = 0x800F8D30;   // f32
// Multiplies the query's shape_c to give its wall_height, which floor_triangle adds to a volume
// top when deciding in_volume_a.
constexpr std::uint32_t wall_height_factor = 0x800F8D34; // f32
// note_hit saves a wall hit only when this limit is greater than the dot product of the forward
// direction (-sin, -cos) with the hit normal.
constexpr std::uint32_t facing_limit = 0x800F8D38;       // f64
// Copied into the mover's vertical_hit_value on a vertical hit, only for the own object while its
// player_state is 15.
constexpr std::uint32_t vertical_hit_value = 0x800F8D40; // f32
// How far below the swept end point the ground probe reaches; height_value starts at the object's
// y minus this, and a probe that hits nothing leaves it there.
constexpr std::uint32_t probe_depth = 0x800F8D44;        // f32
// After a snap, upward velocity is zeroed only when the ground normal's |y| is below this.
constexpr std::uint32_t steep_snap_normal = 0x800F8D48;  // f32
// The probe snaps the object onto the contact when step_flag is set and the object is less than
// this far above it.
constexpr std::uint32_t snap_height = 0x800F8D4C;        // f32
// land does nothing unless the object is not rising and its height above the contact is below
// this.
constexpr std::uint32_t landing_height = 0x800F8D50;     // f32
// Distance of the forward wall probe along (-sin, -cos) of the heading.
constexpr std::uint32_t wall_probe_length = 0x800F8D54;  // f32

// Fixed filter records with their own rules here.
constexpr std::uint32_t fixed_shape_filter = 0x80126EE0;
// The ground probe copies filter_size bytes of this record into the frame and edits the copy; the
// wall probe uses the record itself.
constexpr std::uint32_t ground_probe_filter = sweep::filter::carrier_lift;  // also the wall probe's
// With one of these filters, run keeps the object's platform and its standing bits.
constexpr std::array<std::uint32_t, 4> keeps_standing_filters = {0x80127120, 0x801272A0, 0x80126E00, 0x80127220};
// With one of these filters, wall_check may probe but never pushes the object off the wall or
// turns it.
constexpr std::array<std::uint32_t, 9> no_wall_push_filters = {0x80126FC0, 0x80126F80, 0x80126FA0,
                                                               0x80126F60, 0x80126E00, 0x80126E20,
                                                               0x80126EE0, 0x80127160, 0x80127180};

// Filter bits.
constexpr std::uint32_t filter_follows_ground = 0x200;
// Sets the query's wall_probe flag at the start, so wall_check runs even without a saved wall hit.
constexpr std::uint32_t filter_wall_probe = 0x2;
// Chosen only after the element check, which overrides it.
constexpr std::uint32_t filter_single_pass = 0x4;
// Three passes with a horizontal budget of 2, unless the element or single-pass rule applies
// first.
constexpr std::uint32_t filter_three_passes = 0x800;
// Makes main_sweep refresh the floor triangle before every pass and lets floor_triangle run after
// the move.
constexpr std::uint32_t filter_medium_toggle = 0x80000;  // also: keep the floor triangle
constexpr std::uint32_t filter_ground_probe = 0x40000;
// These bits of the mover's filter replace the same bits of the probe filter: probe = (probe &
// ~0x180008) | (filter & 0x180008); it includes filter_probe_media.
constexpr std::uint32_t filter_probe_inherits = 0x180008;
// Cleared from the frame's probe filter after a landing in a medium, before the probe sweeps on
// from the contact.
constexpr std::uint32_t filter_probe_media = 0x8;
constexpr std::uint32_t filter_probe_own = 0x20000000;
// When set in the probe filter, a ground landing leaves value_3c alone instead of taking the hit's
// material.
constexpr std::uint32_t filter_probe_keeps_material = 0x40000000;
// An element-class mover gets two passes when any of its filter's three response bytes equals
// this.
constexpr std::uint8_t kind_byte_pass_limit = 7;

// Movement flag bits (query move_flags, object mode_bits).
constexpr std::uint32_t flags_cleared_first = 0x18;
// follow_ground needs one of these or on_ground; a landing on an object replaces both with
// standing_on_object.
constexpr std::uint32_t standing_bits = 0x3;
constexpr std::uint32_t standing_on_object = 0x2;
// Its absence sets the query's gravity flag; it is cleared after the main sweep and set again only
// by a landing.
constexpr std::uint32_t on_ground = 0x4;
// Covers standing_bits, carried and carried_own but not on_ground.
constexpr std::uint32_t standing_cleared = 0x7B;
// Set by note_hit for a wall faced beyond facing_limit; main_sweep puts the saved hit back after a
// clean pass, and wall_check then skips its own probe.
constexpr std::uint32_t wall_saved = 0x80;
// Cleared just before wall_check, which sets it only when it pushes the object.
constexpr std::uint32_t wall_pushed = 0x100;
constexpr std::uint32_t in_volume_a = 0x1000;
// Set when the ground probe lands in a medium; while it stays set follow_ground does nothing, and
// run clears it before the passes.
constexpr std::uint32_t landed_in_medium = 0x2000;
constexpr std::uint32_t in_volume_b = 0x4000;
// Clears in_volume_a, in_volume_b and in_region_volume (with bits 0x8000 and 0x10000) before
// floor_triangle decides them again; landed_in_medium is not among them.
constexpr std::uint32_t floor_bits_cleared = 0x3D000;
constexpr std::uint32_t in_region_volume = 0x20000;
// A mover with this bit in its move flags skips the ground probe whatever its filter says.
constexpr std::uint32_t no_ground_probe = 0x80000000;
// Set on the mode_bits of the object landed on; carried_own is added as well when the mover is the
// own object.
constexpr std::uint32_t carried = 0x20;
constexpr std::uint32_t carried_own = 0x40;

// Compared with the mover's player_state in note_hit.
constexpr std::int32_t state_vertical_hit = 15;
// Hit kinds read from the query's hit record: 1 stops the forward wall probe, 4 is a wall, 5 a
// medium the probe lands in.
constexpr std::uint32_t kind_vertical = 1;
constexpr std::uint32_t kind_wall = 4;
constexpr std::uint32_t kind_medium = 5;

// Floor triangle halfword +0x02 bits that make it a volume, and the region record's.
constexpr std::uint16_t triangle_volume = 0x41;
// Offset of the flags word in the record scene_rec136_get returns for a floor triangle; both
// region_volume bits must be set.
constexpr std::uint32_t region_flags = 0x48;
constexpr std::uint32_t region_volume = 0x1000040;

// Seven words: the size of a filter record as copied onto the frame.
constexpr std::uint32_t filter_size = 28;

// Records on the routine's own frame.
constexpr std::uint32_t frame_query = 0;
// The frame holds, in order: the query, a hit-shaped plane for follow_ground, the saved wall hit,
// the probe filter copy and the heading float.
constexpr std::uint32_t frame_plane = frame_query + q::size;
constexpr std::uint32_t frame_saved_hit = frame_plane + h::size;
constexpr std::uint32_t frame_probe_filter = frame_saved_hit + h::size;
constexpr std::uint32_t frame_heading = frame_probe_filter + filter_size;
constexpr std::uint32_t frame_size = frame_heading + 4;

// Linear search; the filter sets are small fixed tables.
template <std::size_t N>
bool one_of(std::uint32_t value, const std::array<std::uint32_t, N>& set) {
    for (const std::uint32_t v : set)
        if (v == value) return true;
    return false;
}

// Copies whole words, rounding up: 12 bytes copies three words, and a count that is not a multiple
// of 4 copies one word past it.
void copy_words(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t bytes) {
    for (std::uint32_t word = 0; word < bytes; word += 4) store_u32(rdram, to + word, load_u32(rdram, from + word));
}

// For routines that return a float: calls with the object in a0 and reads f0 afterwards.
float call_float_of(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t obj) {
    abi::call(rdram, ctx, function, {obj});
    return vexo::fpr_f32(ctx, 0);
}

// One collision move over a query record on the caller's frame; run drives the steps in a fixed
// order and writes position, velocity and mode bits back to the object.
class Move {
public:
    Move(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t filter, std::uint32_t frame)
        : rdram_(rdram), ctx_(ctx), obj_(obj), filter_(filter), q_(frame + frame_query), plane_(frame + frame_plane),
          saved_(frame + frame_saved_hit), probe_filter_(frame + frame_probe_filter), heading_(frame + frame_heading) {}

    // Returns the number of hits the main sweep handled; the ground and wall probes are not
    // counted.
    std::uint32_t run(const std::array<std::uint32_t, 3>& target);

private:
    std::uint32_t u(std::uint32_t field) const { return load_u32(rdram_, q_ + field); }
    float f(std::uint32_t field) const { return load_f32(rdram_, q_ + field); }
    void put(std::uint32_t field, std::uint32_t value) { store_u32(rdram_, q_ + field, value); }
    Vec3 vec(std::uint32_t field) const { return math::load_vec3(rdram_, q_ + field); }
    void put_vec(std::uint32_t field, Vec3 v) { math::store_vec3(rdram_, q_ + field, v); }
    // Flags are edited in the query and reach the object's mode_bits only at the end of run, or
    // never on the early return.
    void set_flags(std::uint32_t bits) { put(q::move_flags, u(q::move_flags) | bits); }
    void clear_flags(std::uint32_t bits) { put(q::move_flags, u(q::move_flags) & ~bits); }
    float constant(std::uint32_t addr) const { return load_f32(rdram_, addr); }
    std::uint32_t filter_bits() const { return load_u32(rdram_, filter_ + sweep::filter::bits); }
    std::uint8_t object_class() const { return vexo::load_u8(rdram_, obj_ + object::record_class); }
    Vec3 position() const { return math::load_vec3(rdram_, obj_ + object::position); }
    std::uint32_t call(MipsFunction function, std::initializer_list<std::uint32_t> args) {
        return abi::call(rdram_, ctx_, function, args);
    }
    // True when the pass reported a hit; the hit is then in the query's hit record.
    bool sweep_pass() { return call(sweep_test_pass, {q_}) != 0; }
    std::uint32_t hit_kind() const { return u(q::hit + h::kind); }

    void set_shape();
    void fill_query(const std::array<std::uint32_t, 3>& target);
    void follow_ground();
    void set_passes();
    std::uint32_t main_sweep();
    void note_hit();
    void ground_probe();
    bool land(float height);
    void wall_check();
    void floor_triangle();

    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t obj_;
    std::uint32_t filter_;
    std::uint32_t q_, plane_, saved_, probe_filter_, heading_;
    // True only for an actor-class mover with the player flag; set in run before anything reads
    // it.
    bool own_ = false;
    // Set by set_passes and counted down by main_sweep.
    std::int32_t passes_ = 0;
    // Sine and cosine of the heading; (-sin, -cos) is the forward direction used by note_hit and
    // wall_check.
    float sin_ = 0.0f, cos_ = 0.0f;
};

void Move::set_shape() {
    // The fixed filter uses one constant for both first sizes, with 5.0 and 0 for the last two;
    // every other filter asks the object for all four values.
    if (filter_ == fixed_shape_filter) {
        const std::uint32_t size = load_u32(rdram_, fixed_shape_size);
        call(sweep_query_shape, {q_, size, size, math::bits(5.0f), 0});
        return;
    }
    const float a = call_float_of(rdram_, ctx_, obj_kind_value_b, obj_);
    const float b = call_float_of(rdram_, ctx_, util_float_1362, obj_);
    const float c = call_float_of(rdram_, ctx_, util_1361, obj_);
    const float d = call_float_of(rdram_, ctx_, obj_kind_value, obj_);
    call(sweep_query_shape, {q_, math::bits(a), math::bits(b), math::bits(c), math::bits(d)});
}

// The query starts at the object's position and ends at the raw target words, carrying its
// velocity, floor triangle and mode bits.
void Move::fill_query(const std::array<std::uint32_t, 3>& target) {
    copy_words(rdram_, q_ + q::start, obj_ + object::position, 12);
    for (std::uint32_t i = 0; i < 3; ++i) put(q::end + 4 * i, target[i]);
    copy_words(rdram_, q_ + q::velocity, obj_ + object::velocity, 12);
    put(q::floor_triangle, load_u32(rdram_, obj_ + object::floor_ref));

    const std::uint32_t bits = filter_bits();
    const bool rising = load_f32(rdram_, obj_ + object::velocity + 4) > 0.0f;
    // Ground following is asked for only when the filter allows it and the object is not moving
    // upward.
    put(q::step_flag, (bits & filter_follows_ground) != 0 && !rising ? 1 : 0);
    put(q::wall_probe, (bits & filter_wall_probe) != 0 ? 1 : 0);
    put(q::velocity_flag, 1);
    const std::uint32_t mode = load_u32(rdram_, obj_ + object::mode_bits);
    put(q::gravity_flag, (mode & on_ground) == 0 ? 1 : 0);
    put(q::move_flags, mode);
    store_f32(rdram_, q_ + q::wall_height, f(q::shape_c) * constant(wall_height_factor));
    put(q::filter, filter_);
    put(q::medium_toggle, (bits & filter_medium_toggle) != 0 ? 1 : 0);
}

// The ground plane the object stands on: its ground normal through its ground height.
void Move::follow_ground() {
    const std::uint32_t flags = u(q::move_flags);
    // Runs only with step_flag set, with a standing or on_ground bit, and not after a landing in a
    // medium.
    if (u(q::step_flag) == 0 || (flags & (standing_bits | on_ground)) == 0 || (flags & landed_in_medium) != 0) return;
    copy_words(rdram_, plane_ + h::normal, obj_ + object::ground_normal, 12);
    const Vec3 p = position();
    // The plane passes through the object's x and z at its recorded ground height.
    math::store_vec3(rdram_, plane_ + h::vertex(0), {p.x, load_f32(rdram_, obj_ + object::height_value), p.z});
    call(move_follow_ground, {q_, plane_});
}

// The element rule is checked first, so it beats the filter's pass bits. The vertical budget is
// passes + 1 capped at 3: one pass gives 2, two give 3, four give 3.
void Move::set_passes() {
    const std::uint32_t bits = filter_bits();
    const std::uint8_t cls = object_class();
    auto kind_byte = [&](std::uint32_t at) { return vexo::load_u8(rdram_, filter_ + at); };
    std::int32_t horizontal = 1;
    if (cls == object::class_element &&
        (kind_byte(sweep::filter::response) == kind_byte_pass_limit ||
         kind_byte(sweep::filter::response_c) == kind_byte_pass_limit ||
         kind_byte(sweep::filter::response_b) == kind_byte_pass_limit)) {
        passes_ = 2;
        horizontal = 2;
    } else if ((bits & filter_single_pass) != 0) {
        passes_ = 1;
    } else if ((bits & filter_three_passes) != 0) {
        passes_ = 3;
        horizontal = 2;
    } else if (cls == object::class_actor) {
        passes_ = 4;
        horizontal = 2;
    } else {
        passes_ = 1;
    }
    put(q::budget_horizontal, static_cast<std::uint32_t>(horizontal));
    put(q::budget_vertical, static_cast<std::uint32_t>(passes_ + 1 < 3 ? passes_ + 1 : 3));
}

// What a hit of the main sweep tells before it is answered.
void Move::note_hit() {
    // Only vertical and wall hits leave a note; other kinds pass straight to the response.
    const std::uint32_t kind = hit_kind();
    if (kind == kind_vertical) {
        put(q::wall_probe, 0);
        if (own_ && vexo::load_s32(rdram_, obj_ + bigrec::player_state) == state_vertical_hit)
            store_u32(rdram_, obj_ + bigrec::vertical_hit_value, load_u32(rdram_, vertical_hit_value));
    } else if (kind == kind_wall) {
        const Vec3 n = vec(q::hit + h::normal);
        const float facing = (-sin_) * n.x + (-cos_) * n.z;
        // Saves the wall hit and reopens the wall probe; a later wall hit that also qualifies
        // overwrites the saved copy.
        if (vexo::load_f64(rdram_, facing_limit) > static_cast<double>(facing)) {
            set_flags(wall_saved);
            call(move_flags_from_wall, {q_, q_ + q::hit});
            copy_words(rdram_, saved_, q_ + q::hit, h::size);
            put(q::wall_probe, 1);
        }
    }
}

// Each hit moves the start to the contact and takes the response's next end and velocity; the loop
// ends on a clean pass, a response of 0, or when the passes run out, which leaves the start at the
// last contact.
std::uint32_t Move::main_sweep() {
    std::uint32_t hits = 0;
    const bool keep_floor = (filter_bits() & filter_medium_toggle) != 0;
    for (; passes_ > 0; --passes_) {
        if (keep_floor)
            put(q::floor_triangle, call(scene_floor_query, {u(q::floor_triangle), q_ + q::end, filter_, own_ ? 1u : 0u}));
        if (!sweep_pass()) {
            // A pass without a hit reaches its end, so the end becomes the object's new position.
            copy_words(rdram_, q_ + q::start, q_ + q::end, 12);
            if ((u(q::move_flags) & wall_saved) != 0) {
                copy_words(rdram_, q_ + q::hit, saved_, h::size);
                put(q::wall_probe, 1);
            }
            break;
        }
        note_hit();
        call(sweep_result_store, {q_});
        ++hits;
        const bool go_on = call(sweep_respond, {q_}) != 0;
        copy_words(rdram_, q_ + q::start, q_ + q::hit + h::contact, 12);
        copy_words(rdram_, q_ + q::end, q_ + q::next_end, 12);
        copy_words(rdram_, q_ + q::velocity, q_ + q::next_velocity, 12);
        if (!go_on) break;
    }
    return hits;
}

// The landing on what the probe hit, `height` above it: true when the object landed in a
// medium and the probe goes on below it.
bool Move::land(float height) {
    // Written as !(height < limit) so a NaN height also refuses the landing.
    if (load_f32(rdram_, obj_ + object::velocity + 4) > 0.0f || !(height < constant(landing_height))) return false;
    const std::uint32_t kind = hit_kind();
    const std::uint32_t hit_object = u(q::hit + h::object);
    const bool on_object = (kind == h::kind_object || kind == h::kind_element || kind == h::kind_trigger) &&
                           hit_object != 0 && vexo::load_u8(rdram_, hit_object + object::record_class) == object::class_actor;
    // A medium returns true, so ground_probe sweeps on below from the contact.
    if (kind == kind_medium) {
        set_flags(landed_in_medium | on_ground);
        call(move_flags_from_material, {q_, q_ + q::hit});
        store_u32(rdram_, probe_filter_, load_u32(rdram_, probe_filter_) & ~filter_probe_media);
        return true;
    }
    // Landing on an actor-class object records it as the platform and marks it carried; any other
    // landing sets on_ground.
    if (on_object) {
        store_u32(rdram_, obj_ + object::platform, hit_object);
        const std::uint32_t carry = own_ ? carried | carried_own : carried;
        store_u32(rdram_, hit_object + object::mode_bits, load_u32(rdram_, hit_object + object::mode_bits) | carry);
        put(q::move_flags, (u(q::move_flags) & ~standing_bits) | standing_on_object);
    } else {
        set_flags(on_ground);
        if ((load_u32(rdram_, probe_filter_) & filter_probe_keeps_material) == 0)
            store_u32(rdram_, obj_ + object::value_3c, u(q::hit + h::material));
    }
    return false;
}

void Move::ground_probe() {
    // Needs the filter's ground probe bit and no no_ground_probe flag.
    if ((filter_bits() & filter_ground_probe) == 0 || (u(q::move_flags) & no_ground_probe) != 0) return;
    const float depth = constant(probe_depth);
    Vec3 end = vec(q::start);
    end.y -= depth;
    put_vec(q::end, end);
    // The probe sweeps straight down with no velocity and no horizontal or vertical budget.
    for (const std::uint32_t field : {q::velocity_flag, q::budget_horizontal, q::budget_vertical}) put(field, 0);
    copy_words(rdram_, probe_filter_, ground_probe_filter, filter_size);
    std::uint32_t probe_bits = (load_u32(rdram_, probe_filter_) & ~filter_probe_inherits) | (filter_bits() & filter_probe_inherits);
    if (own_) probe_bits |= filter_probe_own;
    store_u32(rdram_, probe_filter_, probe_bits);
    put(q::filter, probe_filter_);
    put(q::medium_toggle, 0);
    call(sweep_query_clear_words_call, {q_});
    // The ground height starts at the probe's full depth and is replaced by each contact found.
    store_f32(rdram_, obj_ + object::height_value, position().y - depth);

    // Repeats only while land reports a medium; any other hit or a clean pass ends the probe.
    for (;;) {
        if (!sweep_pass()) return;
        // A pass-through response turns off snapping for the rest of the probe.
        if (u(q::hit + h::response) == sweep::response::pass_through) put(q::step_flag, 0);
        call(sweep_respond, {q_});
        const float contact_y = f(q::hit + h::contact + 4);
        store_f32(rdram_, obj_ + object::height_value, contact_y);
        copy_words(rdram_, obj_ + object::ground_normal, q_ + q::hit + h::normal, 12);
        float height = position().y - contact_y;
        // Example: snap_height 10, object at y 103, contact at y 100: height 3 snaps y to 100 and
        // the height becomes 0 for land.
        if (u(q::step_flag) != 0 && height < constant(snap_height)) {
            put(q::step_flag, 0);
            store_f32(rdram_, obj_ + object::position + 4, contact_y);
            const float ground_y = load_f32(rdram_, obj_ + object::ground_normal + 4);
            const float magnitude = ground_y < 0.0f ? -ground_y : ground_y;
            if (magnitude < constant(steep_snap_normal) && load_f32(rdram_, obj_ + object::velocity + 4) > 0.0f)
                store_f32(rdram_, obj_ + object::velocity + 4, 0.0f);
            height = 0.0f;
        }
        if (!land(height)) return;
        copy_words(rdram_, q_ + q::start, q_ + q::hit + h::contact, 12);
    }
}

// Runs with wall_probe set or a saved wall hit; with a saved hit it reuses the hit left in the
// query instead of probing.
void Move::wall_check() {
    if (u(q::wall_probe) == 0 && (u(q::move_flags) & wall_saved) == 0) return;
    if ((u(q::move_flags) & wall_saved) == 0) {
        const Vec3 p = position();
        const float w = constant(wall_probe_length);
        put_vec(q::start, p);
        // Non-actors have heading 0, so sin 0 and cos 1 make the probe point toward -z.
        put_vec(q::end, {p.x - sin_ * w, p.y, p.z - cos_ * w});
        for (const std::uint32_t field : {q::velocity_flag, q::budget_horizontal, q::budget_vertical}) put(field, 0);
        put(q::filter, ground_probe_filter);
        call(sweep_query_clear_words_call, {q_});
        sweep_pass();
    }
    // The push needs a wall hit, the wall probe still open, and a filter outside
    // no_wall_push_filters.
    if (hit_kind() != kind_wall || u(q::wall_probe) == 0 || one_of(filter_, no_wall_push_filters)) return;
    call(sweep_respond, {q_});
    // Only x and z take the contact; the object's y stays where the ground probe put it.
    store_u32(rdram_, obj_ + object::position, u(q::hit + h::contact));
    store_u32(rdram_, obj_ + object::position + 8, u(q::hit + h::contact + 8));
    set_flags(wall_pushed);
    call(move_flags_from_wall, {q_, q_ + q::hit});
    // Only actors turn; the turn is computed from the wall heading in the hit record.
    if (object_class() != object::class_actor) return;
    // Turn most of the way to run along the wall.
    call(vec_heading_xz, {q_ + q::hit});
    const float wall_heading = vexo::fpr_f32(ctx_, 0);
    const float heading = load_f32(rdram_, heading_);
    vexo::set_fpr_f32(ctx_, 12, heading);
    vexo::set_fpr_f32(ctx_, 14, wall_heading);
    // Called directly: it takes the current heading in f12 and the wall heading in f14 and leaves
    // the difference in f0.
    math_angle_diff_00263E00(rdram_, ctx_);
    const float target = heading - vexo::fpr_f32(ctx_, 0);
    // Moves the frame heading toward the target with factor 0.9, then copies it to the object.
    call(math_approach_ptr, {heading_, math::bits(target), math::bits(0.9f)});
    store_u32(rdram_, obj_ + object::heading, load_u32(rdram_, heading_));
}

void Move::floor_triangle() {
    // Runs only with filter_medium_toggle; the triangle found, or 0, replaces the object's
    // floor_ref.
    if ((filter_bits() & filter_medium_toggle) == 0) return;
    const std::uint32_t r =
        call(scene_floor_query, {u(q::floor_triangle), obj_ + object::position, filter_, own_ ? 1u : 0u});
    clear_flags(floor_bits_cleared);
    if (r != 0) {
        const Vec3 p = position();
        auto surface = [&](MipsFunction query) {
            call(query, {r, math::bits(p.x), math::bits(p.z)});
            return vexo::fpr_f32(ctx_, 0);
        };
        // A triangle whose halfword +0x02 has both volume bits counts as a volume, and the object
        // must be at or above its point-query surface.
        if ((vexo::load_u16(rdram_, r + 2) & triangle_volume) == triangle_volume) {
            if (!(p.y < surface(coll_tri_point_query))) {
                const float top = surface(coll_tri_plane_height);
                // in_volume_b when at or below the plane top; in_volume_a when at or below the top
                // plus wall_height.
                if (!(top < p.y)) set_flags(in_volume_b);
                if (!(f(q::wall_height) + top < p.y)) set_flags(in_volume_a);
                call(move_flags_from_region, {q_, r});
            }
        } else {
            // Other triangles may be inside a region volume when their region record has both
            // region_volume bits and the object is not below the point surface.
            const std::uint32_t region = call(scene_rec136_get, {world::record, r});
            if (region != 0 && (load_u32(rdram_, region + region_flags) & region_volume) == region_volume &&
                !(p.y < surface(coll_tri_point_query)))
                set_flags(in_region_volume);
        }
    }
    store_u32(rdram_, obj_ + object::floor_ref, r);
}

std::uint32_t Move::run(const std::array<std::uint32_t, 3>& target) {
    call(sweep_result_clear, {});
    const std::uint32_t result = load_u32(rdram_, sweep::result_pointer);
    copy_words(rdram_, result + sweep::result::start_velocity, obj_ + object::velocity, 12);
    // Cleared on the object itself, so it holds even when the move returns early.
    store_u32(rdram_, obj_ + object::mode_bits, load_u32(rdram_, obj_ + object::mode_bits) & ~flags_cleared_first);

    put(q::mover, obj_);
    own_ = object_class() == object::class_actor && (load_u32(rdram_, obj_ + object::flags) & object::flag_player) != 0;
    put(q::own_object, own_ ? 1 : 0);
    set_shape();
    fill_query(target);
    // The motion step may change the query's end, so the unmoved check below looks at the query
    // after it and after follow_ground.
    call(obj_motion_step_00226A50, {q_});
    follow_ground();

    const Vec3 start = vec(q::start);
    const Vec3 end = vec(q::end);
    // A non-own mover with no displacement returns 0 without touching position, velocity or its
    // flags; the own object always sweeps.
    if (!own_ && start.x == end.x && start.y == end.y && start.z == end.z) return 0;

    if (!one_of(filter_, keeps_standing_filters)) {
        store_u32(rdram_, obj_ + object::platform, 0);
        clear_flags(standing_cleared);
    }
    clear_flags(wall_saved);
    // Non-actors move with heading 0.
    store_f32(rdram_, heading_, object_class() == object::class_actor ? load_f32(rdram_, obj_ + object::heading) : 0.0f);
    sin_ = math::call_sinf(rdram_, ctx_, load_f32(rdram_, heading_));
    cos_ = math::call_cosf(rdram_, ctx_, load_f32(rdram_, heading_));
    clear_flags(landed_in_medium);
    set_passes();
    call(sweep_query_clear_words_call, {q_});

    const std::uint32_t hits = main_sweep();
    // Position and velocity are written back before the probes, which read the object's position.
    copy_words(rdram_, obj_ + object::position, q_ + q::start, 12);
    copy_words(rdram_, obj_ + object::velocity, q_ + q::velocity, 12);
    clear_flags(on_ground);
    ground_probe();
    clear_flags(wall_pushed);
    wall_check();
    floor_triangle();
    // The object's mode bits become the query's flags as every step left them.
    store_u32(rdram_, obj_ + object::mode_bits, u(q::move_flags));
    return hits;
}

}  // namespace

// a0 object, a1..a3 the point it moves toward, stack word 0 the filter: v0 = the hits the
// main sweep handled.
GAME_FUNCTION(s0_float_1237) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::array<std::uint32_t, 3> target = {vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)};
    const std::uint32_t filter = vexo::stack_arg_u32(rdram, ctx, 0);
    // The frame holds the query, plane, saved hit, probe filter and heading and is released when
    // the function returns.
    abi::StackFrame frame(ctx, frame_size);
    Move move(rdram, ctx, obj, filter, frame.at(0));
    // The target words are passed on as raw bits; they are never read as floats here.
    vexo::return_s32(ctx, static_cast<std::int32_t>(move.run(target)));
}

// a0 record with a direction's x at +0x48 and z at +0x50: f0 = its heading.
GAME_FUNCTION(vec_heading_xz) {
    const std::uint32_t v = vexo::arg_u32(ctx, 0);
    // Reads the hit normal's x and z.
    const float x = load_f32(rdram, v + h::normal);
    const float z = load_f32(rdram, v + h::normal + 8);
    const float length = math::call_sqrtf(rdram, ctx, x * x + z * z);
    if (length == 0.0f) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    // Heading is arccos(z / length), negated unless x > 0: x 1, z 0 gives +pi/2; x 0, z -1 gives
    // -pi; a zero length gives 0.
    const float a = math::call_arccos(rdram, ctx, z / length);
    math::return_f32(ctx, x > 0.0f ? a : -a);
}

}  // namespace game
