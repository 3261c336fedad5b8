// Regions of the level that run a countdown: entering one starts it (and may show the
// region's text with its sound and select an entry), leaving stops it; the world pass steps
// it once a frame with sound cues at fixed thresholds and acts when it runs out.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace region_field {
// Offsets into a region record: state is a bit word of which only state_show_text is tested here,
// and flags is a halfword holding the flag_ bits below.
constexpr std::uint32_t state = 0x48;
constexpr std::uint32_t flags = 0x58;  // u16
// Read as a signed whole number on entry and turned into the world's float countdown through
// unit_scale and a mode scale.
constexpr std::uint32_t countdown = 0x74;  // s32, whole units
// The three entry words are passed on as entry indices; expiry_entry and leave_entry are copied to
// the world only when their flag bit is set.
constexpr std::uint32_t enter_entry = 0x78;
constexpr std::uint32_t expiry_entry = 0x7C;
constexpr std::uint32_t leave_entry = 0x80;
constexpr std::uint32_t text_index = 0x84;
// Tested by show_region_text on both entry and leave, so a region with this bit shows its text and
// plays its sound each time.
constexpr std::uint32_t state_show_text = 0x200000;
constexpr std::uint16_t flag_select_on_enter = 0x1;
constexpr std::uint16_t flag_expiry_entry = 0x10;
constexpr std::uint16_t flag_leave_entry = 0x80;
}  // namespace region_field

namespace world_field {
// Stepped down by scene_countdown_step, overwritten on every entry, and set to 0 on leave and when
// it runs out.
constexpr std::uint32_t countdown = 0x1D408;     // f32, 0 for none
// Read back as signed: a negative value makes expiry apply the fixed hit and sound instead of
// starting an entry.
constexpr std::uint32_t expiry_entry = 0x1D40C;  // s32, -1 for none
constexpr std::uint32_t leave_entry = 0x1D410;   // s32, -1 for none
// Gains name_a_bit or name_b_bit on leave, matching the same bit set in the first large record.
constexpr std::uint32_t name_bits = 0x1D428;
}  // namespace world_field

// Stored through a u32 as 0xFFFFFFFF, which reads back as -1 through load_s32, so the `< 0` and
// `>= 0` tests see it as none.
constexpr std::int32_t no_entry = -1;

// Region texts: 8-byte entries {table of text addresses by language, sound id or 0}.
constexpr std::uint32_t region_texts = 0x80102138;
// Its word indexes a region text's table of text addresses, 4 bytes per entry.
constexpr std::uint32_t language = 0x800FFE00;
constexpr std::uint32_t camera_set = 0x801647C0;
constexpr std::uint32_t main_camera = 0x80164800;

// The countdown on entry is the region's whole units times unit_scale, then times mode1_scale or
// mode0_scale when countdown_mode is 1 or 0.
constexpr std::uint32_t unit_scale = 0x800FAEFC;
constexpr std::uint32_t mode1_scale = 0x800FAF00;
constexpr std::uint32_t mode0_scale = 0x800FAF04;
constexpr std::uint32_t countdown_mode = 0x801659CC;
// Both the old and the new countdown are multiplied by this before the cues compare them with
// their thresholds.
constexpr std::uint32_t cue_scale = 0x800FAFA8;

constexpr std::uint32_t large_name_bits = 0xBD4;
// Expiry does nothing unless this word of the first large record is above 0.
constexpr std::uint32_t large_countdown_armed = 0x6E8;  // s32
// Addresses of strings compared with the world's scene name on leave; a match picks the bit below.
constexpr std::uint32_t bit_name_a = 0x800FAF58;
constexpr std::uint32_t bit_name_b = 0x800FAF64;
constexpr std::uint32_t name_a_bit = 0x20;
constexpr std::uint32_t name_b_bit = 0x40;

// Arguments for bigrec_hit_apply and the sound request when a countdown runs out with no expiry
// entry.
constexpr std::uint32_t expiry_hit = 0x3E700;
constexpr std::uint32_t expiry_hit_kind = 0x13;
constexpr std::uint32_t expiry_sound = 0x1102;
constexpr std::uint32_t expiry_callback = 0x002D7330;

// The 1.0f is passed as its raw float bits, since abi::call takes words.
void play_stream(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id) {
    abi::call(rdram, ctx, snd_req_stream_start, {id, math::bits(1.0f), 0xFFFFFFFF});
}

