// The table selectors: each chooses an animation reference for an object from one selection
// list by one of the selection masks of its type record; the three-way selectors draw one of
// the results of three of them.

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/weighted_choice_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// Every offered candidate gets this same weight, so the selectors' results enter the pick on equal
// terms.
constexpr std::uint32_t candidate_weight = 10;
// Bits 0-4 of a mask: a tested draw_of_three offers a selector only when one of them is set.
// Example: a mask of 0x0020 is skipped, 0x0003 is offered.
constexpr std::uint32_t variant0_field = 0x1F;
// These match the offsets the queued entries themselves read: 0x92 for 1075b8, 1075e8 and 107618,
// 0x94 for 107648, 107678 and 1076a8, 0x9A for 1077f8, 107850 and 107880.
constexpr std::uint32_t mask_first = 0x92;
constexpr std::uint32_t mask_second = 0x94;
constexpr std::uint32_t mask_third = 0x9A;

// v0 = the reference the scan of `list` by the object's mask at `mask_offset` chooses; a0 and
// a1 pass on unchanged.
void select_from(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mask_offset, std::uint32_t list) {
    // The mask is the type record's u16 at `mask_offset`, zero-extended; object, actor, list
    // address and mask go to obj_scan_masked_list.
    const std::uint32_t type = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + object::type_record);
    const std::uint32_t mask = vexo::load_u16(rdram, type + mask_offset);
    const std::uint32_t chosen =
        abi::call(rdram, ctx, obj_scan_masked_list, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), list, mask});
    // The scan's word passes through unchanged as the signed return; draw_of_three keeps only its
    // low 16 bits.
    vexo::return_s32(ctx, static_cast<std::int32_t>(chosen));
}

// Pairs a selector with the mask offset its own select_from reads, so the test in draw_of_three
// checks the same mask that selector will scan by.
struct Choice {
    MipsFunction selector;
    std::uint32_t mask_offset;
};

// One of the results of the three selectors, each offered when its field passes the test.
void draw_of_three(std::uint8_t* rdram, MipsContext* ctx, const Choice (&choices)[3], bool tested) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t type = vexo::load_u32(rdram, obj + object::type_record);
    // The weighted-choice record sits in a stack frame of wchoice::size bytes and is cleared
    // before any candidate is added.
    abi::StackFrame frame(ctx, wchoice::size);
    const std::uint32_t queue = frame.at(0);
    abi::call(rdram, ctx, wchoice_clear, {queue});
    for (const Choice& c : choices) {
        // With `tested` false, all three selectors are called and offered.
        if (tested && (vexo::load_u16(rdram, type + c.mask_offset) & variant0_field) == 0) continue;
        // Each selector runs as a game routine with fresh a0 and a1; only the low 16 bits of its
        // v0 are added as the candidate.
        const std::uint32_t result = abi::call(rdram, ctx, c.selector, {obj, actor});
        abi::call(rdram, ctx, wchoice_add, {queue, result & 0xFFFF, candidate_weight});
    }
    // The pick's result is sign-extended from 16 bits, so a low half of 0xFFFF returns as -1.
    const auto chosen = static_cast<std::int16_t>(abi::call(rdram, ctx, wchoice_pick, {queue}));
    vexo::return_s32(ctx, chosen);
}

}  // namespace

