// The player models in one view: every player's body that the view may show, with its
// shading, model and the aim-point model of kind 10; and for the owner of an eye view the
// held sub-object, drawn over a depth clear so that the world cannot hide it.

#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../scene/camera_records.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;

// Passed as the first argument to both scene helpers that player_draw_body calls.
constexpr std::uint32_t world_record = 0x8013DC70;
// The mode picks the body model in player_draw_body: 0 keeps the single-player model, 5 with an
// out-of-play selection uses character 18, and any other nonzero mode reads the record's character
// type. Modes 4 and 5 also gate the sub-object pass.
constexpr std::uint32_t mode_word = game_state::state_mode;
// Only bit 0x8000 is tested. In a nonzero mode it makes player_draw_body zero word_118 and force
// sub_mode to all ones before scene_helper_b reads sub_mode.
constexpr std::uint32_t flag_word = 0x801659C8;
// When this word equals world_state_no_submodel, player_draw_submodel returns before setting any
// flag or appending anything.
constexpr std::uint32_t world_state_word = 0x801660F4;
constexpr std::uint32_t submodels_enabled = 0x801032EC;  // cartridge data, 0 disables the sub-model pass
// The word is used directly as a multiplier of record sizes, so it picks which shading record and
// which quad matrix is used. Value 1, for example, gives draw_blocks + 24 and quad_matrices + 64.
constexpr std::uint32_t frame_parity = 0x80104E6C;
constexpr std::uint32_t shading_height_factor = 0x800FD9C0;  // f64
constexpr std::uint32_t fill_target = 0x8013D8C0;

constexpr std::uint32_t flag_multiplayer_variants = 0x8000;
constexpr std::uint32_t world_state_no_submodel = 3;
// ORed into the companion's flag word each time player_draw_submodel gets past its guards; nothing
// here clears it.
constexpr std::uint32_t submodel_drawn = 0x100000;
// The flag word of the embedded sub-object.
constexpr std::uint32_t companion_flags = bigrec::companion + bigrec::obj_state;

// Selection record bytes.
constexpr std::uint32_t sel_out_of_play = 0x0;
// A nonzero byte keeps a record's body out of every view. For the view's owner it also makes the
// owner's watched record skipped.
constexpr std::uint32_t sel_hidden = 0x2;
constexpr std::uint32_t sel_variant = 0x8;
// player_draw_body stores held_variant 4 when the variant byte equals this value, and 0 otherwise.
constexpr std::uint8_t variant_held_4 = 17;

// The character record of find_record28: the model id.
constexpr std::uint32_t character_model = 0x14;
constexpr std::uint32_t single_player_model = 102;
constexpr std::uint32_t out_of_play_character = 18;

// The kind descriptor's rectangle of the sub-model, as fractions of the view.
constexpr std::uint32_t descriptor_left = 0x48;
constexpr std::uint32_t descriptor_top = 0x4C;
constexpr std::uint32_t descriptor_right = 0x50;
constexpr std::uint32_t descriptor_bottom = 0x54;

constexpr std::uint32_t shading_record_bytes = 24;
constexpr std::uint32_t matrix_bytes = 64;
constexpr std::int32_t kind_none = -1;
constexpr std::int32_t kind_aim_point = 10;
constexpr std::int32_t view_kind_eye = 0;
constexpr std::int32_t view_kind_free = 1;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

// Two loads: the word at record + sel is taken as a pointer, and the byte at the given offset from
// it is returned.
std::uint8_t sel_byte(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t byte) {
    return load_u8(rdram, load_u32(rdram, record + bigrec::sel) + byte);
}

std::uint32_t frame_slot(const std::uint8_t* rdram) { return load_u32(rdram, frame_parity); }

// Clip ratios of the body and sub-model passes.
void clip_ratio(std::uint8_t* rdram, std::uint32_t negative, std::uint32_t positive) {
    dl::append(rdram, 0xDB040004, negative);
    dl::append(rdram, 0xDB04000C, negative);
    dl::append(rdram, 0xDB040014, positive);
    dl::append(rdram, 0xDB04001C, positive);
}

std::uint32_t character_model_id(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t character) {
    // find_record28 returns the character's record address, and the model id is the word at offset
    // 0x14 of it.
    const std::uint32_t body = abi::call(rdram, ctx, find_record28, {character});
    return load_u32(rdram, body + character_model);
}

}  // namespace

