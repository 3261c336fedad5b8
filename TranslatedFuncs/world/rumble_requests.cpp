// Rumble requests: requests move between the free and busy lists inside critical
// sections; each frame the busy ones advance their envelopes and their strengths at the
// listener add up to the motor level.

#include "../core/list_records.hpp"
#include "../core/os_calls.hpp"
#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "rumble_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

#include "../support/abi.hpp"

namespace game {
namespace {

namespace rq = rumble;

// Fall-off constants of the summing loop and of the single-request form.
struct FallOff {
    // These are RDRAM addresses, not values, so the constants are loaded at each use.
    std::uint32_t constant;     // f64: k = constant - d / radius
    std::uint32_t zero_factor;  // f32: k at distance 0 or radius 0
};
// The summing loop and the single-request form use different constant pairs. The second pair lists
// its higher address first.
constexpr FallOff summed_fall_off{0x800FAA90, 0x800FAA98};
constexpr FallOff single_fall_off{0x800FAAB8, 0x800FAAB4};
// Both thresholds are f64 and are compared with the float sum widened to double.
constexpr std::uint32_t upper_threshold = 0x800FAAA0;  // f64
constexpr std::uint32_t upper_result = 0x800FAAB0;     // f32
constexpr std::uint32_t lower_threshold = 0x800FAAA8;  // f64

struct Point {
    float x, y, z;
};

// The listener from the float bit patterns in a1, a2, a3.
Point listener_arg(const MipsContext* ctx) {
    return {math::float_arg(ctx, 1), math::float_arg(ctx, 2), math::float_arg(ctx, 3)};
}

// Critical section around a change of the lists.
class CriticalSection {
public:
    // The mask returned when interrupts are disabled is kept and restored in the destructor, so
    // every return path inside the scope re-enables interrupts. Copying is deleted so the mask is
    // restored exactly once.
    CriticalSection(std::uint8_t* rdram, MipsContext* ctx)
        : rdram_(rdram), ctx_(ctx), mask_(os::disable_interrupts(rdram, ctx)) {}
    ~CriticalSection() { os::restore_interrupts(rdram_, ctx_, mask_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t mask_;
};

// Returns the first record of a list. A value of 0 means the list is empty.
std::uint32_t list_head(const std::uint8_t* rdram, std::uint32_t list) {
    return vexo::load_u32(rdram, list + intrusive_list::head);
}

// The request leaves the busy list before it joins the free list, because both lists thread
// through the same prev/next links.
void move_to_free(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t header, std::uint32_t request) {
    abi::call(rdram, ctx, list_remove, {header + rq::busy_list, request});
    abi::call(rdram, ctx, list_push_back, {header + rq::free_list, request});
}

// handle_slot is the address of an outside word that points back at this request. Zeroing that
// word stops its holder from referring to a request that has been returned. A request with no slot
// skips this.
void clear_holder(std::uint8_t* rdram, std::uint32_t request) {
    const std::uint32_t slot = vexo::load_u32(rdram, request + rq::handle_slot);
    if (slot != 0) vexo::store_u32(rdram, slot, 0);
}

// True when either envelope player reports non-zero. Because || short-circuits, player 2 is not
// stepped in a call where player 1 already reported non-zero.
bool advance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t request) {
    return abi::call(rdram, ctx, util_curve_step, {request + rq::player_1}) != 0 ||
           abi::call(rdram, ctx, util_curve_step, {request + rq::player_2}) != 0;
}

// which is 0 or 1 and picks one s16 from the pair. The value is sign-extended and looked up
// through scene_indexed_elem on the world record.
std::uint32_t pattern_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pair, std::uint32_t which) {
    const auto number = static_cast<std::int32_t>(vexo::load_s16(rdram, pair + 2 * which));
    return abi::call(rdram, ctx, scene_indexed_elem, {world::record, static_cast<std::uint32_t>(number)});
}

// What a started request is filled with, from the arguments after its first one: a1
// pattern pair, a2 / a3 / sp+0x10 position, sp+0x14 radius, sp+0x18 strength, sp+0x1C
// handle slot.
struct RequestArgs {
    std::uint32_t pair;
    std::uint32_t words[5];  // position x, y, z, radius, strength
    std::uint32_t slot;
};

// Arguments after a3 come from the caller's stack slots 0 to 3, that is sp+0x10 to sp+0x1C.
RequestArgs request_args(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {vexo::arg_u32(ctx, 1),
            {vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0),
             vexo::stack_arg_u32(rdram, ctx, 1), vexo::stack_arg_u32(rdram, ctx, 2)},
            vexo::stack_arg_u32(rdram, ctx, 3)};
}

// The five words are copied raw, so the floats keep their bits. The holder gets its back-pointer
// before the envelopes start, and each envelope player is initialised from its own pattern entry.
void fill(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t request, const RequestArgs& args) {
    vexo::store_u32(rdram, request + rq::patterns, args.pair);
    for (std::uint32_t i = 0; i < 5; ++i) vexo::store_u32(rdram, request + rq::position + 4 * i, args.words[i]);
    vexo::store_u32(rdram, request + rq::handle_slot, args.slot);
    if (args.slot != 0) vexo::store_u32(rdram, args.slot, request);
    const std::uint32_t first = pattern_entry(rdram, ctx, args.pair, 0);
    abi::call(rdram, ctx, util_triple_init, {request + rq::player_1, first});
    const std::uint32_t second = pattern_entry(rdram, ctx, args.pair, 1);
    abi::call(rdram, ctx, util_triple_init, {request + rq::player_2, second});
}

// util_curve_value leaves its level in f0, which is read straight after the call.
float player_level(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    abi::call(rdram, ctx, util_curve_value, {player});
    return vexo::fpr_f32(ctx, 0);
}

// The request's strength at the listener, scaled by both envelope levels.
float strength_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t request, Point at, const FallOff& fall_off) {
    const float dx = at.x - vexo::load_f32(rdram, request + rq::position);
    const float dy = at.y - vexo::load_f32(rdram, request + rq::position + 4);
    const float dz = at.z - vexo::load_f32(rdram, request + rq::position + 8);
    const float distance = math::call_sqrtf(rdram, ctx, dx * dx + dy * dy + dz * dz);
    const float radius = vexo::load_f32(rdram, request + rq::radius);
    float k = 0.0f;
    // A listener at the source, or a radius of 0, uses the fixed zero_factor. Inside the radius, k
    // falls linearly: distance 2 with radius 8 gives constant - 0.25. At or beyond the radius k
    // stays 0, so the request adds nothing.
    if (distance == 0.0f || radius == 0.0f) {
        k = vexo::load_f32(rdram, fall_off.zero_factor);
    } else if (radius > distance) {
        k = static_cast<float>(vexo::load_f64(rdram, fall_off.constant) - static_cast<double>(distance / radius));
    }
    const float strength = vexo::load_f32(rdram, request + rq::strength);
    const float level_1 = player_level(rdram, ctx, request + rq::player_1);
    const float level_2 = player_level(rdram, ctx, request + rq::player_2);
    // If any one of strength, k or the two envelope levels is 0, the term is 0.
    return strength * k * level_1 * level_2;
}

}  // namespace

