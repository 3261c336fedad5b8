// The player's control record: filled each frame from the controller by the control scheme
// of the player's slot, cleared, restricted by the player's type, and a mask bit swap.

#include <cstdint>

#include "../core/game_records.hpp"
#include "../support/abi.hpp"
#include "control_records.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace cr = control;

// Constants of the game data: f32 unless marked as doubles.
namespace k {
// Fills the control record each frame. ctl_map_input picks the scheme entry from the player's slot
// and derives a per-frame rate from the scheme's step byte, the frame time step and the player's
// zoom. It translates the five button words into masks, updates p, q, r and s by mode 0 or mode 1,
// and writes the cubes, the copy of s and the shown q. The values are read back from the record
// before each update, so q in particular carries over from the previous frame. The other functions
// clear the record, strip the input down to start (plus Z for some types) or exchange mask bits.
constexpr std::uint32_t rate_step_scale = 0x800F9B30;
constexpr std::uint32_t one = 0x800F9B34;
constexpr std::uint32_t rate_step_factor = 0x800F9B38;  // f64
constexpr std::uint32_t rate_lowering = 0x800F9B40;
constexpr std::uint32_t rate_time_factor = 0x800F9B48;  // f64
constexpr std::uint32_t rate_base = 0x800F9B50;         // f64
constexpr std::uint32_t mode0_r_first = 0x800F9B58;
constexpr std::uint32_t mode0_r_second = 0x800F9B5C;
constexpr std::uint32_t mode0_p_scale = 0x800F9B60;
constexpr std::uint32_t mode0_s_up = 0x800F9B64;
constexpr std::uint32_t mode0_s_down = 0x800F9B68;
constexpr std::uint32_t mode0_q_stick = 0x800F9B6C;
constexpr std::uint32_t mode0_q_step = 0x800F9B70;
constexpr std::uint32_t mode0_q_high = 0x800F9B78;      // f64
constexpr std::uint32_t mode0_q_high_value = 0x800F9B80;
constexpr std::uint32_t mode0_q_low = 0x800F9B88;       // f64
constexpr std::uint32_t mode0_q_low_value = 0x800F9B90;
constexpr std::uint32_t mode1_p_scale = 0x800F9B94;
constexpr std::uint32_t mode1_r_first = 0x800F9B98;
constexpr std::uint32_t mode1_r_second = 0x800F9B9C;
constexpr std::uint32_t mode1_s_scale = 0x800F9BA0;
constexpr std::uint32_t mode1_q_up = 0x800F9BA8;        // f64
constexpr std::uint32_t mode1_q_high = 0x800F9BB0;      // f64
constexpr std::uint32_t mode1_q_high_value = 0x800F9BB8;
constexpr std::uint32_t mode1_q_down = 0x800F9BC0;      // f64
constexpr std::uint32_t mode1_q_low = 0x800F9BC8;       // f64
constexpr std::uint32_t mode1_q_low_value = 0x800F9BD0;
constexpr std::uint32_t mode1_rest_rate = 0x800F9BD8;   // f64
constexpr std::uint32_t mode1_rest_rate_floor = 0x800F9BE0;
}  // namespace k

// Player types that keep the Z trigger when the controls are restricted.
constexpr std::int32_t types_keeping_z[] = {5, 7, 24};

// The four record values, loaded at the start of ctl_map_input and stored back after the mode
// update; a field that a mode leaves alone keeps last frame's value.
struct Values {
    float p, q, r, s;
};

// Read-only view of one 8-byte scheme entry. Bytes are read unsigned, and a flag counts as set for
// any nonzero byte.
class Scheme {
public:
    Scheme(const std::uint8_t* rdram, std::uint32_t entry) : rdram_(rdram), entry_(entry) {}
    std::uint8_t byte(std::uint32_t field) const { return vexo::load_u8(rdram_, entry_ + field); }
    bool flag(std::uint32_t field) const { return byte(field) != 0; }

private:
    const std::uint8_t* rdram_;
    std::uint32_t entry_;
};

// Zeroes 0x00 to 0x0C and 0x14 up to the 56-byte end, covering the five masks. Only the input
// record address at 0x10 survives.
void zero_values_and_masks(std::uint8_t* rdram, std::uint32_t record) {
    for (std::uint32_t field = cr::p; field <= cr::s; field += 4) vexo::store_u32(rdram, record + field, 0);
    for (std::uint32_t field = cr::p_cubed; field < cr::size; field += 4) vexo::store_u32(rdram, record + field, 0);
}