void show_region_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t region) {
    // Regions without state_show_text show nothing and play nothing.
    if ((vexo::load_u32(rdram, region + region_field::state) & region_field::state_show_text) == 0) return;
    // Each text entry is 8 bytes, so text_index 3 gives region_texts + 24; its first word is the
    // language table, its second the sound.
    const std::uint32_t entry = region_texts + 8 * vexo::load_u32(rdram, region + region_field::text_index);
    const std::uint32_t texts = vexo::load_u32(rdram, entry);
    const std::uint32_t text = vexo::load_u32(rdram, texts + 4 * vexo::load_u32(rdram, language));
    abi::call(rdram, ctx, hud_msg_post, {camera_set, main_camera, text});
    const std::uint32_t sound = vexo::load_u32(rdram, entry + 4);
    // A sound word of 0 means the text is shown silently.
    if (sound != 0) play_stream(rdram, ctx, sound);
}

// Callers treat a result of 0 as no large record and skip their work.
std::uint32_t first_large_record(std::uint8_t* rdram, MipsContext* ctx) {
    return abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
}

// A cue: a threshold crossed downward this frame, an optional level condition, a sound.
enum class Cue { stream, server };
enum class Level { any, ten, eighteen_to_twenty };
// road picks play_stream or snd_req_server_a_ex; level limits the cue to areas accepted by
// level_matches.
struct CountdownCue {
    std::uint32_t threshold;
    Level level;
    Cue road;
    std::uint32_t sound;
};

// Each threshold is the address of a float read every frame. Every entry whose threshold was
// crossed fires in table order, so one frame can play several sounds.
constexpr CountdownCue cues[] = {
    {0x800FAF08, Level::any, Cue::stream, 0x23C},
    {0x800FAF0C, Level::any, Cue::stream, 0x23A},
    {0x800FAF10, Level::any, Cue::stream, 0x238},
    {0x800FAF14, Level::any, Cue::stream, 0x236},
    {0x800FAF18, Level::any, Cue::stream, 0x234},
    {0x800FAF1C, Level::any, Cue::stream, 0x232},
    {0x800FAF20, Level::any, Cue::stream, 0x230},
    {0x800FAF24, Level::any, Cue::stream, 0x22E},
    {0x800FAF28, Level::any, Cue::stream, 0x22C},
    {0x800FAF2C, Level::any, Cue::stream, 0x22A},
    {0x800FAF30, Level::any, Cue::server, 0x3E6B},
    {0x800FAF34, Level::ten, Cue::stream, 0x224},
    {0x800FAF38, Level::eighteen_to_twenty, Cue::server, 0x20C},
    {0x800FAF3C, Level::any, Cue::server, 0x3E6B},
    {0x800FAF40, Level::ten, Cue::stream, 0x224},
    {0x800FAF44, Level::eighteen_to_twenty, Cue::stream, 0x20C},
    {0x800FAF48, Level::any, Cue::stream, 0x228},
    {0x800FAF4C, Level::ten, Cue::stream, 0x224},
    {0x800FAF50, Level::eighteen_to_twenty, Cue::stream, 0x20C},
    {0x800FAF54, Level::any, Cue::stream, 0x226},
};

// Level::any accepts every area; ten and eighteen_to_twenty compare with the current area's signed
// index.
bool level_matches(Level level, std::int32_t current) {
    switch (level) {
    case Level::ten: return current == 10;
    case Level::eighteen_to_twenty: return current >= 18 && current <= 20;
    case Level::any: break;
    }
    return true;
}

}  // namespace

// f12 the new scaled countdown, f14 the old one.
GAME_FUNCTION(scene_countdown_cues) {
    // scene_countdown_step leaves both values here, already multiplied by cue_scale.
    const float now = vexo::fpr_f32(ctx, 12);
    const float before = vexo::fpr_f32(ctx, 14);
    const std::int32_t current = vexo::load_s32(rdram, world::record + world::current_area);
    for (const CountdownCue& cue : cues) {
        const float t = vexo::load_f32(rdram, cue.threshold);
        // The interval is closed at now and open at before. With before 5.2, now 4.9 and a
        // threshold of 5.0, the cue fires once; on the next frame before is 4.9, so 5.0 no longer
        // falls in the interval. An unchanged countdown fires nothing.
        if (!(now <= t && t < before) || !level_matches(cue.level, current)) continue;
        if (cue.road == Cue::server) {
            abi::call(rdram, ctx, snd_req_server_a_ex, {cue.sound});
        } else {
            play_stream(rdram, ctx, cue.sound);
        }
    }
}

