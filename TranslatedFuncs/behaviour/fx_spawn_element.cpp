// One element of a spawned entry: its lifetime, slot, fields, random wobble, direction, sizes,
// angles, position, velocity, colours and collision settings, its place in the draw list, and
// its attachments. The random draws follow a fixed order that the rest of the game sees.

#include <cmath>

#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_owner_fields.hpp"
#include "fx_spawn_steps.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::effect::spawn {

namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u16;
using vexo::store_u32;
using vexo::store_u8;
namespace el = element;
namespace en = entry;
namespace pa = params;
namespace co = colour;
namespace g = globals;

constexpr std::int32_t area_small_id = 90;
constexpr std::int32_t area_large_id = 1224;
constexpr std::uint32_t draw_bits_own = 2;   // element flag bit 0x2 set
constexpr std::uint8_t draw_bits_mode = 2;   // mode byte value giving draw bits 1

void store_vec(std::uint8_t* rdram, std::uint32_t at, math::Vec3 v) { math::store_vec3(rdram, at, v); }

// Returns v stretched to the given length by multiplying each axis by length / norm. A zero vector
// comes back unchanged, so there is no division by zero. For example, (3, 0, 4) at length 1 has
// norm 5 and k 0.2, giving (0.6, 0, 0.8).
math::Vec3 scaled_to(math::Vec3 v, float length) {
    const float norm = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (norm == 0.0f) return v;
    const float k = length / norm;
    return {v.x * k, v.y * k, v.z * k};
}

// Exact comparison: any component that is not exactly zero counts, however small.
bool any_nonzero(math::Vec3 v) { return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f; }

// Draws spread pairs 0, 1 and 2 for x, y and z. The named locals make that draw order explicit,
// and it matters because each draw advances the shared random state.
math::Vec3 draw_triple(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table) {
    const float x = spread(rdram, ctx, table, 0);
    const float y = spread(rdram, ctx, table, 1);
    return {x, y, spread(rdram, ctx, table, 2)};
}

// Goes through the scratch slots: the point is written to vec_in, transformed by s.matrix into
// vec_out, and read back. Each call overwrites the previous one's vectors, so the result must be
// read before the next transform.
math::Vec3 transform(std::uint8_t* rdram, MipsContext* ctx, const Scratch& s, math::Vec3 p) {
    store_vec(rdram, s.vec_in, p);
    call(rdram, ctx, math_mtx_xform_point, {s.matrix, s.vec_in, s.vec_out});
    return math::load_vec3(rdram, s.vec_out);
}

// A launch vector: a direction drawn from the entry, made unit length and turned by the matrix.
math::Vec3 launch_vector(std::uint8_t* rdram, MipsContext* ctx, const Scratch& s, std::uint32_t entry_address) {
    // The three direction draws always happen, even when they come out zero. A zero draw stays
    // zero through scaled_to and skips the matrix call, so it yields a zero launch vector.
    const math::Vec3 d = scaled_to(draw_triple(rdram, ctx, load_u32(rdram, entry_address + en::direction_spread)),
                                   load_f32(rdram, g::unit_length));
    // The transform runs only for a non-zero direction; otherwise the launch vector is the zero
    // vector.
    return any_nonzero(d) ? transform(rdram, ctx, s, d) : math::Vec3{0.0f, 0.0f, 0.0f};
}

// Only the stored direction is affected. When the entry faces along the inherited direction, v is
// replaced by that direction at unit length, but the caller still uses its own v for the velocity.
void store_direction(std::uint8_t* rdram, std::uint32_t e, const Entry& entry, math::Vec3 v) {
    if (entry.facing == el::facing_direction)
        v = scaled_to(math::load_vec3(rdram, g::inherited_direction), load_f32(rdram, g::unit_length));
    store_vec(rdram, e + el::direction, v);
}