// a0 player record C, a1 view record: one player's body.
GAME_FUNCTION(player_draw_body) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);

    // The 12-byte frame holds the shading point as three floats; scene_helper_c receives it by
    // address.
    abi::StackFrame frame(ctx, 12);
    const std::uint32_t point = frame.at(0);
    abi::call(rdram, ctx, util_1361, {c});
    // util_1361 returns its float in FPR 0, so it is read right after the call, before a later
    // call can overwrite it.
    const float kind_height = vexo::fpr_f32(ctx, 0);
    // The point's height is pos.y + height_offset + shading_height_factor × kind_height, computed
    // in double and narrowed to float. For example, pos.y 10, offset 2, factor 0.5 and kind height
    // 8 give 16; x and z are copied from the record's position unchanged.
    const float raised = f32(rdram, c + bigrec::pos + 4) + f32(rdram, c + bigrec::height_offset);
    vexo::store_f32(rdram, point, f32(rdram, c + bigrec::pos));
    vexo::store_f32(rdram, point + 4,
                    static_cast<float>(static_cast<double>(raised) + vexo::load_f64(rdram, shading_height_factor) *
                                                                         static_cast<double>(kind_height)));
    vexo::store_f32(rdram, point + 8, f32(rdram, c + bigrec::pos + 8));
    // Each frame slot has its own 24-byte shading record inside draw_blocks.
    abi::call(rdram, ctx, scene_helper_c,
              {world_record, point, c + bigrec::draw_blocks + shading_record_bytes * frame_slot(rdram)});

    const std::int32_t mode = load_s32(rdram, mode_word);
    std::uint32_t model = single_player_model;
    if (mode == 5 && sel_byte(rdram, c, sel_out_of_play) != 0) {
        // In mode 5, an out-of-play record shows character 18's model and leaves held_variant as
        // it was.
        model = character_model_id(rdram, ctx, out_of_play_character);
    } else if (mode != 0) {
        model = character_model_id(rdram, ctx, load_u8(rdram, c + bigrec::char_type));
        vexo::store_u8(rdram, c + bigrec::held_variant, sel_byte(rdram, c, sel_variant) == variant_held_4 ? 4 : 0);
    }
    // This runs after the model is chosen but before scene_helper_b, so the helper receives the
    // forced sub_mode of all ones.
    if (mode != 0 && (load_u32(rdram, flag_word) & flag_multiplayer_variants) != 0) {
        vexo::store_f32(rdram, c + bigrec::word_118, 0.0f);
        vexo::store_u32(rdram, c + bigrec::sub_mode, 0xFFFFFFFF);
    }
    abi::call(rdram, ctx, scene_helper_b, {world_record, c, model, load_u32(rdram, c + bigrec::sub_mode)});

    // These state words must be in the list before dl_compose appends the body that depends on
    // them.
    dl::append(rdram, 0xE7000000, 0x00000000);  // pipe sync
    dl::append(rdram, 0xE3000A01, 0x00100000);  // two-cycle mode
    dl::append(rdram, 0xD9FFFFFF, 0x00010000);  // fog on
    clip_ratio(rdram, 0x00000002, 0x0000FFFE);
    abi::call(rdram, ctx, dl_compose, {c, view});

    const std::int8_t sub_state = vexo::load_s8(rdram, c + bigrec::companion_state_code);
    // The aim-point quad is drawn only for kind 10, a companion state other than 0, 1 or 8, and
    // both quad flags nonzero. Its matrix comes from the current frame slot's 64-byte entry.
    if (load_s32(rdram, c + bigrec::cur_kind) == kind_aim_point && sub_state != 0 && sub_state != 8 &&
        sub_state != 1 && load_u32(rdram, c + bigrec::quad_shown) != 0 && load_u32(rdram, c + bigrec::quad_ready) != 0) {
        abi::call(rdram, ctx, draw3d_textured_dl, {c + bigrec::quad_matrices + matrix_bytes * frame_slot(rdram)});
    }
}

// a0 the player list's holder, a1 view record: the bodies this view shows.
GAME_FUNCTION(view_draw_player_bodies) {
    const std::uint32_t holder = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    // The state is reset once before the list; gfx_draw_model_pair runs once after every body.
    abi::call(rdram, ctx, gfx_state_clear, {});

    const std::uint32_t head = load_u32(rdram, holder + bigrec::holder_list_head);
    std::uint32_t owner = 0;  // the last record of the list that owns this view
    for (std::uint32_t c = head; c != 0; c = load_u32(rdram, c + bigrec::next_player)) {
        if (load_u32(rdram, c + bigrec::view) == view) owner = c;
    }
    // A zero owner never reads a selection record. The watched record is taken only when the owner
    // is hidden, and 0 can never equal a list entry, since the loop ends at 0.
    const bool owner_hidden = owner != 0 && sel_byte(rdram, owner, sel_hidden) != 0;
    const std::uint32_t watched = owner_hidden ? load_u32(rdram, owner + bigrec::watched_record) : 0;

    for (std::uint32_t c = head; c != 0; c = load_u32(rdram, c + bigrec::next_player)) {
        if (owner_hidden && watched == c) continue;
        if (sel_byte(rdram, c, sel_hidden) != 0) continue;
        // A record owning this view is skipped unless the view pose is free or
        // current_rec_follows_player returns nonzero. The hidden checks come first, so that call
        // is made only for owning records.
        if (load_u32(rdram, c + bigrec::view) == view && load_s32(rdram, view + camera::pose_word) != view_kind_free &&
            abi::call(rdram, ctx, current_rec_follows_player, {}) == 0) {
            continue;
        }
        abi::call(rdram, ctx, player_draw_body, {c, view});
    }
    abi::call(rdram, ctx, gfx_draw_model_pair, {});
}