// a0 header, a1 first request record, a2 number of records.
GAME_FUNCTION(req_list_a) {
    const std::uint32_t header = vexo::arg_u32(ctx, 0);
    const std::uint32_t first = vexo::arg_u32(ctx, 1);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    // The section covers both list inits and every push, so no interrupt sees half-built lists.
    CriticalSection section(rdram, ctx);
    abi::call(rdram, ctx, list_init, {header + rq::free_list, rq::prev_link, rq::next_link});
    abi::call(rdram, ctx, list_init, {header + rq::busy_list, rq::prev_link, rq::next_link});
    // Records lie back to back, rq::size (60) bytes apart: record i is at first + 60 * i. A count
    // of 0 or less leaves the free list empty.
    for (std::int32_t i = 0; i < count; ++i) {
        abi::call(rdram, ctx, list_push_back,
                  {header + rq::free_list, first + rq::size * static_cast<std::uint32_t>(i)});
    }
    // base_level is the starting value of each summed update.
    vexo::store_f32(rdram, header + rq::base_level, 0.0f);
}

GAME_FUNCTION(req_start) {
    const std::uint32_t header = vexo::arg_u32(ctx, 0);
    // The arguments are read before interrupts are disabled.
    const RequestArgs args = request_args(rdram, ctx);
    CriticalSection section(rdram, ctx);
    const std::uint32_t request = list_head(rdram, header + rq::free_list);
    // With no free record, v0 is 0 and neither list changes.
    if (request == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, list_remove, {header + rq::free_list, request});
    abi::call(rdram, ctx, list_push_back, {header + rq::busy_list, request});
    // The request is already on the busy list when fill writes its holder's back-pointer.
    fill(rdram, ctx, request, args);
    vexo::return_s32(ctx, static_cast<std::int32_t>(request));
}

