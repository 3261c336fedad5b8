// Images over points of the world in a player's view: team markers over the other players
// in the multiplayer modes, and the two target markers that the aim keeps, with their sizes
// and scales by image id, their animation frame and their red blink.

#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::bits;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u32;

// Read as signed words and turned to floats; a projected point past either of them by more than
// projection_margin is not drawn, and in multiplayer the point is rescaled from this size to the
// view's rectangle.
constexpr std::uint32_t screen_width = 0x801149E0;
constexpr std::uint32_t screen_height = 0x801149E4;
// Drives both blinks: team markers of special holders skip the frames whose count has bit 2 clear,
// and shown_scale tests bit 2 of the count modulo 6.
constexpr std::uint32_t frame_counter = 0x80104E70;
constexpr std::uint32_t team_marker_option = 0x801659BB;  // u8: 1 own team, 2 everybody, 3 other teams
constexpr std::uint32_t marker_730_shown = 0x80165B15;    // u8, multiplayer draw flag of id 730
// The list that fx_find_in_range searches for an effect near the player while its kind is 21 to
// 23.
constexpr std::uint32_t effect_list = 0x8013F838;

// Cartridge constants.
constexpr std::uint32_t least_projected = 0x800FDA38;
// Subtracted from scale × size to give the offset h; the image's corner goes at the point minus h
// on both axes.
constexpr std::uint32_t marker_offset = 0x800FDA3C;
constexpr std::uint32_t team_marker_scale = 0x800FDA40;
// Stored into the player's float_db0 when the effect found near the player is not a mark.
constexpr std::uint32_t flee_value = 0x800FDA44;
// The linked marker's frame is the linked record's value at link_value_a, divided by the divisor,
// times the scale, and capped at linked_frame_most.
constexpr std::uint32_t linked_frame_divisor = 0x800FDA48, linked_frame_scale = 0x800FDA4C;
constexpr std::uint32_t linked_frame_most = 0x800FDA50;
// The other linked frame runs from 0 when the countdown value equals full up to countdown_scale
// when it reaches 0; with full 100 and a value of 25 it is 0.75 × countdown_scale.
constexpr std::uint32_t countdown_full = 0x800FDA54, countdown_scale = 0x800FDA58;
// Index 0 for the small ids, 1 for id_area, 2 for every other id.
constexpr std::uint32_t marker1_sizes[3] = {0x800FDA5C, 0x800FDA60, 0x800FDA64};
// Index 2 without the blink; with it, index 0 or 1 by whether video_mode_word returns nonzero.
constexpr std::uint32_t marker1_scales[3] = {0x800FDA68, 0x800FDA6C, 0x800FDA70};
// Index 0 for the small ids of the second marker, 1 for the others and for id_shared in
// multiplayer.
constexpr std::uint32_t marker2_sizes[2] = {0x800FDA74, 0x800FDA78};
constexpr std::uint32_t marker2_scales[3] = {0x800FDA7C, 0x800FDA80, 0x800FDA84};
// Fixed markers sit at left + width × fraction and top + height × fraction of the view; a fraction
// of 0.5 would put them at its centre.
constexpr std::uint32_t fixed_fraction = 0x800FDA30;  // f64

// The image of a player on the drawing player's team, and of one on another team.
constexpr std::uint32_t image_same_team = 539, image_other_team = 540;
// A marker slot holding this id draws nothing.
constexpr std::int32_t id_none = -1;
constexpr std::int32_t id_shared = 730;  // projected only while the aim assist and emphasis are on
// Both are drawn at the fixed place instead of being projected.
constexpr std::int32_t id_area = 1500, id_linked = 1501;
constexpr std::int32_t effect_mark = 50;
constexpr std::uint32_t linked_sound = 3982;
constexpr std::uint32_t effect_gone_flag = 0x10000;
// Extra room past the right and bottom screen edges; the left and top edges use least_projected
// instead.
constexpr std::int32_t projection_margin = 64;
// Team markers of special holders blink in modes 2 and 4; in modes 4 and 5 a special holder draws
// no target markers.
constexpr std::int32_t mode_team_blink_a = 2, mode_team_blink_b = 4, mode_no_target_a = 4, mode_no_target_b = 5;
constexpr std::int32_t hidden_world_state = 3;