// a0 object, a1 actor (passed on): v0 = the chosen reference.
GAME_FUNCTION(tabsel_entry_106e80) { select_from(rdram, ctx, 0x8A, 0x80106E80); }
// Entries differ only in mask offset and list address; most offsets serve three consecutive
// entries, and entries sharing an offset scan by the same mask.
GAME_FUNCTION(tabsel_entry_106eb0) { select_from(rdram, ctx, 0x8A, 0x80106EB0); }
GAME_FUNCTION(tabsel_entry_106ee0) { select_from(rdram, ctx, 0x8A, 0x80106EE0); }
GAME_FUNCTION(tabsel_entry_106fa0) { select_from(rdram, ctx, 0xA6, 0x80106FA0); }
GAME_FUNCTION(tabsel_entry_106fd0) { select_from(rdram, ctx, 0xA6, 0x80106FD0); }
GAME_FUNCTION(tabsel_entry_107000) { select_from(rdram, ctx, 0xA6, 0x80107000); }
GAME_FUNCTION(tabsel_entry_107030) { select_from(rdram, ctx, 0xA8, 0x80107030); }
GAME_FUNCTION(tabsel_entry_107060) { select_from(rdram, ctx, 0xA8, 0x80107060); }
GAME_FUNCTION(tabsel_entry_107090) { select_from(rdram, ctx, 0xA8, 0x80107090); }
GAME_FUNCTION(tabsel_entry_1070c0) { select_from(rdram, ctx, 0xAA, 0x801070C0); }
GAME_FUNCTION(tabsel_entry_1070f0) { select_from(rdram, ctx, 0xAA, 0x801070F0); }
GAME_FUNCTION(tabsel_entry_107120) { select_from(rdram, ctx, 0xAA, 0x80107120); }
GAME_FUNCTION(tabsel_entry_107150) { select_from(rdram, ctx, 0xAC, 0x80107150); }
GAME_FUNCTION(tabsel_entry_107180) { select_from(rdram, ctx, 0xAC, 0x80107180); }
GAME_FUNCTION(tabsel_entry_1071b0) { select_from(rdram, ctx, 0xAC, 0x801071B0); }
GAME_FUNCTION(tabsel_entry_1071e0) { select_from(rdram, ctx, 0x8E, 0x801071E0); }
GAME_FUNCTION(tabsel_entry_107210) { select_from(rdram, ctx, 0x8E, 0x80107210); }
GAME_FUNCTION(tabsel_entry_107240) { select_from(rdram, ctx, 0x8E, 0x80107240); }
// Offset 0x8C serves six lists here, the first four spaced wider apart, and six more further down.
GAME_FUNCTION(tabsel_entry_107270) { select_from(rdram, ctx, 0x8C, 0x80107270); }
GAME_FUNCTION(tabsel_entry_1072f8) { select_from(rdram, ctx, 0x8C, 0x801072F8); }
GAME_FUNCTION(tabsel_entry_107380) { select_from(rdram, ctx, 0x8C, 0x80107380); }
GAME_FUNCTION(tabsel_entry_107408) { select_from(rdram, ctx, 0x8C, 0x80107408); }
GAME_FUNCTION(tabsel_entry_107438) { select_from(rdram, ctx, 0x8C, 0x80107438); }
GAME_FUNCTION(tabsel_entry_107468) { select_from(rdram, ctx, 0x8C, 0x80107468); }
GAME_FUNCTION(tabsel_entry_107498) { select_from(rdram, ctx, 0xAE, 0x80107498); }
GAME_FUNCTION(tabsel_entry_1074c8) { select_from(rdram, ctx, 0xAE, 0x801074C8); }
GAME_FUNCTION(tabsel_entry_1074f8) { select_from(rdram, ctx, 0xAE, 0x801074F8); }
GAME_FUNCTION(tabsel_entry_107528) { select_from(rdram, ctx, 0x9C, 0x80107528); }
GAME_FUNCTION(tabsel_entry_107558) { select_from(rdram, ctx, 0x9C, 0x80107558); }
GAME_FUNCTION(tabsel_entry_107588) { select_from(rdram, ctx, 0x9C, 0x80107588); }
GAME_FUNCTION(tabsel_entry_1075b8) { select_from(rdram, ctx, 0x92, 0x801075B8); }
GAME_FUNCTION(tabsel_entry_1075e8) { select_from(rdram, ctx, 0x92, 0x801075E8); }
GAME_FUNCTION(tabsel_entry_107618) { select_from(rdram, ctx, 0x92, 0x80107618); }
GAME_FUNCTION(tabsel_entry_107648) { select_from(rdram, ctx, 0x94, 0x80107648); }
GAME_FUNCTION(tabsel_entry_107678) { select_from(rdram, ctx, 0x94, 0x80107678); }
GAME_FUNCTION(tabsel_entry_1076a8) { select_from(rdram, ctx, 0x94, 0x801076A8); }
GAME_FUNCTION(tabsel_entry_1076d8) { select_from(rdram, ctx, 0x96, 0x801076D8); }
GAME_FUNCTION(tabsel_entry_107708) { select_from(rdram, ctx, 0x96, 0x80107708); }
// Same offset and list as tabsel_entry_1076a8, so it makes the same scan under another name;
// tabsel_entry_1076a8_c below does likewise.
GAME_FUNCTION(tabsel_entry_1076a8_b) { select_from(rdram, ctx, 0x94, 0x801076A8); }
GAME_FUNCTION(tabsel_entry_107768) { select_from(rdram, ctx, 0x98, 0x80107768); }
GAME_FUNCTION(tabsel_entry_107798) { select_from(rdram, ctx, 0x98, 0x80107798); }
GAME_FUNCTION(tabsel_entry_1076a8_c) { select_from(rdram, ctx, 0x94, 0x801076A8); }
GAME_FUNCTION(tabsel_entry_1077f8) { select_from(rdram, ctx, 0x9A, 0x801077F8); }
GAME_FUNCTION(tabsel_entry_107850) { select_from(rdram, ctx, 0x9A, 0x80107850); }
GAME_FUNCTION(tabsel_entry_107880) { select_from(rdram, ctx, 0x9A, 0x80107880); }
GAME_FUNCTION(tabsel_entry_1078b0) { select_from(rdram, ctx, 0x9E, 0x801078B0); }
GAME_FUNCTION(tabsel_entry_1078e0) { select_from(rdram, ctx, 0x9E, 0x801078E0); }
GAME_FUNCTION(tabsel_entry_107910) { select_from(rdram, ctx, 0x9E, 0x80107910); }
GAME_FUNCTION(tabsel_entry_107940) { select_from(rdram, ctx, 0xA0, 0x80107940); }
GAME_FUNCTION(tabsel_entry_107970) { select_from(rdram, ctx, 0xA0, 0x80107970); }
GAME_FUNCTION(tabsel_entry_1079a0) { select_from(rdram, ctx, 0xA0, 0x801079A0); }
GAME_FUNCTION(tabsel_entry_1079d0) { select_from(rdram, ctx, 0xA2, 0x801079D0); }
GAME_FUNCTION(tabsel_entry_107a00) { select_from(rdram, ctx, 0xA2, 0x80107A00); }
GAME_FUNCTION(tabsel_entry_107a30) { select_from(rdram, ctx, 0xA2, 0x80107A30); }
GAME_FUNCTION(tabsel_entry_107a60) { select_from(rdram, ctx, 0xA4, 0x80107A60); }
GAME_FUNCTION(tabsel_entry_107a90) { select_from(rdram, ctx, 0xA4, 0x80107A90); }
GAME_FUNCTION(tabsel_entry_107ac0) { select_from(rdram, ctx, 0xA4, 0x80107AC0); }
// Offset 0x9E again, the mask of the 1078b0 group, with three other lists.
GAME_FUNCTION(tabsel_entry_107af0) { select_from(rdram, ctx, 0x9E, 0x80107AF0); }
GAME_FUNCTION(tabsel_entry_107b20) { select_from(rdram, ctx, 0x9E, 0x80107B20); }
GAME_FUNCTION(tabsel_entry_107b50) { select_from(rdram, ctx, 0x9E, 0x80107B50); }
// Offset 0x90 serves six consecutive lists.
GAME_FUNCTION(tabsel_entry_107b80) { select_from(rdram, ctx, 0x90, 0x80107B80); }
GAME_FUNCTION(tabsel_entry_107bb0) { select_from(rdram, ctx, 0x90, 0x80107BB0); }
GAME_FUNCTION(tabsel_entry_107be0) { select_from(rdram, ctx, 0x90, 0x80107BE0); }
GAME_FUNCTION(tabsel_entry_107c10) { select_from(rdram, ctx, 0x90, 0x80107C10); }
GAME_FUNCTION(tabsel_entry_107c40) { select_from(rdram, ctx, 0x90, 0x80107C40); }
GAME_FUNCTION(tabsel_entry_107c70) { select_from(rdram, ctx, 0x90, 0x80107C70); }
// Offset 0x8C again, sharing the mask of the 107270 group, over six more lists.
GAME_FUNCTION(tabsel_entry_107ca0) { select_from(rdram, ctx, 0x8C, 0x80107CA0); }
GAME_FUNCTION(tabsel_entry_107cd0) { select_from(rdram, ctx, 0x8C, 0x80107CD0); }
GAME_FUNCTION(tabsel_entry_107d00) { select_from(rdram, ctx, 0x8C, 0x80107D00); }
GAME_FUNCTION(tabsel_entry_107d30) { select_from(rdram, ctx, 0x8C, 0x80107D30); }
GAME_FUNCTION(tabsel_entry_107d60) { select_from(rdram, ctx, 0x8C, 0x80107D60); }
GAME_FUNCTION(tabsel_entry_107d90) { select_from(rdram, ctx, 0x8C, 0x80107D90); }

// a0 object, a1 actor: v0 = the chosen reference, or -1 when no variant-0 field is set.
GAME_FUNCTION(tabsel_queue_three) {
    // Tested: each selector is offered only when its mask has a bit in 0x1F. Example: masks 0x0001
    // at 0x92, 0x0040 at 0x94 and 0x0010 at 0x9A offer the first and third only.
    draw_of_three(rdram, ctx,
                  {{tabsel_entry_1075b8, mask_first}, {tabsel_entry_107648, mask_second}, {tabsel_entry_1077f8, mask_third}},
                  true);
}

// Untested: the second entries of the 0x92, 0x94 and 0x9A groups are all offered every time.
GAME_FUNCTION(tabsel_queue_three_b) {
    draw_of_three(rdram, ctx,
                  {{tabsel_entry_1075e8, mask_first}, {tabsel_entry_107678, mask_second}, {tabsel_entry_107850, mask_third}},
                  false);
}

// Untested, over the third entries of the same three groups.
GAME_FUNCTION(tabsel_queue_three_c) {
    draw_of_three(rdram, ctx,
                  {{tabsel_entry_107618, mask_first}, {tabsel_entry_1076a8, mask_second}, {tabsel_entry_107880, mask_third}},
                  false);
}

}  // namespace game