void set_identity_fields(std::uint8_t* rdram, const Request& req, const Entry& entry, std::uint32_t e) {
    // Clears the three hit scratch floats and the total age.
    for (std::uint32_t at : {el::hit_scratch, el::hit_scratch + 4, el::hit_scratch + 8, el::total_age}) store_f32(rdram, e + at, 0.0f);
    store_u32(rdram, e + el::caller_word, req.caller_word);
    store_u32(rdram, e + el::definition, entry.address);
    store_u8(rdram, e + el::facing, static_cast<std::uint8_t>(entry.facing));
    store_u16(rdram, e + el::effect_id, static_cast<std::uint16_t>(req.id));
    // The parent is kept only when the source is itself an element; any other source, or none,
    // stores 0.
    store_u32(rdram, e + el::parent, req.source != 0 && load_u8(rdram, req.source + el::kind) == el::kind_element ? req.source : 0);
    store_u32(rdram, e + el::emitter, req.emitter);
    store_u32(rdram, e + el::owner, req.owner);
    store_u32(rdram, e + el::shared_counter, req.shared);
    // Each element that refers to a shared counter adds one to the word it points at.
    if (req.shared != 0) store_u32(rdram, req.shared, load_u32(rdram, req.shared) + 1);
    store_u32(rdram, e + el::target, req.target);
}

void set_flags(std::uint8_t* rdram, const Request& req, const Entry& entry, std::uint32_t e) {
    // Of the freshly allocated element's flags, only the flags_kept_at_spawn bits survive. The
    // request's flag word and the entry's follow bit are then ORed in.
    const std::uint32_t flags = (load_u32(rdram, e + el::flags) & el::flags_kept_at_spawn) | req.flag_word | entry.follow_bit;
    store_u32(rdram, e + el::flags, flags);
    // Draw bits are set only for entries that require the mode byte. The element's own 0x2 flag
    // wins and gives 2. Failing that, the global mode byte equal to 2 gives 1; otherwise 0. The
    // result is ORed into texture_a at draw_bits_shift, so existing bits stay.
    if ((entry.flags & en::flag_mode_byte_required) != 0) {
        std::uint32_t bits = 0;
        if ((flags & draw_bits_own) != 0) bits = 2;
        else if (load_u8(rdram, g::mode_byte) == draw_bits_mode) bits = 1;
        store_u32(rdram, e + el::texture_a, load_u32(rdram, e + el::texture_a) | (bits << el::draw_bits_shift));
    }
    // The element starts with no models counted.
    store_u8(rdram, e + el::model_count, 0);
}

void set_age(std::uint8_t* rdram, MipsContext* ctx, const Entry& entry, std::uint32_t e) {
    // Start delay is a signed byte. A negative value is used directly, so -5 gives age -5.0. A
    // positive value gives a random age from 0 down to -delay, so delay 3 gives 0, -1, -2 or -3.
    // Zero gives age 0 without a draw.
    const std::int8_t delay = s8_at(rdram, entry.params + pa::start_delay);
    float age = 0.0f;
    if (delay < 0) age = static_cast<float>(delay);
    else if (delay > 0) age = static_cast<float>(-rand_up_to(rdram, ctx, delay));
    store_f32(rdram, e + el::age, age);
}

void set_wobble(std::uint8_t* rdram, MipsContext* ctx, const Entry& entry, std::uint32_t e) {
    // Per axis, the spread pairs are drawn in the order phase (3a+2), rate (3a+1), amplitude (3a).
    // Axis 0 therefore uses pairs 2, 1, 0 and axis 1 uses pairs 5, 4, 3. Phase and rate are scaled
    // by their globals; amplitude is stored as drawn.
    const std::uint32_t table = load_u32(rdram, entry.address + en::wobble_spread);
    const float phase_scale = load_f32(rdram, g::wobble_phase_scale);
    const float rate_scale = load_f32(rdram, g::wobble_rate_scale);
    for (std::uint32_t axis = 0; axis < 2; ++axis) {
        const std::uint32_t first = 3 * axis;
        store_f32(rdram, e + el::wobble_phases + 4 * axis, spread(rdram, ctx, table, first + 2) * phase_scale);
        store_f32(rdram, e + el::wobble_rates + 4 * axis, spread(rdram, ctx, table, first + 1) * rate_scale);
        store_f32(rdram, e + el::wobble_amplitudes + 4 * axis, spread(rdram, ctx, table, first));
    }
}

