// The animation of an actor's current behaviour entry: choosing and starting it when the
// entry changes, counting its ends, and scaling the frame-time factor by its speed.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "behaviour_records.hpp"
#include "brain_records.hpp"
#include "game/functions.hpp"
#include "object_access.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace bh = behaviour;

// An entry speed below this f64 is not taken, and the brain keeps its previous speed.
constexpr std::uint32_t lowest_speed = 0x800FCE30;   // f64
// Added only to a negative difference in end_time.
constexpr std::uint32_t unsigned_bias = 0x800FCE38;  // f64
constexpr std::int32_t no_animation = -1;

// Bundles the object, its brain and the brain's current entry, so the helpers can read and write
// the brain's index, id, flags and finished count.
struct Anim {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t obj;
    std::uint32_t b;
    std::uint32_t entry;

    std::int8_t index() const { return vexo::load_s8(rdram, b + brain::anim_index); }
    std::uint32_t flags() const { return vexo::load_u32(rdram, b + brain::flags); }
    // Set once the end of the current cycle is counted, so a cycle is counted only once even when
    // both end tests fire.
    bool finished() const { return (flags() & brain::flag_anim_finished) != 0; }
    void set_finished(bool on) const {
        vexo::store_u32(rdram, b + brain::flags,
                        on ? flags() | brain::flag_anim_finished : flags() & ~brain::flag_anim_finished);
    }
    void count_end() const {
        // The count is a byte and wraps from 255 to 0.
        vexo::store_u8(rdram, b + brain::finished_count,
                       static_cast<std::uint8_t>(vexo::load_u8(rdram, b + brain::finished_count) + 1));
    }
    void restart_count() const {
        vexo::store_u8(rdram, b + brain::finished_count, 0);
        set_finished(false);
    }
    // Keeps the old entry flags as the previous ones, loads the new entry's flags, and clears the
    // object's ended byte.
    void take_entry_flags() const {
        vexo::store_u32(rdram, b + brain::previous_entry_flags, vexo::load_u32(rdram, b + brain::entry_flags));
        vexo::store_u32(rdram, b + brain::entry_flags, vexo::load_u32(rdram, entry + bh::entry_flags));
        vexo::store_u8(rdram, obj + object::anim_ended, 0);
    }
};

// Length less the end margin, read as an unsigned word.
float end_time(const Anim& a) {
    // Length 40 with margin 4 gives 36.0. A negative result such as 2 - 4 has the bias added
    // instead of staying -2.0.
    const std::int32_t n =
        vexo::load_s16(a.rdram, a.obj + object::anim_length) - vexo::load_s32(a.rdram, a.entry + bh::entry_end_margin);
    double d = static_cast<double>(n);
    if (n < 0) d += vexo::load_f64(a.rdram, unsigned_bias);
    return static_cast<float>(d);
}

void follow_same_entry(const Anim& a) {
    // With no animation index or id, every call counts an end and marks it finished.
    if (a.index() == no_animation || vexo::load_s16(a.rdram, a.b + brain::anim_id) == no_animation) {
        a.count_end();
        a.set_finished(true);
        return;
    }
    // Nothing is counted while the object plays a different animation from the brain's index.
    if (a.index() != vexo::load_s16(a.rdram, a.obj + object::anim_index)) return;
    if (!a.finished() && vexo::load_f32(a.rdram, a.obj + object::anim_time) >= end_time(a)) {
        a.count_end();
        a.set_finished(true);
    }
    // When the object reports a wrap, an end not yet counted by time is counted now. Finished is
    // then cleared so the next cycle can count again.
    if (vexo::load_u8(a.rdram, a.obj + object::anim_ended) != 0) {
        vexo::store_u8(a.rdram, a.obj + object::anim_ended, 0);
        if (!a.finished()) a.count_end();
        a.set_finished(false);
    }
}

// The animation id an entry's reference stands for.
std::int32_t chosen_animation(const Anim& a, std::uint32_t reference) {
    // A code reference is called with the object and brain and returns the id. A data reference is
    // resolved against the current index. Any other non-zero word is itself the id.
    if (abi::call(a.rdram, a.ctx, util_is_code_ptr, {reference}) != 0)
        return static_cast<std::int32_t>(abi::call_at(a.rdram, a.ctx, reference, {a.obj, a.b}));
    if (abi::call(a.rdram, a.ctx, util_is_data_ptr, {reference}) != 0)
        return static_cast<std::int32_t>(
            abi::call(a.rdram, a.ctx, obj_pick_anim_id, {a.obj, reference, static_cast<std::uint32_t>(a.index())}));
    return static_cast<std::int32_t>(reference);
}