// Selection record.
constexpr std::uint32_t sel_holds_special = 0x00, sel_hidden = 0x02, sel_team = 0x1B;
// Effect element and its linked record.
constexpr std::uint32_t fx_id = 0x04, fx_flags = 0x5C, fx_linked = 0x13C, fx_linked_level = 0x184;
// Record the player is linked to.
constexpr std::uint32_t link_value_a = 0x1C0, link_value_b = 0x358;
// View record.
constexpr std::uint32_t view_width = 0x29C, view_height = 0x2A0, view_left = 0x2A4, view_top = 0x2A8;
// A point whose dot product with the normal exceeds the distance is skipped before it is
// projected.
constexpr std::uint32_t view_plane = 0x340;  // f32 normal x, y, z and distance

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }
// Any mode word other than mode_single counts as multiplayer.
bool multiplayer(const std::uint8_t* rdram) { return load_s32(rdram, player::mode_word) != player::mode_single; }
// The byte at field of the selection record that the record points to at bigrec::sel.
std::uint8_t sel_byte(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t field) {
    return load_u8(rdram, load_u32(rdram, record + bigrec::sel) + field);
}

// Goes through abi::call so the floats travel as bit patterns in the order view_draw_world_marker
// reads them: four register words, then size, scale and assist on the stack.
void draw_marker(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t view, std::uint32_t point, std::int32_t id,
                 float frame, float size, float scale, std::uint32_t assist) {
    abi::call(rdram, ctx, view_draw_world_marker,
              {view, point, static_cast<std::uint32_t>(id), bits(frame), bits(size), bits(scale), assist});
}

// The scale of a shown target marker; with the blink the red colour goes in first on the
// frames whose count modulo 6 has bit 2 set.
float shown_scale(std::uint8_t* rdram, MipsContext* ctx, bool blink, const std::uint32_t (&scales)[3]) {
    if (!blink) return f32(rdram, scales[2]);
    // Frame count 10 leaves 4, so the colour command is appended; count 9 leaves 3 and it is not.
    // Remainders 4 and 5 append, two frames in each six.
    if ((abi::div_u32_unguarded(load_u32(rdram, frame_counter), 6).remainder & 4) != 0)
        dl::append(rdram, 0xFB000000, 0xFF0000FF);
    return f32(rdram, abi::call(rdram, ctx, video_mode_word, {}) != 0 ? scales[0] : scales[1]);
}

}  // namespace

// a0 view record, a1 world point, a2 image id, a3 frame (float bits), stack: size, scale
// (floats), assist word.
GAME_FUNCTION(view_draw_world_marker) {
    const std::uint32_t view = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    const auto id = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const float frame = math::float_arg(ctx, 3);
    const float size = math::stack_float_arg(rdram, ctx, 0);
    const float scale = math::stack_float_arg(rdram, ctx, 1);
    const std::uint32_t assist = vexo::stack_arg_u32(rdram, ctx, 2);

    // Zero when no player has this view.
    const std::uint32_t owner = abi::call(rdram, ctx, bigrec_find_by_camera, {view});
    // These ids are drawn at the fixed place whatever the view sees.
    bool fixed = id == 700 || id == 740 || id == id_area || id == id_linked;
    if (id == id_shared) {
        // The player of the view may be absent; without one there is no emphasis.
        const bool emphasised = owner != 0 && load_u32(rdram, owner + bigrec::aim_emphasis) != 0;
        // id_shared is projected only while both the assist word and the owner's emphasis are
        // nonzero, and is fixed otherwise.
        fixed = !(assist != 0 && emphasised);
    }

    const float width = f32(rdram, view + view_width), height = f32(rdram, view + view_height);
    const float left = f32(rdram, view + view_left), top = f32(rdram, view + view_top);
    float x, y;
    if (fixed) {
        const double fraction = vexo::load_f64(rdram, fixed_fraction);
        x = static_cast<float>(left + width * fraction);
        y = static_cast<float>(top + height * fraction);
    } else {
        const math::Vec3 n = math::load_vec3(rdram, view + view_plane);
        const math::Vec3 p = math::load_vec3(rdram, point);
        // Points on the far side of the view plane are not drawn at all.
        if (n.x * p.x + n.y * p.y + n.z * p.z > f32(rdram, view + view_plane + 12)) return;
        // Two float slots on the stack that view_project_point fills with the screen x and y.
        abi::StackFrame screen(ctx, 8);
        abi::call(rdram, ctx, view_project_point, {view, point, screen.at(0), screen.at(4)});
        x = f32(rdram, screen.at(0));
        y = f32(rdram, screen.at(4));
        const auto sw = static_cast<float>(load_s32(rdram, screen_width));
        const auto sh = static_cast<float>(load_s32(rdram, screen_height));
        const float least = f32(rdram, least_projected);
        if (x < least || y < least || x > sw + projection_margin || y > sh + projection_margin) return;
        // In single player the screen coordinates are used as they are; in multiplayer, with a
        // screen width of 320, x 160, view left 0 and width 160, x becomes 80.
        if (multiplayer(rdram)) {
            x = left + x / sw * width;
            y = top + y / sh * height;
        }
    }

    const float h = scale * size - f32(rdram, marker_offset);
    // Truncates to s32 and keeps the low 16 bits sign-extended, so 70000 becomes 4464.
    auto s16_word = [](float v) {
        return static_cast<std::uint32_t>(
            static_cast<std::int32_t>(static_cast<std::int16_t>(abi::truncate_to_s32(v))));
    };
    // The frame is truncated to a whole image frame; the scale goes as both x and y scale.
    abi::call(rdram, ctx, gfx2d_draw_image_id,
              {static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(abi::truncate_to_s32(frame)), s16_word(x - h),
               s16_word(y - h), bits(scale), bits(scale), 1});
}

