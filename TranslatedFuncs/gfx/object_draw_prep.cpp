// Getting an object ready to be drawn: its model choice from its type record and the
// per-frame step of its kind, its placement matrix, its display-list word, and a model
// kept resident with its textures.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "model_object_records.hpp"
#include "placement_matrix.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace mo = model_object;

std::uint32_t type_of(const std::uint8_t* rdram, std::uint32_t obj) { return vexo::load_u32(rdram, obj + mo::type); }

bool spins(const std::uint8_t* rdram, std::uint32_t type) {
    return vexo::load_s32(rdram, type + mo::prop_type::kind) == mo::prop_type::kind_spinning;
}

}  // namespace

// a0 object: its display-list word cleared, so the next draw records its block anew.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(obj_clear_dl_1c8) {
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + mo::dl_block, 0);
}

// a0 object: v0 the near model index of its type, 0 for a spinning type.
GAME_FUNCTION(obj_type_near_model) {
    const std::uint32_t type = type_of(rdram, vexo::arg_u32(ctx, 0));
    vexo::return_s32(ctx, spins(rdram, type) ? 0 : vexo::load_s8(rdram, type + mo::prop_type::near_model));
}

// a0 object: model choice and class byte from the type, then the kind's per-frame step
// unless steps are held.
GAME_FUNCTION(obj_prepare_draw) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t variant = abi::call(rdram, ctx, game::obj_type_near_model, {obj});
    vexo::store_u8(rdram, obj + mo::variant, static_cast<std::uint8_t>(variant));
    const std::uint32_t type = type_of(rdram, obj);
    vexo::store_u8(rdram, obj + mo::batch_class, vexo::load_u8(rdram, type + mo::prop_type::batch_class));
    if (vexo::load_u8(rdram, model_object_globals::no_effects) != 0) return;
    abi::call(rdram, ctx, spins(rdram, type) ? game::obj_model_spin_update : game::obj_model_update, {obj});
}

// a0 object: the placement matrix of the current frame.
GAME_FUNCTION(obj_facing_matrix) { placement::write_matrix(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 model holder: its model pair loaded and, when resident, its textures touched.
GAME_FUNCTION(obj_model_prepare) {
    const std::uint32_t holder = vexo::arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, 0x18);
    const auto variant = static_cast<std::int32_t>(vexo::load_s8(rdram, holder + mo::variant));
    if (abi::call(rdram, ctx, game::obj_model_load,
                  {holder, static_cast<std::uint32_t>(variant), frame.at(0x10), frame.at(0x14)}) == 0) {
        return;
    }
    abi::call(rdram, ctx, game::tex_touch_table, {vexo::load_u32(rdram, frame.at(0x14))});
}

}  // namespace game
