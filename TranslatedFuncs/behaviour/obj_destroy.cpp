// Ending an object: it enters its end state, its effect element is left where it was
// relative to the object and then ended, links and triggers fire and its slot is freed.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "fx_element_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// Set before the end state starts and left set.
constexpr std::uint32_t flag_ending = 0x10000;
constexpr std::uint32_t flags_linked = 0x2100;
constexpr std::uint32_t flag_no_links = 0x80000;
constexpr std::uint32_t end_state = 10;
constexpr std::uint32_t trigger_kind = 4;
constexpr std::uint32_t sub_trigger_a = 0x24;
constexpr std::uint32_t sub_trigger_b = 0x28;

}  // namespace

// a0 object. An object without an effect element skips the steps that need one.
GAME_FUNCTION(obj_destroy) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = obj + object::brain;
    const std::uint32_t e = vexo::load_u32(rdram, obj + object::carried_element);

    std::uint32_t holder = 0;
    // The offset is taken before the end state starts so the element is put back at the same
    // offset from wherever the object then stands: element x 12 and object x 10 give an offset of
    // 2, and an object moved to x 15 puts the element at x 17.
    float offset[3] = {};
    if (e != 0) {
        holder = abi::call(rdram, ctx, fx_element_owner, {e});
        for (std::uint32_t i = 0; i < 3; ++i)
            offset[i] = vexo::load_f32(rdram, e + effect::element::position + 4 * i) -
                        vexo::load_f32(rdram, obj + object::position + 4 * i);
    }

    vexo::store_u32(rdram, obj + object::flags, vexo::load_u32(rdram, obj + object::flags) | flag_ending);
    abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, end_state});

    if (e != 0) {
        // The holder found before the end state is the one released.
        abi::call(rdram, ctx, player_release_link, {holder});
        for (std::uint32_t i = 0; i < 3; ++i)
            vexo::store_f32(rdram, e + effect::element::position + 4 * i,
                            vexo::load_f32(rdram, obj + object::position + 4 * i) + offset[i]);
        vexo::store_u32(rdram, obj + object::carried_element, 0);
        abi::call(rdram, ctx, fx_element_end, {e});
        abi::call(rdram, ctx, fx_element_detach, {e});
        vexo::store_u32(rdram, obj + object::carried_element, 0);
        vexo::store_u32(rdram, obj + object::word_320, 0);
    }

    // Link code 1 fires the object's links before the trigger of kind 4 with the type record's two
    // words.
    abi::call(rdram, ctx, objlink_spawn, {obj, 1, obj});
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    abi::call(rdram, ctx, obj_flag_trigger,
              {obj, actor, trigger_kind, vexo::load_u32(rdram, sub + sub_trigger_a), vexo::load_u32(rdram, sub + sub_trigger_b)});
    // The linked bits are cleared only after the links and trigger have fired.
    vexo::store_u32(rdram, obj + object::flags, vexo::load_u32(rdram, obj + object::flags) & ~flags_linked);
    abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
    // The flags are read again after the clear, and the object is freed only when flag_no_links is
    // set.
    if ((vexo::load_u32(rdram, obj + object::flags) & flag_no_links) != 0) abi::call(rdram, ctx, obj_free, {obj});
}

}  // namespace game