// a0 player record, a1 view record.
GAME_FUNCTION(player_draw_team_markers) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    const std::uint8_t option = load_u8(rdram, team_marker_option);
    // With the match paused or option 0 not even gfx2d_begin runs.
    if (load_u8(rdram, player::match_paused) != 0 || option == 0) return;
    abi::call(rdram, ctx, gfx2d_begin, {255});

    const std::uint8_t team = sel_byte(rdram, c, sel_team);
    const std::int32_t mode = load_s32(rdram, player::mode_word);
    // Walks the global player list, not the owner's holder list.
    for (std::uint32_t g = load_u32(rdram, bigrec::list_head); g != 0; g = load_u32(rdram, g + bigrec::next_player)) {
        // The drawing player, players with a value of 0 or less, hidden ones and ones with glow
        // time left get no marker.
        if (g == c || load_s32(rdram, g + bigrec::value) <= 0 || sel_byte(rdram, g, sel_hidden) != 0 ||
            f32(rdram, g + bigrec::glow_time) > 0.0f)
            continue;
        const bool same = sel_byte(rdram, g, sel_team) == team;
        // Option values other than 1, 2 and 3 show no marker, though the 2D pass has begun.
        const bool shown = option == 2 || (option == 1 && same) || (option == 3 && !same);
        if (!shown) continue;
        // In the blink modes a special holder is skipped while frame count bit 2 is clear: counts
        // 0 to 3 hide it, 4 to 7 show it.
        if (sel_byte(rdram, g, sel_holds_special) != 0 && (mode == mode_team_blink_a || mode == mode_team_blink_b) &&
            (load_u32(rdram, frame_counter) & 4) == 0)
            continue;
        // Frame 0 and size 0 make the corner offset just minus marker_offset.
        draw_marker(rdram, ctx, view, g + bigrec::prior_pos,
                    static_cast<std::int32_t>(same ? image_same_team : image_other_team), 0.0f, 0.0f,
                    f32(rdram, team_marker_scale), 0);
    }
}

