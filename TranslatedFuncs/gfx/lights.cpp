// Point lights for a view: up to eight light records built from the light list and the
// display-list commands that load them into the microcode; flickering lights take a
// random step every few calls.

#include "../core/display_list_writer.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "light_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::load_f32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u16;
using vexo::store_u8;

namespace {

namespace item = lights::item;
namespace def = lights::definition;
namespace rec = lights::record;

// Builds up to eight point-light records per call and the display-list commands that load them.
// gfx_light_setup walks the light list and fills each slot of the current block of eight with a
// record, or marks it empty once lights are off or the list has ended, appending one load command
// per slot. write_record converts a light's position to view space and scales its colour by
// intensity. For flickering definitions it also scales the reach by the factor that flicker_factor
// steps every few calls. Each setup call moves first_record on by eight. gfx_light_swap sets
// first_record to the next frame's start, so alternate frames begin at record 0 and record 32.
constexpr std::uint32_t geometry_mode_clear_lights = 0xD9FFFF7F;
constexpr std::uint32_t geometry_mode_keep_all = 0xD9FFFFFF;
constexpr std::uint32_t geometry_mode_lights = 0x00000080;
// G_MOVEMEM of 16 bytes into light slot k: index 0x0A, offset 96 + 16k.
constexpr std::uint32_t load_light_slot_0 = 0xDC080C0A;
// Each later slot's command word is 0x200 higher, so slot 2 uses 0xDC080C0A + 0x400 = 0xDC08100A.
constexpr std::uint32_t load_light_slot_step = 0x200;

// Runs at the end of every setup call, including the call with no lights, so each call uses up a
// block of eight records.
void advance_first_record(std::uint8_t* rdram) {
    vexo::store_u32(rdram, lights::first_record, load_u32(rdram, lights::first_record) + lights::records_per_call);
}

// A colour component scaled by the intensity, converted as an unsigned integer; the low
// byte is kept.
std::uint8_t scaled_colour(const std::uint8_t* rdram, std::uint8_t component, float intensity) {
    // Values at or above 2^31 have the threshold taken off before the signed truncation and get
    // bit 31 back, which gives an unsigned result. Only the low byte is kept: component 200 at
    // intensity 1.5 gives 300, stored as 44.
    const float value = static_cast<float>(component) * intensity;
    const float threshold = load_f32(rdram, lights::unsigned_threshold);
    const std::uint32_t converted =
        value >= threshold ? static_cast<std::uint32_t>(abi::truncate_to_s32(value - threshold)) | 0x80000000u
                           : static_cast<std::uint32_t>(abi::truncate_to_s32(value));
    return static_cast<std::uint8_t>(converted);
}

// The light's position in view space, from the view matrix.
void write_position(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t light, std::uint32_t view, std::uint32_t record) {
    // Emulated-stack scratch space: the world-space point at 0x10 and the transformed point at
    // 0x1C, 12 bytes each.
    abi::StackFrame frame(ctx, 0x10 + 24);
    const std::uint32_t world = frame.at(0x10);
    const std::uint32_t eye = frame.at(0x1C);
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
        vexo::store_f32(rdram, world + 4 * axis, static_cast<float>(vexo::load_s16(rdram, light + item::position + 2 * axis)));
    }
    abi::call(rdram, ctx, game::math_mtx_xform_point, {view + lights::view_matrix, world, eye});
    const float x = load_f32(rdram, eye);
    const float y = load_f32(rdram, eye + 4);
    const float z = load_f32(rdram, eye + 8);
    // x and z are negated, and each truncated value keeps only its low 16 bits.
    store_u16(rdram, record + rec::position, static_cast<std::uint16_t>(abi::truncate_to_s32(-x)));
    store_u16(rdram, record + rec::position + 2, static_cast<std::uint16_t>(abi::truncate_to_s32(y)));
    store_u16(rdram, record + rec::position + 4, static_cast<std::uint16_t>(abi::truncate_to_s32(-z)));
}

// The range goes in f12 and math_rand_b's result comes back in f0.
float random_below(std::uint8_t* rdram, MipsContext* ctx, float range) {
    vexo::set_fpr_f32(ctx, 12, range);
    game::math_rand_b(rdram, ctx);
    return vexo::fpr_f32(ctx, 0);
}