void set_lifetime(std::uint8_t* rdram, MipsContext* ctx, const Entry& entry, std::uint32_t e, std::int32_t lifetime) {
    float phase = 0.0f;
    // With the random-phase flag, the phase is rand mod (lifetime + 1), so lifetime 30 gives a
    // whole number from 0 to 30. Without the flag nothing is drawn and the phase is 0.
    if ((entry.flags & en::flag_random_phase) != 0)
        phase = static_cast<float>(abi::div_s32_unguarded(static_cast<std::int32_t>(rand(rdram, ctx)), lifetime + 1).remainder);
    store_f32(rdram, e + el::phase, phase);
    // The lifetime is stored as 16 bits and truncated to fit.
    store_u16(rdram, e + el::lifetime, static_cast<std::uint16_t>(lifetime));
    store_u8(rdram, e + el::byte_152, 0);
    store_u8(rdram, e + el::byte_153, 0xFF);
    // The rate comes from a signed byte in the entry's parameters.
    store_f32(rdram, e + el::rate, static_cast<float>(s8_at(rdram, entry.params + pa::rate)));
}

// Pairs 0, 2, 4 of the table to the three values, then pairs 1, 3, 5 to their rates: every
// draw moves the shared random state, so the order is part of the result.
void set_value_rates(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t values, std::uint32_t rates) {
    // Values use the even pairs and rates the odd pairs.
    for (std::uint32_t i = 0; i < 3; ++i) store_f32(rdram, values + 4 * i, spread(rdram, ctx, table, 2 * i));
    for (std::uint32_t i = 0; i < 3; ++i) store_f32(rdram, rates + 4 * i, spread(rdram, ctx, table, 2 * i + 1));
}

void set_light(std::uint8_t* rdram, const Entry& entry, std::uint32_t e) {
    // The light is off only when the entry has the light-byte flag and that byte is 1. Off stores
    // 0 and strength 0; otherwise it stores 255 and the global strength. The follow scratch word
    // is always cleared.
    const bool off = (entry.flags & en::flag_light_byte) != 0 && s8_at(rdram, entry.address + en::light_off) == 1;
    store_u8(rdram, e + el::light_on, off ? 0 : 255);
    store_f32(rdram, e + el::light_strength, off ? 0.0f : load_f32(rdram, g::light_strength));
    store_u32(rdram, e + el::follow_scratch, 0);
}

void set_position(std::uint8_t* rdram, MipsContext* ctx, const Request& req, const Scratch& s, const Entry& entry,
                  std::uint32_t e) {
    // With a zero offset draw the element sits exactly on the base point and the matrix is not
    // used. A non-zero offset is turned by the matrix. Unless the entry is source relative, the
    // base is then added; a source-relative element keeps only the turned offset.
    const math::Vec3 base = math::load_vec3(rdram, req.base);
    math::Vec3 p = base;
    const math::Vec3 k = draw_triple(rdram, ctx, load_u32(rdram, entry.address + en::offset_spread));
    if (any_nonzero(k)) {
        p = transform(rdram, ctx, s, k);
        if ((entry.flags & en::flag_source_relative) == 0) p = {p.x + base.x, p.y + base.y, p.z + base.z};
    }
    store_vec(rdram, e + el::position, p);
}

// With an aim point the entry's matrix turns toward it, for this pass and the later ones.
math::Vec3 aim_launch(std::uint8_t* rdram, MipsContext* ctx, const Request& req, const Scratch& s, const Entry& entry,
                      std::uint32_t e) {
    // Reads the element's position, so set_position must have run first. The unit direction from
    // the position to the aim point rebuilds s.matrix, and the launch vector is then drawn through
    // the new matrix.
    const math::Vec3 at = math::load_vec3(rdram, req.aim);
    const math::Vec3 p = math::load_vec3(rdram, e + el::position);
    store_vec(rdram, s.vec_in, scaled_to({at.x - p.x, at.y - p.y, at.z - p.z}, load_f32(rdram, g::unit_length)));
    call(rdram, ctx, math_mtx_from_dir_b, {s.matrix, s.vec_in});
    return launch_vector(rdram, ctx, s, entry.address);
}

