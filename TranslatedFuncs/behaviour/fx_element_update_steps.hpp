#pragma once
// The steps of the per-frame element update that have a job of their own: the phase steps
// (stuck, attached, the start of the impact and its landing), the large records' touch, and
// the collision pass that hands the level's contacts to the reaction handlers.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::effect::update {

// Stuck and attached countdowns, the impact they may start, and the impact's landing query.
void run_phase_steps(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element);

// True when a large record of the list touches the element and takes it; the element is
// then marked taken.
bool taken_by_large_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element);

// The level collision query along the element's velocity and the handlers of its contacts.
void run_collision_pass(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element);

// The level collision query from the element's position with its collision settings; nonzero
// when it reports a contact.
std::uint32_t query_level(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element);

// Flag 0x4 of the element from the surface bit of the status word the query wrote.
void copy_surface_bit(std::uint8_t* rdram, std::uint32_t element);

}  // namespace game::effect::update