// Refills a record in place without touching either list and without a critical section.
GAME_FUNCTION(req_setup) { fill(rdram, ctx, vexo::arg_u32(ctx, 0), request_args(rdram, ctx)); }

GAME_FUNCTION(req_list_b) {
    const std::uint32_t header = vexo::arg_u32(ctx, 0);
    CriticalSection section(rdram, ctx);
    for (std::uint32_t request = list_head(rdram, header + rq::busy_list); request != 0;) {
        // next is read first because moving the request to the free list rewrites its links.
        const std::uint32_t next = vexo::load_u32(rdram, request + rq::next_link);
        // A request whose envelope step reports non-zero has its holder cleared and goes back to
        // the free list.
        if (advance(rdram, ctx, request)) {
            clear_holder(rdram, request);
            move_to_free(rdram, ctx, header, request);
        }
        request = next;
    }
}

GAME_FUNCTION(req_list_c) {
    const std::uint32_t header = vexo::arg_u32(ctx, 0);
    CriticalSection section(rdram, ctx);
    for (std::uint32_t request = list_head(rdram, header + rq::busy_list); request != 0;) {
        const std::uint32_t next = vexo::load_u32(rdram, request + rq::next_link);
        // Every busy request returns to the free list without being advanced, and with its holder
        // word left as it was.
        move_to_free(rdram, ctx, header, request);
        request = next;
    }
    // Resets base_level along with the lists.
    vexo::store_f32(rdram, header + rq::base_level, 0.0f);
}

GAME_FUNCTION(req_advance) { vexo::return_s32(ctx, advance(rdram, ctx, vexo::arg_u32(ctx, 0)) ? 1 : 0); }

GAME_FUNCTION(req_unlink_slot) { clear_holder(rdram, vexo::arg_u32(ctx, 0)); }

// Stores a1 as the holder address. Unlike fill, it writes no back-pointer into that holder.
GAME_FUNCTION(req_set_slot) { vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + rq::handle_slot, vexo::arg_u32(ctx, 1)); }

// a0 header, a1 / a2 / a3 listener: f0 the clamped sum of the busy requests' strengths.
GAME_FUNCTION(req_float_update) {
    const std::uint32_t header = vexo::arg_u32(ctx, 0);
    const Point listener = listener_arg(ctx);
    float sum = 0.0f;
    {
        CriticalSection section(rdram, ctx);
        sum = vexo::load_f32(rdram, header + rq::base_level);
        // When float_helper_1257 returns 1, the sum is 0 regardless of base_level and the
        // requests.
        if (abi::call(rdram, ctx, float_helper_1257, {}) == 1) {
            sum = 0.0f;
        } else {
            for (std::uint32_t request = list_head(rdram, header + rq::busy_list); request != 0;
                 request = vexo::load_u32(rdram, request + rq::next_link)) {
                // Each busy request adds its term, using the summed fall-off constants.
                sum += strength_at(rdram, ctx, request, listener, summed_fall_off);
            }
        }
    }
    float result = sum;
    // A sum above upper_threshold is replaced by upper_result, and one below lower_threshold by 0.
    // Sums in between pass unchanged.
    if (static_cast<double>(sum) > vexo::load_f64(rdram, upper_threshold)) {
        result = vexo::load_f32(rdram, upper_result);
    } else if (static_cast<double>(sum) < vexo::load_f64(rdram, lower_threshold)) {
        result = 0.0f;
    }
    vexo::set_fpr_f32(ctx, 0, result);
}

GAME_FUNCTION(req_strength_at) {
    const std::uint32_t request = vexo::arg_u32(ctx, 0);
    // Computes the same term as one step of the summing loop, but with the single-request
    // constants and with no lock, list walk or clamp.
    const float term = strength_at(rdram, ctx, request, listener_arg(ctx), single_fall_off);
    vexo::set_fpr_f32(ctx, 0, term);
}

}  // namespace game