// Raw schemes copy each button word unchanged. Otherwise each word walks the button table's {mask,
// bits} pairs until a zero mask and ORs in the bits of every pair whose mask shares a bit with the
// buttons. For example, a pair {0x3000, 0x8} adds 0x8 when either of those buttons is down.
void translate_buttons(std::uint8_t* rdram, std::uint32_t record, std::uint32_t input, bool raw) {
    for (std::uint32_t i = 0; i < cr::mask_count; ++i) {
        const std::uint32_t buttons = vexo::load_u32(rdram, input + cr::input::buttons + 4 * i);
        std::uint32_t mask = raw ? buttons : 0;
        // The !raw test in the condition skips the table walk entirely for raw schemes.
        for (std::uint32_t entry = cr::button_table; !raw && vexo::load_u32(rdram, entry) != 0; entry += 8) {
            if ((buttons & vexo::load_u32(rdram, entry)) != 0) mask |= vexo::load_u32(rdram, entry + 4);
        }
        vexo::store_u32(rdram, record + cr::masks + 4 * i, mask);
    }
}

// Of two constants, the first when `first_bit` is in the mask, else the second when
// `second_bit` is, else 0.
float by_bits(const std::uint8_t* rdram, std::uint32_t mask, std::uint32_t first_bit, std::uint32_t first,
              std::uint32_t second_bit, std::uint32_t second) {
    if ((mask & first_bit) != 0) return vexo::load_f32(rdram, first);
    if ((mask & second_bit) != 0) return vexo::load_f32(rdram, second);
    return 0.0f;
}

// Per-call inputs shared by mode0 and mode1. mask1 is the first translated mask word, read after
// translate_buttons so it reflects this frame. The sticks are the input record's signed bytes as
// floats, and rate and lowering come from ctl_map_input.
struct Frame {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t player;
    Scheme scheme;
    std::uint32_t mask1;
    float stick_x, stick_y;
    float rate;      // s
    float lowering;  // m
    float f(std::uint32_t addr) const { return vexo::load_f32(rdram, addr); }
    double d(std::uint32_t addr) const { return vexo::load_f64(rdram, addr); }
    bool player_word(std::uint32_t field) const { return vexo::load_u32(rdram, player + field) != 0; }
};

// r and s come from button bits and p from stick x. q is replaced outright by the scaled stick y
// when the scheme lets the stick drive q and zoom_state is 0. Otherwise, unless look_lock is set,
// q integrates stick_y times rate and is then clamped.
void mode0(const Frame& fr, Values& v) {
    v.r = by_bits(fr.rdram, fr.mask1, cr::bit_r_first, k::mode0_r_first, cr::bit_r_second, k::mode0_r_second);
    v.p = fr.stick_x * fr.f(k::mode0_p_scale);
    v.s = by_bits(fr.rdram, fr.mask1, cr::bit_up, k::mode0_s_up, cr::bit_down, k::mode0_s_down);
    if (fr.scheme.flag(cr::scheme::stick_drives_q) && !fr.player_word(bigrec::zoom_state)) {
        v.q = fr.stick_y * fr.f(k::mode0_q_stick);
        return;
    }
    // With look_lock set, q keeps last frame's value and no clamp runs.
    if (fr.player_word(bigrec::look_lock)) return;
    if (fr.stick_y != 0.0f) v.q = v.q + fr.stick_y * fr.rate * fr.f(k::mode0_q_step);
    // The thresholds are compared as doubles, and an out-of-range q is replaced by separate float
    // constants rather than by the thresholds themselves.
    if (static_cast<double>(v.q) > fr.d(k::mode0_q_high)) v.q = fr.f(k::mode0_q_high_value);
    if (static_cast<double>(v.q) < fr.d(k::mode0_q_low)) v.q = fr.f(k::mode0_q_low_value);
}

