// Small questions about an element (its draw class, its type, whether a side of the record it
// clings to is free) and the small handlers that data tables name.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
namespace el = effect::element;

constexpr std::uint32_t def_draw_class = 0x2000000;
constexpr std::uint32_t flag_class_2 = 0x2;
constexpr std::uint8_t mode_byte_class_1 = 2;
constexpr std::uint32_t class_bits[3] = {0, 0x40000000, 0x80000000};

constexpr std::uint32_t flag_signalled = 0x4000000;
constexpr std::uint32_t signal_word = 0x800FAA48;
constexpr std::uint32_t not_signalled_type = 2;
constexpr std::uint16_t type_a = 5;
constexpr std::uint16_t type_b = 23;
constexpr std::uint16_t type_c = 57;
constexpr std::uint16_t type_19 = 19;
constexpr std::uint32_t filtered_code = 14;

constexpr std::uint32_t attached_sides = 0x29A;  // u16 mask of the attached record

std::uint16_t type_of(const std::uint8_t* rdram, std::uint32_t e) { return vexo::load_u16(rdram, e + el::effect_id); }

bool signalled_type(std::uint16_t t) { return t == type_a || t == type_b || t == type_c; }

std::uint32_t draw_class(const std::uint8_t* rdram, std::uint32_t e) {
    const std::uint32_t definition = load_u32(rdram, e + el::definition);
    if ((load_u32(rdram, definition + effect::entry::flags) & def_draw_class) == 0) return 0;
    if ((load_u32(rdram, e + el::flags) & flag_class_2) != 0) return 2;
    return vexo::load_u8(rdram, effect::globals::mode_byte) == mode_byte_class_1 ? 1 : 0;
}

// The side mask named by the side bits; 0 when they name none.
std::uint16_t side_mask(std::uint8_t bits) {
    const bool upper = (bits & 0x4) != 0;
    switch (bits & 3) {
        case 1:
            return 0x100;
        case 2:
            return upper ? 0x3 : 0xC;
        case 3:
            return upper ? 0x30 : 0xC0;
        default:
            return 0;
    }
}

}  // namespace

// a0 element, a1 address of a word: the class bit is added to the word.
GAME_FUNCTION(fx_draw_class_bits) {
    const std::uint32_t word = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, word, load_u32(rdram, word) | class_bits[draw_class(rdram, vexo::arg_u32(ctx, 0))]);
}

// a0 element: v0 = 0, 1 or 2.
GAME_FUNCTION(fx_draw_class) { vexo::return_s32(ctx, static_cast<std::int32_t>(draw_class(rdram, vexo::arg_u32(ctx, 0)))); }

// a0 element, a1 signal code: the signalled types take codes 2 and 5.
GAME_FUNCTION(fx_element_on_signal) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t code = vexo::arg_u32(ctx, 1);
    const std::uint16_t t = type_of(rdram, e);
    if (!signalled_type(t)) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(not_signalled_type));
        return;
    }
    if (code != 2 && code != 5) {
        vexo::return_s32(ctx, type_a);
        return;
    }
    vexo::store_u32(rdram, e + el::flags, load_u32(rdram, e + el::flags) | flag_signalled);
    if (t == type_b) vexo::store_u32(rdram, e + el::gravity, load_u32(rdram, signal_word));
    vexo::return_s32(ctx, type_b);
}

// a0 code: v0 = the code, with 14 filtered out.
GAME_FUNCTION(fx_code_filter_14) {
    const std::uint32_t code = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(code == filtered_code ? 0 : code));
}

GAME_FUNCTION(fx_return_zero_a) { vexo::return_s32(ctx, 0); }

GAME_FUNCTION(fx_return_zero_b) { vexo::return_s32(ctx, 0); }

// a0 n: v0 = a random number 0..n (0 without drawing one when n is 0). n = -1 has no range to
// draw from and answers 0 as well.
GAME_FUNCTION(fx_rand_upto) {
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    if (n == 0 || n == -1) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const auto r = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
    const auto range = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1);
    vexo::return_s32(ctx, abi::div_s32_unguarded(r, range).remainder);
}

// f12 x: f0 = a random float from 0 up to x (0 without drawing one when x is 0).
GAME_FUNCTION(fx_rand_float_upto) {
    const float x = vexo::fpr_f32(ctx, 12);
    if (x == 0.0f) {
        vexo::set_fpr_f32(ctx, 0, 0.0f);
        return;
    }
    vexo::set_fpr_f32(ctx, 0, math::call_f32(rdram, ctx, math_rand_b, x));
}

// a0 element: v0 = 1 for the types that take signals.
GAME_FUNCTION(fx_type_is_signalled) { vexo::return_s32(ctx, signalled_type(type_of(rdram, vexo::arg_u32(ctx, 0))) ? 1 : 0); }

GAME_FUNCTION(fx_type_is_19) { vexo::return_s32(ctx, type_of(rdram, vexo::arg_u32(ctx, 0)) == type_19 ? 1 : 0); }

// a0 element: v0 = 1 when the side its side bits name is free on the record it clings to.
GAME_FUNCTION(fx_attach_side_free) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint16_t mask = side_mask(vexo::load_u8(rdram, e + el::hit_byte));
    if (mask == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t record = load_u32(rdram, e + el::target);
    vexo::return_s32(ctx, (vexo::load_u16(rdram, record + attached_sides) & mask) == 0 ? 1 : 0);
}

}  // namespace game