// Every `step_interval` calls the flicker factor takes a random step, kept between the
// definition's lower limit and the upper limit constant; returns the factor now in use.
float flicker_factor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t light, std::uint32_t definition,
                     float lower, float upper) {
    const std::uint8_t calls = load_u8(rdram, light + item::calls);
    // Below step_interval the counter just rises and the stored factor is reused. A step resets
    // the counter to 1, so for an interval of at least 1 a new step comes every step_interval
    // calls.
    if (calls < load_u8(rdram, definition + def::step_interval)) {
        store_u8(rdram, light + item::calls, calls + 1);
        return load_f32(rdram, light + item::flicker);
    }
    const float b = load_f32(rdram, definition + def::step_b);
    const float range = (load_f32(rdram, definition + def::step_a) - b) * 2.0f;
    const float r = random_below(rdram, ctx, range);
    // A draw above the split fraction of range steps by +(r + b), and any other draw by -(r + b).
    // With step_a 3 and step_b 1 the range is 4; at a split of 0.5, a draw of 3 steps +4 and a
    // draw of 1 steps -2.
    const float step = r > range * load_f32(rdram, lights::flicker_split) ? r + b : -r - b;
    float factor = load_f32(rdram, light + item::flicker) + step;
    if (factor < lower) {
        factor = lower;
    } else if (factor > upper) {
        factor = upper;
    }
    vexo::store_f32(rdram, light + item::flicker, factor);
    store_u8(rdram, light + item::calls, 1);
    return factor;
}

void write_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t light, std::uint32_t view, std::uint32_t record) {
    const std::uint32_t definition = load_u32(rdram, light + item::definition);
    write_position(rdram, ctx, light, view, record);

    const float intensity = load_f32(rdram, light + item::intensity);
    // Record bytes 6-9 take definition bytes 6, 5, 4 and 7.
    constexpr std::uint32_t colour_source[4] = {def::colour + 2, def::colour + 1, def::colour, def::colour + 3};
    for (std::uint32_t i = 0; i < 4; ++i) {
        store_u8(rdram, record + rec::colour + i,
                 scaled_colour(rdram, load_u8(rdram, definition + colour_source[i]), intensity));
    }

    std::uint16_t reach = vexo::load_u16(rdram, definition + def::reach);
    const float lower = load_f32(rdram, definition + def::lower_limit);
    const float upper = load_f32(rdram, lights::flicker_upper_limit);
    // Only a definition whose lower limit is under the upper constant flickers. Its reach is read
    // as signed 16 bits, scaled and truncated, so reach 100 at factor 0.75 stores 75.
    if (lower < upper) {
        const float factor = flicker_factor(rdram, ctx, light, definition, lower, upper);
        reach = static_cast<std::uint16_t>(abi::truncate_to_s32(static_cast<float>(static_cast<std::int16_t>(reach)) * factor));
    }
    store_u16(rdram, record + rec::reach, reach);
    store_u16(rdram, record + rec::falloff, vexo::load_u16(rdram, definition + def::falloff));
    store_u16(rdram, record + rec::tail, rec::tail_value);
}

}  // namespace

GAME_FUNCTION(gfx_light_setup) {
    const std::uint32_t view = vexo::arg_u32(ctx, 0);
    std::uint32_t light = abi::call(rdram, ctx, game::util_word_at_a0, {lights::list_head});
    if (light == 0) {
        // With an empty list, lighting is cleared and no records or slot commands are written, but
        // the block still advances.
        dl::append(rdram, geometry_mode_clear_lights, 0);
        advance_first_record(rdram);
        return;
    }
    dl::append(rdram, geometry_mode_keep_all, geometry_mode_lights);
    const std::uint32_t base = load_u32(rdram, lights::first_record);
    // Slots follow list order. Once the list ends, light stays 0 and the remaining slots are
    // marked empty, but every slot still gets its load command.
    for (std::uint32_t k = 0; k < lights::records_per_call; ++k) {
        const std::uint32_t record = lights::records + rec::size * (base + k);
        if (light != 0 && vexo::load_s16(rdram, light + item::on) != 0) {
            write_record(rdram, ctx, light, view, record);
        } else {
            store_u16(rdram, record + rec::reach, rec::empty_slot);
        }
        // The next item comes from util_word4_at_a1, given the list head and the current item; a
        // result of 0 ends the walk.
        if (light != 0) light = abi::call(rdram, ctx, game::util_word4_at_a1, {lights::list_head, light});
        dl::append(rdram, load_light_slot_0 + load_light_slot_step * k, record);
    }
    advance_first_record(rdram);
}

// Switches the light area to the other half for the next frame.
GAME_FUNCTION(gfx_light_swap) {
    const std::uint32_t next = load_u32(rdram, lights::next_frame_first_record);
    vexo::store_u32(rdram, lights::first_record, next);
    // A next start of 0 makes the following one 32, and any other makes it 0, so the two halves
    // alternate. The value returned is the start for the frame after next.
    const std::uint32_t after = next == 0 ? lights::half_of_area : 0;
    vexo::store_u32(rdram, lights::next_frame_first_record, after);
    vexo::return_s32(ctx, static_cast<std::int32_t>(after));
}

}  // namespace game