// a0 player record C, a1 view record: C's sub-object over a cleared depth rectangle.
GAME_FUNCTION(player_draw_submodel) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    const std::int32_t kind = load_s32(rdram, c + bigrec::cur_kind);
    const std::int32_t mode = load_s32(rdram, mode_word);
    // The guards run in a fixed order, and the drawn flag is set only once all of them pass, so
    // any early return leaves both the flags and the display list untouched.
    if (kind == kind_none) return;
    if (vexo::load_s8(rdram, c + bigrec::companion_state_code) == 1 &&
        load_u8(rdram, c + bigrec::submodel_suppressed) != 0)
        return;
    if ((mode == 4 || mode == 5) && sel_byte(rdram, c, sel_out_of_play) != 0) return;
    if (load_u32(rdram, world_state_word) == world_state_no_submodel) return;
    if (vexo::load_s16(rdram, c + bigrec::lives) == 0) return;

    vexo::store_u32(rdram, c + companion_flags, load_u32(rdram, c + companion_flags) | submodel_drawn);
    dl::append(rdram, 0xE3001201, 0x00002000);  // bilinear filtering
    dl::append(rdram, 0xE3000C00, 0x00080000);  // perspective correction
    abi::call(rdram, ctx, gfx_cache_reset, {});

    // The kind indexes the descriptor table and is known not to be -1 here.
    const std::uint32_t descriptor = load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(kind)));
    const float width = f32(rdram, view + camera::viewport_width);
    const float height = f32(rdram, view + camera::viewport_height);
    const float left = f32(rdram, view + camera::viewport_left);
    const float top = f32(rdram, view + camera::viewport_top);
    // Each edge is origin + size × fraction, truncated toward zero. For example, left 0, width 320
    // and fraction 0.25 give 80.
    auto edge = [&](float origin, float size, std::uint32_t fraction) {
        return static_cast<std::uint32_t>(abi::truncate_to_s32(origin + size * f32(rdram, descriptor + fraction)));
    };
    // The fill takes the left and right edges, then the top and bottom edges, then the view's
    // static_effect word.
    abi::call(rdram, ctx, frame_fill_dl,
              {fill_target, edge(left, width, descriptor_left), edge(left, width, descriptor_right),
               edge(top, height, descriptor_top), edge(top, height, descriptor_bottom),
               load_u32(rdram, view + camera::static_effect)});

    dl::append(rdram, 0xD9FFFFFF, 0x00010000);  // fog on
    // The sub-model pass uses its own clip values, set after the fill and before the companion is
    // composed.
    clip_ratio(rdram, 0x00000001, 0x0000FFFF);
    abi::call(rdram, ctx, gfx_state_clear, {});
    // The companion is embedded in the player record, so its display list is composed from c +
    // companion.
    abi::call(rdram, ctx, dl_compose, {c + bigrec::companion, view});
    abi::call(rdram, ctx, gfx_draw_model_pair, {});
}

// a0 the player list's holder, a1 view record: the sub-objects of the players whose eye
// view this is.
GAME_FUNCTION(view_draw_player_submodels) {
    const std::uint32_t holder = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    // A zero in this word turns off the whole pass for every view.
    if (load_u32(rdram, submodels_enabled) == 0) return;
    for (std::uint32_t c = load_u32(rdram, holder + bigrec::holder_list_head); c != 0;
         c = load_u32(rdram, c + bigrec::next_player)) {
        // Only views with pose 0 get sub-objects. Unlike the body pass, every record that owns the
        // view is drawn, not just the last one.
        if (load_u32(rdram, c + bigrec::view) == view && load_s32(rdram, view + camera::pose_word) == view_kind_eye) {
            abi::call(rdram, ctx, player_draw_submodel, {c, view});
        }
    }
}

}  // namespace game