// p comes from stick x and r from button bits. s comes from stick y unless look_lock zeroes it. q
// is then held, stepped up or down by the rate, or moved through math_approach_b.
void mode1(const Frame& fr, Values& v) {
    v.p = fr.stick_x * fr.f(k::mode1_p_scale);
    v.r = by_bits(fr.rdram, fr.mask1, cr::bit_r_first, k::mode1_r_first, cr::bit_r_second, k::mode1_r_second);
    v.s = fr.player_word(bigrec::look_lock) ? 0.0f : fr.stick_y * fr.f(k::mode1_s_scale);
    // The hold bit is tested first, so it overrides both step bits.
    if ((fr.mask1 & cr::bit_q_hold) != 0) return;
    // When both step bits are set, only the up step applies.
    if ((fr.mask1 & cr::bit_up) != 0) {
        const double up = static_cast<double>(v.q) + fr.d(k::mode1_q_up) * static_cast<double>(fr.rate);
        v.q = up > fr.d(k::mode1_q_high) ? fr.f(k::mode1_q_high_value) : static_cast<float>(up);
        return;
    }
    if ((fr.mask1 & cr::bit_down) != 0) {
        const double down = static_cast<double>(v.q) - fr.d(k::mode1_q_down) * static_cast<double>(fr.rate);
        v.q = down < fr.d(k::mode1_q_low) ? fr.f(k::mode1_q_low_value) : static_cast<float>(down);
        return;
    }
    // v.s is this frame's value, so look_lock (which zeroed s) also stops this path.
    if (!fr.scheme.flag(cr::scheme::stick_drives_q) || v.s == 0.0f || fr.player_word(bigrec::zoom_state)) return;
    double rest_rate = static_cast<double>(v.s) * fr.d(k::mode1_rest_rate) * static_cast<double>(fr.lowering);
    // A product below the floor constant is negated before it is passed on.
    if (rest_rate < static_cast<double>(fr.f(k::mode1_rest_rate_floor))) rest_rate = -rest_rate;
    // math_approach_b takes q in f12 and the rate in f14, and its f0 result becomes the new q.
    vexo::set_fpr_f32(fr.ctx, 12, v.q);
    vexo::set_fpr_f32(fr.ctx, 14, static_cast<float>(rest_rate));
    abi::call(fr.rdram, fr.ctx, math_approach_b, {});
    v.q = vexo::fpr_f32(fr.ctx, 0);
}

}  // namespace

// a0 control record, a1 player's large record.
GAME_FUNCTION(ctl_map_input) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    // Players with the ai_driven word set get zeroed values and masks and no mode update. Their
    // input record address is kept.
    if (vexo::load_u32(rdram, player + bigrec::ai_driven) != 0) {
        zero_values_and_masks(rdram, record);
        return;
    }
    const std::uint32_t slot = vexo::load_u32(rdram, player + bigrec::sel);
    // The scheme index is a signed byte of the slot record, scaled by the 8-byte entry size.
    const std::int32_t scheme_index = vexo::load_s8(rdram, slot + cr::slot_scheme_index);
    const Scheme scheme(rdram, cr::scheme::table + cr::scheme::entry_size * static_cast<std::uint32_t>(scheme_index));
    const std::uint32_t input = vexo::load_u32(rdram, record + cr::input_record);

    auto f = [&](std::uint32_t addr) { return vexo::load_f32(rdram, addr); };
    auto d = [&](std::uint32_t addr) { return vexo::load_f64(rdram, addr); };
    // lowering = one - rate_lowering * zoom, so a zoom of 0 gives exactly the one constant.
    const float lowering = f(k::one) - f(k::rate_lowering) * vexo::load_f32(rdram, player + bigrec::zoom);
    // step = step byte * scale - one; a step byte of 0 gives minus the one constant. step_rate is
    // then rate_base + rate_step_factor * step, computed in double.
    const float step = static_cast<float>(scheme.byte(cr::scheme::q_rate_step)) * f(k::rate_step_scale) - f(k::one);
    const auto step_rate = static_cast<float>(d(k::rate_base) + d(k::rate_step_factor) * static_cast<double>(step));
    // The time step times its factor, times lowering, is multiplied by step_rate to give the rate
    // both modes scale their q steps by.
    const double time_rate = static_cast<double>(f(frame_words::time_step)) * d(k::rate_time_factor) *
                             static_cast<double>(lowering);
    const auto rate = static_cast<float>(static_cast<double>(step_rate) * time_rate);

    const std::uint8_t mode = scheme.byte(cr::scheme::mode);
    // Modes 2 and above always take raw buttons.
    translate_buttons(rdram, record, input, mode >= 2 || scheme.flag(cr::scheme::raw_buttons));

    Values v{f(record + cr::p), f(record + cr::q), f(record + cr::r), f(record + cr::s)};
    const Frame frame{rdram,
                      ctx,
                      player,
                      scheme,
                      vexo::load_u32(rdram, record + cr::masks),
                      static_cast<float>(vexo::load_s8(rdram, input + cr::input::stick_x)),
                      static_cast<float>(vexo::load_s8(rdram, input + cr::input::stick_y)),
                      rate,
                      lowering};
    // Modes other than 0 and 1 change no value, so p, q, r and s keep their previous values. The
    // derived fields below are still rewritten from them.
    if (mode == 0) mode0(frame, v);
    if (mode == 1) mode1(frame, v);

    vexo::store_f32(rdram, record + cr::p, v.p);
    vexo::store_f32(rdram, record + cr::q, v.q);
    vexo::store_f32(rdram, record + cr::r, v.r);
    vexo::store_f32(rdram, record + cr::s, v.s);
    // Cubing keeps the sign of p and r.
    vexo::store_f32(rdram, record + cr::p_cubed, v.p * v.p * v.p);
    vexo::store_f32(rdram, record + cr::r_cubed, v.r * v.r * v.r);
    vexo::store_f32(rdram, record + cr::s_copy, v.s);
    // Only the shown copy is negated by inverting schemes. The stored q stays uninverted, so next
    // frame's update continues from it.
    vexo::store_f32(rdram, record + cr::q_shown, scheme.flag(cr::scheme::invert_q) ? -v.q : v.q);
}