void start_new_entry(const Anim& a) {
    // An actor with word_198 set clears it and takes only the entry flags; its speed, animation
    // and count stay as they are.
    if (object::kind_of(a.rdram, a.obj) == type_record::kind_actor &&
        vexo::load_u32(a.rdram, a.b + brain::word_198) != 0) {
        vexo::store_u32(a.rdram, a.b + brain::word_198, 0);
        a.take_entry_flags();
        return;
    }
    const float speed = vexo::load_f32(a.rdram, a.entry + bh::entry_speed);
    // Written as a negated comparison, so a NaN speed is stored too.
    if (!(vexo::load_f64(a.rdram, lowest_speed) > speed)) vexo::store_f32(a.rdram, a.b + brain::anim_speed, speed);
    a.take_entry_flags();
    const std::uint32_t reference = vexo::load_u32(a.rdram, a.entry + bh::entry_anim);
    // A zero reference or a chosen id of 0 keeps the animation and its count. An id of -1 keeps
    // the animation but restarts the count.
    if (reference == 0) return;
    const std::int32_t id = chosen_animation(a, reference);
    if (id == 0) return;
    if (id != no_animation) {
        const std::uint32_t index =
            abi::call(a.rdram, a.ctx, obj_anim_pick,
                      {a.obj, static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(a.index())});
        vexo::store_u8(a.rdram, a.b + brain::anim_index, static_cast<std::uint8_t>(index));
        vexo::store_u16(a.rdram, a.b + brain::anim_id, static_cast<std::uint16_t>(id));
        // If the object already plays the picked index, that animation starts again from time 0.
        if (vexo::load_s16(a.rdram, a.obj + object::anim_index) == a.index())
            vexo::store_f32(a.rdram, a.obj + object::anim_time, 0.0f);
    }
    a.restart_count();
}

}  // namespace

// a0 object, a1 brain.
GAME_FUNCTION(brain_entry_anim) {
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    const Anim a{rdram, ctx, vexo::arg_u32(ctx, 0), b, vexo::load_u32(rdram, b + brain::current_entry)};
    if (a.entry == 0) return;
    const std::int8_t id = vexo::load_s8(rdram, b + brain::current_id);
    // An entry that is the same as last time follows its animation; a new entry starts its
    // animation and is recorded as animated.
    if (vexo::load_s8(rdram, b + brain::animated_id) == id) {
        follow_same_entry(a);
    } else {
        start_new_entry(a);
        vexo::store_u8(rdram, b + brain::animated_id, static_cast<std::uint8_t>(id));
    }
    const std::uint32_t entry_flags = vexo::load_u32(rdram, b + brain::entry_flags);
    float speed = vexo::load_f32(rdram, b + brain::anim_speed);
    // Without the own-speed flag, the entry speed is scaled by the brain's factor: 2.0 × 0.5 gives
    // 1.0.
    if ((entry_flags & bh::flag_own_speed) == 0) speed = speed * vexo::load_f32(rdram, b + brain::anim_speed_factor);
    // Multiplies the shared factor in place, so its result depends on what the factor held before
    // this call.
    vexo::store_f32(rdram, math::frame_time_factor, speed * vexo::load_f32(rdram, math::frame_time_factor));
    // Bit 5 of the entry flags goes as the third argument.
    abi::call(rdram, ctx, obj_start_checked, {a.obj, static_cast<std::uint32_t>(a.index()), (entry_flags >> 5) & 1});
    // If the object now plays a different animation from the brain's index, the count restarts and
    // the ended byte is cleared.
    if (a.index() != no_animation && a.index() != vexo::load_s16(rdram, a.obj + object::anim_playing)) {
        a.restart_count();
        vexo::store_u8(rdram, a.obj + object::anim_ended, 0);
    }
    // Objects with this flag count an end on every call.
    if ((object::flags_of(rdram, a.obj) & object::flag_count_entries) != 0) a.count_end();
}

}  // namespace game