// a0 player record, a1 view record.
GAME_FUNCTION(player_draw_target_markers) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    // Hidden world state, a paused match or a zero word_ee4 draw nothing.
    if (load_s32(rdram, player::world_state) == hidden_world_state || load_u8(rdram, player::match_paused) != 0 ||
        load_s32(rdram, c + bigrec::word_ee4) == 0)
        return;
    const std::int32_t mode = load_s32(rdram, player::mode_word);
    if (mode != player::mode_single) {
        if (load_s32(rdram, c + bigrec::value) <= 0 || sel_byte(rdram, c, sel_hidden) != 0) return;
        if ((mode == mode_no_target_a || mode == mode_no_target_b) && sel_byte(rdram, c, sel_holds_special) != 0)
            return;
    }
    abi::call(rdram, ctx, gfx2d_begin, {255});

    // Marker visibility outside the shared multiplayer case follows the hit pause: no marker while
    // no_hit_time is above 0.
    const bool unblocked = f32(rdram, c + bigrec::no_hit_time) <= 0.0f;
    std::int32_t m1 = load_s32(rdram, c + bigrec::marker1_id);
    // In multiplayer id_shared follows the draw flag byte instead of the hit pause.
    const bool d1 = m1 == id_shared && mode != player::mode_single ? load_u8(rdram, marker_730_shown) != 0 : unblocked;
    // The blink needs emphasis exactly 1 and the second marker on id_shared.
    const bool blink =
        load_s32(rdram, c + bigrec::aim_emphasis) == 1 && load_s32(rdram, c + bigrec::marker2_id) == id_shared;

    const std::int32_t kind = load_s32(rdram, c + bigrec::cur_kind);
    // Kinds 21 to 23 look for an effect near the player, in range 4004 to 4004 in multiplayer and
    // 48 to 50 in single player.
    if (kind >= 21 && kind <= 23) {
        const bool multi = mode != player::mode_single;
        const std::uint32_t x =
            abi::call(rdram, ctx, fx_find_in_range, {effect_list, c, multi ? 4004u : 48u, multi ? 4004u : 50u});
        if (x != 0) {
            // A mark effect shows id_area until it has the gone flag or its linked record's level
            // falls below 1; any other effect shows id_area and sets float_db0.
            if (load_u16(rdram, x + fx_id) == effect_mark) {
                const std::uint32_t linked = load_u32(rdram, x + fx_linked);
                const bool gone = (load_u32(rdram, x + fx_flags) & effect_gone_flag) != 0 ||
                                  (linked != 0 && load_s32(rdram, linked + fx_linked_level) < 1);
                m1 = gone ? id_none : id_area;
            } else {
                m1 = id_area;
                store_u32(rdram, c + bigrec::float_db0, load_u32(rdram, flee_value));
            }
            // Once an effect is found the second marker is cleared in the record, not only for
            // this frame.
            store_u32(rdram, c + bigrec::marker2_id, static_cast<std::uint32_t>(id_none));
        }
    }

    // A nonzero obj_flag_15ac overrides the first marker with id_linked, whatever the steps above
    // chose.
    if (abi::call(rdram, ctx, obj_flag_15ac, {c}) != 0) {
        m1 = id_linked;
        const std::uint32_t link = load_u32(rdram, c + bigrec::link_saved_record);
        float f;
        // A saved link value picks the capped link_value_a frame; without one the countdown frame
        // of link_value_b is used.
        if (load_u32(rdram, c + bigrec::link_saved_value) != 0) {
            f = f32(rdram, link + link_value_a) / f32(rdram, linked_frame_divisor) * f32(rdram, linked_frame_scale);
            if (f > f32(rdram, linked_frame_most)) f = f32(rdram, linked_frame_most);
        } else {
            const float full = f32(rdram, countdown_full);
            f = (full - f32(rdram, link + link_value_b)) / full * f32(rdram, countdown_scale);
        }
        const float previous = f32(rdram, c + bigrec::marker_frame);
        store_f32(rdram, c + bigrec::marker_frame, f);
        // The sound plays each time the whole part of the frame changes, as from 2.9 to 3.1.
        if (abi::truncate_to_s32(f) != abi::truncate_to_s32(previous))
            abi::call(rdram, ctx, snd_req_server_a_ex, {linked_sound});
        store_u32(rdram, c + bigrec::marker2_id, static_cast<std::uint32_t>(id_none));
    } else {
        // Other markers animate by adding the frame time on each call.
        store_f32(rdram, c + bigrec::marker_frame,
                  f32(rdram, c + bigrec::marker_frame) + f32(rdram, player::frame_time));
    }

    const float frame = f32(rdram, c + bigrec::marker_frame);
    const std::uint32_t assist = load_u32(rdram, c + bigrec::aim_assist);
    if (m1 != id_none) {
        const bool small = m1 == 700 || m1 == 740 || m1 == 800 || m1 == 810 || m1 == 811 || m1 == id_linked;
        // Index 0 for small ids, 1 for id_area, 2 for the rest.
        const float size = f32(rdram, marker1_sizes[small ? 0 : (m1 == id_area ? 1 : 2)]);
        if (d1) {
            const float scale = shown_scale(rdram, ctx, blink, marker1_scales);
            draw_marker(rdram, ctx, view, c + bigrec::marker1_pos, m1, frame, size, scale, assist);
        }
    }

    const std::int32_t m2 = load_s32(rdram, c + bigrec::marker2_id);
    bool d2;
    float size2;
    if (m2 == id_shared && mode != player::mode_single) {
        d2 = load_u8(rdram, marker_730_shown) != 0;
        size2 = f32(rdram, marker2_sizes[1]);
    } else {
        // Only the second marker is skipped; the first has been drawn already.
        if (m2 == id_none) return;
        d2 = unblocked;
        // Its small set differs from the first marker's: 710 and 711 are in it, 810, 811 and
        // id_linked are not.
        const bool small = m2 == 700 || m2 == 710 || m2 == 711 || m2 == 740 || m2 == 800;
        size2 = f32(rdram, marker2_sizes[small ? 0 : 1]);
    }
    if (d2) {
        const float scale = shown_scale(rdram, ctx, blink, marker2_scales);
        draw_marker(rdram, ctx, view, c + bigrec::marker2_pos, m2, frame, size2, scale, assist);
    }
}

}  // namespace game