void set_velocity(std::uint8_t* rdram, MipsContext* ctx, const Request& req, const Entry& entry, std::uint32_t e,
                  math::Vec3 v) {
    // Speed is motion pair 1, and set_collision later draws pair 0 for gravity. For example, v (0,
    // 1, 0) with speed 4 gives (0, 4, 0). With the caller-velocity flag and a caller velocity of
    // (1, 0, 0), the result is (1, 4, 0). The velocity is scaled again in finish.
    const std::uint32_t motion_table = load_u32(rdram, entry.address + en::motion);
    const float speed = spread(rdram, ctx, motion_table, 1);
    math::Vec3 w{v.x * speed, v.y * speed, v.z * speed};
    if ((entry.flags & en::flag_caller_velocity) != 0) {
        const math::Vec3 c = math::load_vec3(rdram, req.caller_velocity);
        w = {w.x + c.x, w.y + c.y, w.z + c.z};
    }
    store_vec(rdram, e + el::velocity, w);
}

// darken(k, desaturate(s, hue_shift(h, rgb))) into the three bytes at `out`.
void shade(std::uint8_t* rdram, MipsContext* ctx, const Scratch& s, std::uint32_t rgb, std::int32_t h, std::int32_t sat,
           std::int32_t dark, std::uint32_t out) {
    // Each step passes the amount, the three input colour bytes and the three output byte
    // addresses. The chain runs rgb to colour_a, colour_a to colour_b, then colour_b to out.
    auto apply = [&](MipsFunction f, std::int32_t amount, std::uint32_t from, std::uint32_t to) {
        call(rdram, ctx, f,
             {static_cast<std::uint32_t>(amount), load_u8(rdram, from), load_u8(rdram, from + 1), load_u8(rdram, from + 2), to,
              to + 1, to + 2});
    };
    apply(math_rgb_hue_shift, h, rgb, s.colour_a);
    apply(math_rgb_desaturate, sat, s.colour_a, s.colour_b);
    apply(math_rgb_darken, dark, s.colour_b, out);
}

std::int32_t jitter(std::uint8_t* rdram, MipsContext* ctx, std::int32_t modulus) {
    // A zero modulus gives 0 and draws nothing, so how many random draws a spawn uses depends on
    // the colour data.
    if (modulus == 0) return 0;
    return abi::div_s32_unguarded(static_cast<std::int32_t>(rand(rdram, ctx)), modulus).remainder;
}

void set_colours(std::uint8_t* rdram, MipsContext* ctx, const Scratch& s, const Entry& entry, std::uint32_t e) {
    const std::uint32_t c = load_u32(rdram, entry.address + en::colour);
    const std::int8_t hue = s8_at(rdram, c + co::hue_jitter);
    // A non-zero hue gives (rand mod 2*hue) - hue. For hue 10 that is 0..19 minus 10, so -10..9,
    // narrowed to a signed byte. Zero hue draws nothing. The same h, sat and dark then shade both
    // colours, so colours a and b shift together.
    const auto h = static_cast<std::int8_t>(hue != 0 ? jitter(rdram, ctx, 2 * hue) - hue : 0);
    const std::int32_t sat = jitter(rdram, ctx, s8_at(rdram, c + co::desaturate_jitter));
    const std::int32_t dark = jitter(rdram, ctx, s8_at(rdram, c + co::darken_jitter));
    shade(rdram, ctx, s, c + co::a, h, sat, dark, e + el::colour_a);
    shade(rdram, ctx, s, c + co::b, h, sat, dark, e + el::colour_b);
}

