#pragma once
// One model instance written straight into the frame's list: matrix, segment 2, the
// lights with part 0, then every part that is chosen, with its material, called and
// counted. The draws differ in which parts they draw and with which material.

#include <cstdint>
#include <functional>
#include <optional>

#include "model_draw_parts.hpp"
#include "vexo/mips_context.hpp"

namespace game::model_draw {

inline constexpr std::uint32_t override_material = 0x8015AAF0;

struct Instance {
    std::uint32_t source_handle;
    std::uint32_t model_handle;
    std::uint32_t matrix;
    std::uint32_t segment1_flag;
    std::uint32_t lights;
    std::uint32_t segment2_base;  // 0: chunk 0 of the source block
};

// Sets up the material of a part that is drawn and returns true; false skips the part.
using PartSetUp = std::function<bool(std::int32_t index, const model_parts::Part& part)>;

// Segment 2 of the instance.
void append_segment2(std::uint8_t* rdram, MipsContext* ctx, const Instance& instance);

// The matrix and segment commands of the instance.
void append_placement(std::uint8_t* rdram, MipsContext* ctx, const Instance& instance);

// Every part in order: the lights before part 0, then `set_up` and, when it agrees, the
// part's list.
void draw_parts(std::uint8_t* rdram, MipsContext* ctx, const Instance& instance, const PartSetUp& set_up);

// The whole instance when the frame's list has room for it: placement, then the parts.
void draw(std::uint8_t* rdram, MipsContext* ctx, const Instance& instance, const PartSetUp& set_up);

// gfx_material on a record with an image selector; true when the material was set up.
bool set_up_material(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t material_record, std::int32_t selector);

}  // namespace game::model_draw
