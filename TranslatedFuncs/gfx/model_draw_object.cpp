// The model draw of an object: which parts are drawn follows the object's visible-part
// bits, and the image of each part kind is the object's current choice, drawn anew at
// random while the type asks for it and the object does not freeze it.

#include <initializer_list>

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "material_flags.hpp"
#include "model_block_records.hpp"
#include "model_draw.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_u32;
using vexo::load_u8;

constexpr std::uint32_t type_chooses_images = 0x200000;
constexpr std::uint32_t object_freezes_choices = 0x4000000;
constexpr std::uint32_t kind_variant = 0x4;

// The rule of one part kind; the second value of each pair applies to variant parts.
struct KindRule {
    std::uint16_t visible_bit[2];  // 0: always drawn
    std::uint32_t choice_flag[2];  // type flag that asks for a new random choice
    std::uint32_t choice_byte;     // object byte holding the current choice
    std::int32_t choices;          // a new choice is r % choices
};

constexpr KindRule kind_rules[4] = {
    {{0, 0}, {0x800000, 0x800000}, 0x2B5, 8},
    {{0x100, 0x100}, {0x400000, 0x400000}, 0x2B4, 12},
    {{0x8, 0x2}, {0x1000000, 0x2000000}, 0x2B6, 16},
    {{0x80, 0x20}, {0x4000000, 0x8000000}, 0x2B8, 16},
};

struct ObjectState {
    std::uint32_t object;
    std::uint32_t type_flags;
    std::uint32_t object_flags;
    std::uint16_t visible_parts;
    std::int32_t default_selector;
};

std::uint32_t random_choice(std::uint8_t* rdram, MipsContext* ctx, const KindRule& rule, std::uint32_t kind) {
    const auto r = static_cast<std::int32_t>(abi::call(rdram, ctx, game::math_rand, {}));
    const std::int32_t choice = r % rule.choices;
    return static_cast<std::uint32_t>(kind == 1 ? choice * 2 : choice);
}

// The selector of a drawn part, drawing a new choice first when one is due.
std::int32_t part_selector(std::uint8_t* rdram, MipsContext* ctx, const ObjectState& o, const model_parts::Part& part,
                           std::uint32_t kind, bool variant) {
    if ((o.type_flags & type_chooses_images) == 0) return o.default_selector;
    const KindRule& rule = kind_rules[kind];
    const std::uint32_t choice_at = o.object + rule.choice_byte;
    if ((o.type_flags & rule.choice_flag[variant]) != 0 && (o.object_flags & object_freezes_choices) == 0) {
        vexo::store_u8(rdram, choice_at, static_cast<std::uint8_t>(random_choice(rdram, ctx, rule, kind)));
    }
    if (kind != 1) return load_u8(rdram, choice_at);
    if ((load_u32(rdram, part.material + material::flags) & material::flag::alternate_image) != 0) {
        return load_u8(rdram, o.object + object::image_choices + 3);
    }
    return load_u8(rdram, choice_at) + 1;
}

}  // namespace

// a0 source handle, a1 model handle, a2 object record, a3 matrix; stack: segment-1 flag,
// lights, segment-2 base, selector of parts without the type's image choice.
GAME_FUNCTION(gfx_draw_model_b) {
    const std::uint32_t object = vexo::arg_u32(ctx, 2);
    const model_draw::Instance instance{vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 3),
                                        vexo::stack_arg_u32(rdram, ctx, 0), vexo::stack_arg_u32(rdram, ctx, 1),
                                        vexo::stack_arg_u32(rdram, ctx, 2)};
    const ObjectState state{object, load_u32(rdram, load_u32(rdram, object + object::type_record) + type_record::kind_flags),
                            load_u32(rdram, object + object::brain_flags), vexo::load_u16(rdram, object + object::part_bits),
                            static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 3))};
    model_draw::draw(rdram, ctx, instance, [&](std::int32_t, const model_parts::Part& part) {
        const std::uint8_t kind_byte = load_u8(rdram, part.material + material::part_kind);
        const std::uint32_t kind = kind_byte & 3;
        const bool variant = (kind_byte & kind_variant) != 0;
        const std::uint16_t visible_bit = kind_rules[kind].visible_bit[variant];
        if (visible_bit != 0 && (state.visible_parts & visible_bit) == 0) return false;
        return model_draw::set_up_material(rdram, ctx, part.material, part_selector(rdram, ctx, state, part, kind, variant));
    });
}

}  // namespace game