void set_collision(std::uint8_t* rdram, MipsContext* ctx, const Request& req, const Entry& entry, std::uint32_t e) {
    // Every collision word starts as a copy of the global template. The entry's collision bits are
    // ORed onto the first word at the end.
    for (std::uint32_t i = 0; i < el::collision_settings_words; ++i)
        store_u32(rdram, e + el::collision_settings + 4 * i, load_u32(rdram, g::collision_template + 4 * i));
    bool owner_takes = false;
    // Copies the three response bytes. If any of them equals response_owner_takes, owner_takes is
    // set.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint8_t response = load_u8(rdram, entry.address + en::responses + i);
        store_u8(rdram, e + el::responses + i, response);
        owner_takes |= response == el::response_owner_takes;
    }
    const std::uint32_t motion_table = load_u32(rdram, entry.address + en::motion);
    // Gravity is motion pair 0 times the global gravity scale.
    store_f32(rdram, e + el::gravity, spread(rdram, ctx, motion_table, 0) * load_f32(rdram, g::gravity_scale));
    // Each of the four 16-bit motion values goes into the top half of its word, with the low half
    // zero; for example, 3 becomes 0x00030000.
    for (std::uint32_t i = 0; i < 4; ++i)
        store_u32(rdram, e + el::motion + 4 * i, static_cast<std::uint32_t>(load_u16(rdram, motion_table + motion::shorts + 2 * i)) << 16);
    // The owner's large record enters the state only when a response says the owner takes, the
    // owner exists, the owner is an object, and its flags have a player bit.
    if (owner_takes && req.owner != 0 && load_u8(rdram, req.owner + el::kind) == owner::kind_object &&
        (load_u32(rdram, req.owner + owner::flags) & owner::player_bits) != 0)
        call(rdram, ctx, bigrec_enter_state16, {load_u32(rdram, req.owner + owner::large_record), e});
    // Read back after the template copy, so the entry's bits add to the template's.
    std::uint32_t settings = load_u32(rdram, e + el::collision_settings);
    if ((entry.flags & en::flag_collide_40000) != 0) settings |= en::collide_40000;
    if ((entry.flags & en::flag_collide_2000) != 0) settings |= en::collide_2000;
    if ((entry.flags & en::flag_collide_4000) != 0) settings |= en::collide_4000;
    store_u32(rdram, e + el::collision_settings, settings);
}

// Elements of one entry stay together in the draw list.
void join_draw_list(std::uint8_t* rdram, MipsContext* ctx, const Request& req, const Entry& entry, std::uint32_t e) {
    // A hidden element never joins the list and keeps flag_on_draw_list clear.
    if (s8_at(rdram, entry.params + pa::draw_mode) == pa::draw_mode_hidden) return;
    const std::uint32_t list = req.system + system::draw_list;
    // Follows draw_next from the head to the first element made from the same entry. The new
    // element goes in before it, which keeps an entry's elements adjacent. The first of its entry
    // goes to the front or the back, depending on the entry flag.
    std::uint32_t same = load_u32(rdram, list + intrusive_list::head);
    while (same != 0 && load_u32(rdram, same + el::definition) != entry.address) same = load_u32(rdram, same + el::draw_next);
    if (same != 0) call(rdram, ctx, list_insert_before, {list, same, e});
    else call(rdram, ctx, (entry.flags & en::flag_draw_front) != 0 ? list_push_front : list_push_back, {list, e});
    store_u32(rdram, e + el::flags, load_u32(rdram, e + el::flags) | el::flag_on_draw_list);
}

void finish(std::uint8_t* rdram, MipsContext* ctx, const Request& req, const Entry& entry, std::uint32_t e) {
    // The velocity from set_velocity is scaled once more by the global launch scale.
    const float scale = load_f32(rdram, g::launch_scale);
    const math::Vec3 v = math::load_vec3(rdram, e + el::velocity);
    store_vec(rdram, e + el::velocity, {v.x * scale, v.y * scale, v.z * scale});
    store_u32(rdram, e + el::event_factor, load_u32(rdram, g::event_factor));
    call(rdram, ctx, fx_element_attach, {e, entry.address});
    if (req.id == area_small_id) call(rdram, ctx, warp_pull_attach, {e, 0});
    if (req.id == area_large_id) call(rdram, ctx, warp_pull_attach, {e, 1});
    // The system remembers the element made most recently.
    store_u32(rdram, req.system + system::last_created, e);
}

