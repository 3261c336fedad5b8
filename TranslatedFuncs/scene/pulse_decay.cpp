// The world's pulse value: set by event handlers, it decays by the frame time toward its
// rest value from above and toward 0 from below, once a pulse anchor object is known.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_pass.hpp"
#include "cell_block_records.hpp"
#include "world_pass_records.hpp"

namespace game {

namespace {

namespace wp = world_pass;

constexpr std::uint32_t pulse_rest = 0x800FAE5C;  // f32

float decayed(float value, float dt, float rest) {
    if (value > 0.0f) {
        const float next = value - dt;
        return next < rest ? rest : next;
    }
    if (value < 0.0f) {
        const float next = value + dt;
        return next > 0.0f ? 0.0f : next;
    }
    return value;
}

// The first cell object of kind 12 in each cell; a later cell's find wins.
std::uint32_t find_anchor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world) {
    std::uint32_t anchor = 0;
    for (std::uint32_t i = 0, cells = wp::loaded_cell_count(rdram, world); i < cells; ++i) {
        const std::uint32_t data = vexo::load_u32(rdram, vexo::load_u32(rdram, wp::loaded_cell_at(world, i)));
        const wp::Elements objects = wp::cell_elements(rdram, ctx, data, cells::block::objects);
        for (std::uint32_t k = 0; k < objects.count; ++k) {
            const std::uint32_t object = objects.first + cells::object::size * k;
            const std::uint32_t type = vexo::load_u32(rdram, object + cells::object::type_record);
            if (vexo::load_u32(rdram, type + wp::element_type::kind) == wp::element_type::pulse_anchor_kind) {
                anchor = object;
                break;
            }
        }
    }
    return anchor;
}

}  // namespace

// a0 world record: one step of the pulse, or the search for its anchor.
GAME_FUNCTION(scene_pulse_decay) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const float value = vexo::load_f32(rdram, world + wp::world::pulse);
    if (value == 0.0f) return;
    if (vexo::load_u32(rdram, world + wp::world::pulse_anchor) == 0) {
        vexo::store_u32(rdram, world + wp::world::pulse_anchor, find_anchor(rdram, ctx, world));
        return;
    }
    vexo::store_f32(rdram, world + wp::world::pulse,
                    decayed(value, vexo::load_f32(rdram, wp::frame_time), vexo::load_f32(rdram, pulse_rest)));
}

}  // namespace game