// a0 world record, a1 region record.
GAME_FUNCTION(scene_region_enter) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t region = vexo::arg_u32(ctx, 1);
    // A region count of 30 gives 30 × unit_scale, before any mode scale.
    float countdown = static_cast<float>(vexo::load_s32(rdram, region + region_field::countdown)) *
                      vexo::load_f32(rdram, unit_scale);
    // Modes other than 0 and 1 keep the unit-scaled value.
    const std::uint32_t mode = vexo::load_u32(rdram, countdown_mode);
    if (mode == 1) {
        countdown *= vexo::load_f32(rdram, mode1_scale);
    } else if (mode == 0) {
        countdown *= vexo::load_f32(rdram, mode0_scale);
    }
    // Overwrites any countdown already running, so entering a region restarts it.
    vexo::store_f32(rdram, w + world_field::countdown, countdown);
    const std::uint16_t flags = vexo::load_u16(rdram, region + region_field::flags);
    // A clear flag yields no_entry, so the world field reads as -1.
    const auto entry_if = [&](std::uint16_t flag, std::uint32_t field) {
        return (flags & flag) != 0 ? vexo::load_u32(rdram, region + field) : static_cast<std::uint32_t>(no_entry);
    };
    vexo::store_u32(rdram, w + world_field::expiry_entry, entry_if(region_field::flag_expiry_entry, region_field::expiry_entry));
    vexo::store_u32(rdram, w + world_field::leave_entry, entry_if(region_field::flag_leave_entry, region_field::leave_entry));
    if ((flags & region_field::flag_select_on_enter) != 0) {
        abi::call(rdram, ctx, current_rec_select_entry, {vexo::load_u32(rdram, region + region_field::enter_entry)});
    }
    // Runs after the entries are stored and any enter entry is selected.
    show_region_text(rdram, ctx, region);
}

// a0 world record, a1 region record.
GAME_FUNCTION(scene_region_leave) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t region = vexo::arg_u32(ctx, 1);
    // Stops the countdown; 0 is the world field's value for none.
    vexo::store_f32(rdram, w + world_field::countdown, 0.0f);
    show_region_text(rdram, ctx, region);
    const std::uint32_t name = w + level::world::scene_name;
    // bit stays 0 when the scene name matches neither string, and nothing is marked then.
    std::uint32_t bit = 0;
    if (abi::call(rdram, ctx, strcmp, {name, bit_name_a}) == 0) {
        bit = name_a_bit;
    } else if (abi::call(rdram, ctx, strcmp, {name, bit_name_b}) == 0) {
        bit = name_b_bit;
    }
    if (bit != 0) {
        const std::uint32_t large = first_large_record(rdram, ctx);
        // Both the large record and the world get the bit, and only when a large record exists.
        if (large != 0) {
            vexo::store_u32(rdram, large + large_name_bits, vexo::load_u32(rdram, large + large_name_bits) | bit);
            vexo::store_u32(rdram, w + world_field::name_bits, vexo::load_u32(rdram, w + world_field::name_bits) | bit);
        }
    }
    const std::int32_t leave = vexo::load_s32(rdram, w + world_field::leave_entry);
    // Selected last, after the text and the name bits.
    if (leave >= 0) abi::call(rdram, ctx, current_rec_select_entry, {static_cast<std::uint32_t>(leave)});
}

// a0 world record.
GAME_FUNCTION(scene_countdown_step) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const float before = vexo::load_f32(rdram, w + world_field::countdown);
    // Before 2.0 with a frame_time_factor of 0.5 gives 1.5.
    const float now = before - vexo::load_f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, w + world_field::countdown, now);
    const float c = vexo::load_f32(rdram, cue_scale);
    // The scaled values go to f12 and f14, where scene_countdown_cues reads them.
    vexo::set_fpr_f32(ctx, 12, now * c);
    vexo::set_fpr_f32(ctx, 14, before * c);
    // The cues run before the expiry check, so a threshold crossed on the final frame still
    // sounds.
    scene_countdown_cues(rdram, ctx);
    // Returns while the countdown is positive; a NaN also returns, since the comparison is false.
    if (!(now <= 0.0f)) return;
    // Clamped so the stored countdown never stays below zero.
    vexo::store_f32(rdram, w + world_field::countdown, 0.0f);
    const std::uint32_t large = first_large_record(rdram, ctx);
    // The countdown is still cleared when there is no large record or it is not armed; only the
    // expiry action is skipped.
    if (large == 0 || vexo::load_s32(rdram, large + large_countdown_armed) <= 0) return;
    const std::int32_t expiry = vexo::load_s32(rdram, w + world_field::expiry_entry);
    if (expiry < 0) {
        // The large record is passed as both of the first two arguments.
        abi::call(rdram, ctx, bigrec_hit_apply, {large, large, expiry_hit, 0, expiry_hit_kind, 0, 0});
        abi::call(rdram, ctx, snd_req_server_a_ex, {expiry_sound});
    } else {
        // A stored entry index of 0 or more is started with expiry_callback instead of the hit.
        abi::call(rdram, ctx, current_rec_start_entry, {static_cast<std::uint32_t>(expiry), 0, expiry_callback});
    }
}

}  // namespace game
