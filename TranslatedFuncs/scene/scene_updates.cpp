// The world's per-frame updates that the frame driver runs: the visible objects and the
// event emitters.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_access.hpp"
#include "../world/world_records.hpp"
#include "frame_driver_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace fd = frame_driver;
using abi::call;

constexpr std::int32_t kind_updated_first = 2;

std::uint32_t visible_object(const std::uint8_t* rdram, std::uint32_t w, std::int32_t i) {
    return vexo::load_u32(rdram, w + world::active_list + 4 * static_cast<std::uint32_t>(i));
}

std::int32_t visible_count(const std::uint8_t* rdram, std::uint32_t w) {
    return vexo::load_s32(rdram, w + world::active_count);
}

// An object may change the frame-time factor for its own update only.
class FrameTimeKept {
public:
    explicit FrameTimeKept(std::uint8_t* rdram) : rdram_(rdram), saved_(vexo::load_u32(rdram, math::frame_time_factor)) {}
    ~FrameTimeKept() { vexo::store_u32(rdram_, math::frame_time_factor, saved_); }
    FrameTimeKept(const FrameTimeKept&) = delete;
    FrameTimeKept& operator=(const FrameTimeKept&) = delete;

private:
    std::uint8_t* rdram_;
    std::uint32_t saved_;
};

void update_leading(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const FrameTimeKept kept(rdram);
    if ((object::flags_of(rdram, obj) & fd::object::skips_sub_update) == 0) call(rdram, ctx, obj_update_sub180, {obj});
    if ((object::flags_of(rdram, obj) & (fd::object::skips_sub_update | fd::object::runs_update)) ==
        fd::object::runs_update)
        call(rdram, ctx, obj_update_frame, {obj});
}

void update_rest(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const FrameTimeKept kept(rdram);
    call(rdram, ctx, obj_update_sub180, {obj});
    if ((object::flags_of(rdram, obj) & fd::object::runs_update) != 0) call(rdram, ctx, obj_update_frame, {obj});
}

}  // namespace

// a0 world record: the kind-2 objects at the head of the visible list, the large records,
// then the other visible objects.
GAME_FUNCTION(scene_objects_update) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    std::int32_t i = 0;
    for (; i < visible_count(rdram, w) && object::kind_of(rdram, visible_object(rdram, w, i)) == kind_updated_first; ++i)
        update_leading(rdram, ctx, visible_object(rdram, w, i));
    if (call(rdram, ctx, game_mode_is_one, {}) != 0) call(rdram, ctx, player_frame_driver, {bigrec::holder});
    for (; i < visible_count(rdram, w); ++i) update_rest(rdram, ctx, visible_object(rdram, w, i));
    call(rdram, ctx, snd_list_update, {call(rdram, ctx, snd_state_addr, {})});
}

// a0 world record: a tick each time the accumulator passes 0, which leaves it in (-1, 0].
GAME_FUNCTION(scene_emitters_tick) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    float acc = vexo::load_f32(rdram, w + fd::world::emitter_accumulator) + vexo::load_f32(rdram, math::frame_time_factor);
    const bool tick = acc > 0.0f;
    if (tick) acc = acc - static_cast<float>(abi::truncate_to_s32(acc) + 1);
    vexo::store_f32(rdram, w + fd::world::emitter_accumulator, acc);
    const std::int32_t count = vexo::load_s32(rdram, w + fd::world::emitter_count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t obj = vexo::load_u32(rdram, w + fd::world::emitter_list + 4 * static_cast<std::uint32_t>(i));
        call(rdram, ctx, obj_model_points, {obj, tick ? 1u : 0u});
    }
}

}  // namespace game
