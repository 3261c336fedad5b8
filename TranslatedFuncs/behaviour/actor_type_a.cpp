// Set-up of the variant actor type: its state table, its handlers, its type area and the
// variant bytes taken from the sub-record.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "actor_variants.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// When this global word is 0, the set-up also sets object_flag_mode_0. Any other value leaves that
// bit as it was.
constexpr std::uint32_t mode_word = game_state::state_mode;
// This address is stored as the actor's behaviour table, which is the word that
// actor_type_not_listed compares against its list.
constexpr std::uint32_t state_table = 0x80105CF8;

// These bits are ORed into the object's flags on every set-up, whatever the mode word holds.
constexpr std::uint32_t object_flags_set = 0x6000000;
constexpr std::uint32_t object_flag_mode_0 = 0x10000000;
// The linked bits are dropped only when this object flag is clear and the sub-record has
// sub_flag_drop_links. The flag itself is never changed here.
constexpr std::uint32_t object_flag_no_links = 0x80000;
constexpr std::uint32_t object_flags_linked = 0x2100;
constexpr std::uint32_t object_flag_unlinked = 0x1000000;
constexpr std::uint32_t sub_flag_drop_links = 0x1000;
// When this sub-record bit is absent, object_flag_unlinked is set. A link word of 0 therefore
// leaves the object unlinked.
constexpr std::uint32_t sub_flag_keep_linked = 0x80000;

// These are code addresses in the game's address space. They are stored as plain words into the
// brain's routine slots.
constexpr std::uint32_t step_handler = 0x00297B48;
constexpr std::uint32_t transform_handler = 0x00297544;
constexpr std::uint32_t draw_handler = 0x00296F1C;
constexpr std::uint32_t second_hook = 0x00298458;
constexpr std::uint32_t frame_hook = 0x0029B020;
constexpr std::uint32_t event_hook = 0x00296598;
constexpr std::uint32_t joint_callback = 0x0029A2FC;

// Tuning floats of the type.
constexpr std::uint32_t rest_value = 0x800FBA10;
// These bounds go to math_rand_range in f12 and f14, and the drawn value comes back in f0.
constexpr std::uint32_t random_low = 0x800FBA14;
constexpr std::uint32_t random_high = 0x800FBA18;
constexpr std::uint32_t value_18c = 0x800FBA1C;
constexpr std::uint32_t value_1d8 = 0x800FBA20;

// Type-area words cleared by the set-up, and those it fills.
constexpr std::uint32_t cleared_words[] = {0x160, 0x164, 0x168, 0x16C, 0x174, 0x178, 0x17C,
                                           0x188, 0x190, 0x198, 0x19C};
constexpr std::uint32_t float_170 = 0x170;
constexpr std::uint32_t random_180 = 0x180;
constexpr std::uint32_t float_18c = 0x18C;
constexpr std::uint32_t word_194 = 0x194;
constexpr std::uint32_t word_1a0 = 0x1A0;
constexpr std::uint32_t float_1d8 = 0x1D8;
constexpr std::uint32_t float_1dc = 0x1DC;

}  // namespace

// The flags are written twice. The first write adds the fixed and mode bits, and the link step
// later rereads the word, so those bits survive. The type-area fills come after the clears, and
// none of the filled offsets is in the cleared list.
GAME_FUNCTION(actor_type_init_a) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t flags_at = obj + object::flags;

    std::uint32_t flags = vexo::load_u32(rdram, flags_at) | object_flags_set;
    if (vexo::load_u32(rdram, mode_word) == 0) flags |= object_flag_mode_0;
    vexo::store_u32(rdram, flags_at, flags);

    vexo::store_u32(rdram, actor + brain::behaviour_table, state_table);
    vexo::store_u32(rdram, actor + brain::frame_routine, step_handler);
    vexo::store_u32(rdram, actor + brain::run_routine, transform_handler);
    vexo::store_u32(rdram, actor + brain::draw_routine, draw_handler);
    vexo::store_u32(rdram, actor + brain::second_hook, second_hook);
    vexo::store_u32(rdram, actor + brain::frame_hook, frame_hook);
    vexo::store_u32(rdram, actor + brain::hook_routine, event_hook);

    for (const std::uint32_t word : cleared_words) vexo::store_u32(rdram, actor + word, 0);
    vexo::store_u32(rdram, actor + float_170, vexo::load_u32(rdram, rest_value));
    vexo::set_fpr_f32(ctx, 12, vexo::load_f32(rdram, random_low));
    vexo::set_fpr_f32(ctx, 14, vexo::load_f32(rdram, random_high));
    // This is a direct call, so the caller's f12 and f14 must be set just before it.
    math_rand_range(rdram, ctx);
    vexo::store_f32(rdram, actor + random_180, vexo::fpr_f32(ctx, 0));
    // These two are stored as integer words, not floats.
    vexo::store_u32(rdram, actor + word_194, 32000);
    vexo::store_u32(rdram, actor + word_1a0, 1);
    // The tuning floats are copied as raw bits, so no conversion takes place. rest_value also
    // fills +0x170 and +0x1DC.
    vexo::store_u32(rdram, actor + float_18c, vexo::load_u32(rdram, value_18c));
    vexo::store_u32(rdram, actor + float_1d8, vexo::load_u32(rdram, value_1d8));
    vexo::store_u32(rdram, actor + float_1dc, vexo::load_u32(rdram, rest_value));

    // The variant bytes, and the index of the first that is set (0 when none is).
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    // Each byte is copied from the sub-record into the actor's state bytes and kept here to choose
    // the index.
    std::uint8_t variants[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        variants[i] = vexo::load_u8(rdram, sub + actor_variant::sub_variant_bytes + i);
        vexo::store_u8(rdram, actor + brain::state_bytes + i, variants[i]);
    }
    // For example, {0, 3, 7} gives index 1. With all three bytes 0 the index is also 0, the same
    // as when only the first variant is set.
    const std::uint8_t index = variants[0] != 0 ? 0 : variants[1] != 0 ? 1 : variants[2] != 0 ? 2 : 0;
    vexo::store_u8(rdram, actor + brain::state_index, index);

    const std::uint32_t sub_links = vexo::load_u32(rdram, sub + actor_variant::sub_link_flags);
    // The flags word is reread here because the earlier store changed it.
    flags = vexo::load_u32(rdram, flags_at);
    if ((flags & object_flag_no_links) == 0 && (sub_links & sub_flag_drop_links) != 0) flags &= ~object_flags_linked;
    if ((sub_links & sub_flag_keep_linked) == 0) flags |= object_flag_unlinked;
    vexo::store_u32(rdram, flags_at, flags);
    // The joint callback is stored last, after the flags are final.
    vexo::store_u32(rdram, actor + brain::joint_callback, joint_callback);
}

}  // namespace game