void fill_element(std::uint8_t* rdram, MipsContext* ctx, const Request& req, const Scratch& s, const Entry& entry,
                  std::uint32_t e, std::int32_t lifetime) {
    // The texture word is read as signed 16 bits and sign-extended before the call, so 0xFFFF is
    // passed as 0xFFFFFFFF.
    call(rdram, ctx, tex_helper_a, {e + el::texture_a, static_cast<std::uint32_t>(static_cast<std::int16_t>(load_u16(rdram, entry.address + en::texture)))});
    // The slots are initialised before any field is set.
    call(rdram, ctx, rec_init_slots, {e});
    set_identity_fields(rdram, req, entry, e);
    set_flags(rdram, req, entry, e);
    set_age(rdram, ctx, entry, e);
    set_wobble(rdram, ctx, entry, e);
    set_lifetime(rdram, ctx, entry, e, lifetime);
    // Without an aim point, the launch vector is drawn here, before sizes and angles. With one, it
    // is drawn after the position, because aim_launch needs the position. The two cases therefore
    // consume random draws in different orders.
    math::Vec3 v{0.0f, 0.0f, 0.0f};
    if (req.aim == 0) {
        v = launch_vector(rdram, ctx, s, entry.address);
        store_direction(rdram, e, entry, v);
    }
    set_value_rates(rdram, ctx, load_u32(rdram, entry.address + en::size_spread), e + el::sizes, e + el::size_rates);
    set_value_rates(rdram, ctx, load_u32(rdram, entry.address + en::angle_spread), e + el::angles, e + el::angle_rates);
    set_light(rdram, entry, e);
    set_position(rdram, ctx, req, s, entry, e);
    if (req.aim != 0) {
        v = aim_launch(rdram, ctx, req, s, entry, e);
        store_direction(rdram, e, entry, v);
    }
    const math::Vec3 p = math::load_vec3(rdram, e + el::position);
    // Previous and local position both start at the spawn position.
    store_vec(rdram, e + el::previous_position, p);
    store_vec(rdram, e + el::local_position, p);
    set_velocity(rdram, ctx, req, entry, e, v);
    set_colours(rdram, ctx, s, entry, e);
    set_collision(rdram, ctx, req, entry, e);
    join_draw_list(rdram, ctx, req, entry, e);
    finish(rdram, ctx, req, entry, e);
}

}  // namespace

std::uint32_t rand(std::uint8_t* rdram, MipsContext* ctx) { return call(rdram, ctx, math_rand, {}); }

std::int32_t rand_up_to(std::uint8_t* rdram, MipsContext* ctx, std::int32_t range) {
    if (range == 0) return 0;
    // For example, range 4 gives a whole number from 0 to 4.
    return abi::div_s32_unguarded(static_cast<std::int32_t>(rand(rdram, ctx)), range + 1).remainder;
}

float spread(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t pair) {
    // Passes the table word at pair * pair_size to fx_rand_spread and returns its float result
    // from register f0.
    call(rdram, ctx, fx_rand_spread, {load_u32(rdram, table + spread::pair_size * pair)});
    return vexo::fpr_f32(ctx, 0);
}

std::int32_t create_elements(std::uint8_t* rdram, MipsContext* ctx, const Request& req, const Scratch& s, const Entry& entry,
                             std::int32_t count) {
    std::int32_t created = 0;
    const std::uint32_t list_index = load_u8(rdram, entry.params + pa::list_index);
    for (std::int32_t i = 0; i < count; ++i) {
        // Lifetime is base plus a random extra from 0 to range, both read as signed 16 bits.
        const std::int32_t lifetime = static_cast<std::int16_t>(load_u16(rdram, entry.params + pa::lifetime)) +
                                      rand_up_to(rdram, ctx, static_cast<std::int16_t>(load_u16(rdram, entry.params + pa::lifetime_range)));
        // A zero lifetime skips this element without allocating one, though the lifetime draw has
        // already happened.
        if (lifetime == 0) continue;
        const std::uint32_t e = call(rdram, ctx, fx_element_alloc, {req.system, list_index});
        // A failed allocation ends the loop, so the return value can be less than count.
        if (e == 0) break;
        ++created;
        fill_element(rdram, ctx, req, s, entry, e, lifetime);
    }
    return created;
}

}  // namespace game::effect::spawn