// a0 control record, a1 input record.
GAME_FUNCTION(rec_init_clear) {
    // The record is zeroed first and then given the input record address from a1.
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    zero_values_and_masks(rdram, record);
    vexo::store_u32(rdram, record + cr::input_record, vexo::arg_u32(ctx, 1));
}

// a0 control record: everything but the input record address is zeroed.
GAME_FUNCTION(rec_clear) { zero_values_and_masks(rdram, vexo::arg_u32(ctx, 0)); }

// a0 control record, a1 player's large record: values zeroed, and only start (and Z for a
// few player types) left in the input words and the masks.
GAME_FUNCTION(ctl_mask_by_type) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    // Zeroes p to s and the derived fields up to the masks, but not the masks, which are cut down
    // below.
    for (std::uint32_t field = cr::p; field <= cr::s; field += 4) vexo::store_u32(rdram, record + field, 0);
    for (std::uint32_t field = cr::p_cubed; field < cr::masks; field += 4) vexo::store_u32(rdram, record + field, 0);
    const std::int32_t type = vexo::load_s32(rdram, player + bigrec::cur_kind);
    // Start is always kept. Player types 5, 7 and 24 also keep Z.
    std::uint32_t keep = cr::input::button_start;
    for (std::int32_t t : types_keeping_z) {
        if (type == t) keep = cr::input::button_start | cr::input::button_z;
    }
    const std::uint32_t input = vexo::load_u32(rdram, record + cr::input_record);
    for (std::uint32_t i = 0; i < cr::mask_count; ++i) {
        const std::uint32_t word = input + cr::input::buttons + 4 * i;
        // Only the first input word may keep Z; the other four keep start alone.
        const std::uint32_t buttons = vexo::load_u32(rdram, word) & (i == 0 ? keep : cr::input::button_start);
        vexo::store_u32(rdram, word, buttons);
        const std::uint32_t mask = record + cr::masks + 4 * i;
        // Each mask is ANDed with its filtered input word, so a mask bit survives only where the
        // same bit is set in that word.
        vexo::store_u32(rdram, mask, vexo::load_u32(rdram, mask) & buttons);
    }
}

// a0 mask: v0 with bits 3 and 16 exchanged, and bits 2 and 19.
GAME_FUNCTION(ctl_swap_bits) {
    const std::uint32_t mask = vexo::arg_u32(ctx, 0);
    // Moves the bit at position from to position to.
    auto bit = [mask](unsigned from, unsigned to) { return ((mask >> from) & 1u) << to; };
    // The four exchanged bits are cleared first and then ORed back from their partners. For
    // example, a mask of 0x8 (bit 3) returns 0x10000 (bit 16).
    const std::uint32_t kept = mask & ~((1u << 2) | (1u << 3) | (1u << 16) | (1u << 19));
    vexo::return_s32(ctx, static_cast<std::int32_t>(kept | bit(16, 3) | bit(3, 16) | bit(19, 2) | bit(2, 19)));
}

}  // namespace game
