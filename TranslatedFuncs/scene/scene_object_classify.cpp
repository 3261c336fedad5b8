// Which objects of the object array take part in this frame: their visibility against the
// view boxes and distances, and the per-frame lists the visible ones join.

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_access.hpp"
#include "frame_visibility.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace fd = frame_driver;
using abi::call;

// Kind values compared against game::object::kind_of. Kind 3 is always tested against the view box
// only. Kind 2 in state 4 is kept visible whatever the tests say. Kinds 11 and 14 count as
// candidates without the candidate bit, except in the window case. Kind 14 is tested by distance
// alone. Kinds 14 and 15 are marked visible but never added to the world lists.
constexpr std::int32_t kind_near_test_exempt = 3;
constexpr std::int32_t kind_near_listed = 2;
constexpr std::int32_t kind_listed_anyway = 11;
constexpr std::int32_t kind_by_distance = 14;
constexpr std::int32_t kind_unlisted = 15;
constexpr std::int8_t state_kept_visible = 4;

// Per-frame values, built once by scene_objects_classify and passed unchanged to every classify
// call.
struct Frame {
    fd::KindMasks masks;
    // True only when float_helper_1257 returned zero and the world's near_box_flag is zero; while
    // false, in_view tests every object against the view box instead of the near box.
    bool near;
    std::uint32_t reference;  // the player's object, 0 none
};

// Without a reference object a kind-14 object is never visible. view_point_distance leaves its
// result in FPR 0, and the object passes only when that distance is strictly below the threshold
// at kind14_distance.
bool distance_test(std::uint8_t* rdram, MipsContext* ctx, const Frame& frame, std::uint32_t obj) {
    if (frame.reference == 0) return false;
    call(rdram, ctx, view_point_distance, {frame.reference, obj + game::object::position});
    return vexo::fpr_f32(ctx, 0) < vexo::load_f32(rdram, fd::kind14_distance);
}

// The object's box must overlap the near box. With no reference object that overlap alone is
// enough; otherwise view_helper_a, given the reference object's planes at +0x2F0 and the object's
// box, must also return non-zero.
bool near_test(std::uint8_t* rdram, MipsContext* ctx, const Frame& frame, std::uint32_t obj) {
    if (!fd::boxes_overlap(rdram, obj + game::object::box_min, fd::near_box)) return false;
    if (frame.reference == 0) return true;
    constexpr std::uint32_t reference_planes = 0x2F0;
    return call(rdram, ctx, view_helper_a, {frame.reference + reference_planes, obj + game::object::box_min}) != 0;
}

// The distance kind is checked first, so it ignores every view-box rule. obj_kind_predicate is
// called only when none of the view-box conditions hold. A non-zero result then also sends the
// object to the view-box test, and all remaining objects go to near_test.
bool in_view(std::uint8_t* rdram, MipsContext* ctx, const Frame& frame, std::uint32_t obj, std::int32_t kind) {
    const std::uint32_t flags = game::object::flags_of(rdram, obj);
    const bool view_box_only = !frame.near || (flags & (fd::object::flag2 | fd::object::forced)) != 0 ||
                               vexo::load_u8(rdram, obj + fd::object::force_test) != 0 || kind == kind_near_test_exempt;
    if (kind == kind_by_distance) return distance_test(rdram, ctx, frame, obj);
    if (view_box_only || call(rdram, ctx, obj_kind_predicate, {obj}) != 0)
        return fd::boxes_overlap(rdram, obj + game::object::box_min, fd::view_box);
    return near_test(rdram, ctx, frame, obj);
}

// While float_helper_1257 is non-zero and window_gate is set, only the candidate_in_window bit
// counts, and kinds 11 and 14 get no exception.
bool candidate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t bits, std::int32_t kind) {
    if (call(rdram, ctx, float_helper_1257, {}) != 0 && vexo::load_u32(rdram, fd::window_gate) != 0)
        return (bits & fd::kind_bits::candidate_in_window) != 0;
    return (bits & fd::kind_bits::candidate) != 0 || kind == kind_listed_anyway || kind == kind_by_distance;
}

