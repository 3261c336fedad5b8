// Emitters that data tables name: an element starts another effect at the point the latest
// collision test left in one of the shared contact records.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_reaction_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
namespace el = effect::element;
namespace contact = effect::contact;

constexpr std::uint32_t def_shared_direction = 0x10;
constexpr std::uint32_t flag_emitted = 0x1;
constexpr std::uint32_t unused_word = 0;
constexpr std::int32_t placement_b = -3;
constexpr std::int32_t placement_c = -2;
constexpr std::int32_t placement_d = -5;

// a0 source element, a1 effect id; v0 = what fx_spawn created.
void emit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t point, std::int32_t placement) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t definition = load_u32(rdram, e + el::definition);
    const bool shared = (load_u32(rdram, definition + effect::entry::flags) & def_shared_direction) != 0;
    const std::uint32_t direction = shared ? contact::vector : e + el::velocity;

    abi::StackFrame frame(ctx, math::quat_bytes);
    const std::uint32_t q = frame.at(0);
    abi::call(rdram, ctx, math_quat_from_dir, {q, direction});
    const std::uint32_t flags = (load_u32(rdram, e + el::flags) & el::flags_passed_on) | flag_emitted;
    const std::uint32_t created = abi::call(
        rdram, ctx, fx_spawn,
        {effect::system::address, load_u32(rdram, e + el::caller_word), e, load_u32(rdram, e + el::owner),
         load_u32(rdram, e + el::shared_counter), load_u32(rdram, e + el::target), id, load_u32(rdram, direction),
         load_u32(rdram, direction + 4), load_u32(rdram, direction + 8), load_u32(rdram, q), load_u32(rdram, q + 4),
         load_u32(rdram, q + 8), load_u32(rdram, q + 12), load_u32(rdram, point), load_u32(rdram, point + 4),
         load_u32(rdram, point + 8), unused_word, static_cast<std::uint32_t>(placement), flags});
    vexo::return_s32(ctx, static_cast<std::int32_t>(created));
}

}  // namespace

// At the contact point C, placed as the contact's own placement word says.
GAME_FUNCTION(fx_emit_a) { emit(rdram, ctx, contact::c_point, vexo::load_s32(rdram, contact::c_facing)); }

GAME_FUNCTION(fx_emit_b) { emit(rdram, ctx, contact::d_point, placement_b); }

GAME_FUNCTION(fx_emit_c) { emit(rdram, ctx, contact::d_point, placement_c); }

// At the surface point.
GAME_FUNCTION(fx_emit_d) { emit(rdram, ctx, contact::surface_point, placement_d); }

}  // namespace game