// Visibility starts as the mask test and the view test together. A failed candidate test then
// vetoes it. After that, the always_visible bit and kind 2 in state 4 force it back on, even over
// the veto.
void classify(std::uint8_t* rdram, MipsContext* ctx, const Frame& frame, std::uint32_t w, std::uint32_t obj) {
    const std::uint32_t type = game::object::type_of(rdram, obj);
    const std::int32_t kind = game::object::kind_of(rdram, obj);
    const std::uint32_t bits = fd::kind_bits_of(rdram, type);
    bool visible = fd::passes(frame.masks, bits) && in_view(rdram, ctx, frame, obj, kind);
    if (!candidate(rdram, ctx, bits, kind)) visible = false;

    std::uint32_t flags = game::object::flags_of(rdram, obj);
    // The previous frame's visible_now moves into visible_before. An object seen last frame keeps
    // visible_before this frame whether or not it is seen now, and one not seen last frame loses
    // it.
    if ((flags & fd::object::visible_now) != 0) {
        flags |= fd::object::visible_before;
    } else {
        flags &= ~(fd::object::visible_now | fd::object::visible_before);
    }
    if ((bits & fd::kind_bits::always_visible) != 0) visible = true;
    if (kind == kind_near_listed && vexo::load_s8(rdram, obj + fd::object::state) == state_kept_visible) visible = true;
    // Invisible objects lose visible_now and bit9 and are not listed.
    if (!visible) {
        vexo::store_u32(rdram, obj + game::object::flags, flags & ~(fd::object::visible_now | fd::object::bit9));
        return;
    }
    vexo::store_u32(rdram, obj + game::object::flags, flags | fd::object::visible_now);
    if (kind == kind_by_distance || kind == kind_unlisted) return;
    call(rdram, ctx, world_lists_add, {w, obj});
}

// The round-robin cursor over the kind-1 list; a cursor left beyond a list that shrank
// starts again from the first entry instead of running past the list.
void advance_kind1_cursor(std::uint8_t* rdram, std::uint32_t w) {
    // Cursor 4 with a count of 5 gives next 5, which wraps to 0; a count of 0 or less always gives
    // 0. The count compared is the one left after this frame's classification pass.
    const std::int32_t next = vexo::load_s32(rdram, w + fd::world::kind1_cursor) + 1;
    const bool wrapped = next >= vexo::load_s32(rdram, w + game::world::kind1_count);
    vexo::store_u32(rdram, w + fd::world::kind1_cursor, wrapped ? 0 : static_cast<std::uint32_t>(next));
}

}  // namespace

// a0 world record.
GAME_FUNCTION(scene_objects_classify) {
    // The three counts are zeroed before any object is classified.
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    Frame frame{fd::kind_masks(rdram), false, 0};
    vexo::store_u32(rdram, w + game::world::active_count, 0);
    vexo::store_u32(rdram, w + game::world::kind1_count, 0);
    vexo::store_u32(rdram, w + game::world::flag2_count, 0);
    call(rdram, ctx, players_collect, {bigrec::holder, w});
    // The reference object stays 0 while holder_reference_blocked is set; distance_test then
    // rejects kind 14 and near_test falls back to the box overlap alone.
    if (vexo::load_u32(rdram, bigrec::holder + bigrec::holder_reference_blocked) == 0)
        frame.reference = vexo::load_u32(rdram, bigrec::holder + bigrec::holder_reference_object);
    // near stays false, and the view box is used for all objects, when float_helper_1257 is
    // non-zero.
    if (call(rdram, ctx, float_helper_1257, {}) == 0)
        frame.near = vexo::load_u32(rdram, w + fd::world::near_box_flag) == 0;

    const std::uint32_t array = vexo::load_u32(rdram, w + game::world::object_array);
    const std::int32_t end = vexo::load_s32(rdram, w + game::world::object_count);
    // The scan starts at first_search_index, not 0. Objects without the live flag are skipped with
    // their flags left untouched.
    for (std::int32_t i = vexo::load_s32(rdram, w + game::world::first_search_index); i < end; ++i) {
        const std::uint32_t obj = array + game::object::size * static_cast<std::uint32_t>(i);
        if ((game::object::flags_of(rdram, obj) & fd::object::live) != 0) classify(rdram, ctx, frame, w, obj);
    }
    // Both run only after every object has been classified.
    call(rdram, ctx, objpool_frame_pass, {w + fd::world::object_pool, w});
    advance_kind1_cursor(rdram, w);
}

}  // namespace game
