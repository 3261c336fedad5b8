// The dispenser: an object that hands out pickups, typed objects or effects while its stock
// lasts, with a randomised delay between deliveries. Its set-up and start routines fill the
// stock and draw the delays; three callbacks each deliver one thing at a given point; the
// dispense routine chooses one delivery from the scene, an effect or weighted candidate lists.

#include <bit>
#include <cstdint>
#include <vector>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/weighted_choice_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s16;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u32;

// Stored into the actor's behaviour table and frame routine slots at set-up. Both are used only as
// words here.
constexpr std::uint32_t state_table = 0x80109434;
constexpr std::uint32_t step_handler = 0x002AE7D4;

// Sub-record parameters.
constexpr std::uint32_t sub_flags = 0x18;
constexpr std::uint32_t keeps_hidden = 0x8;    // clears object flag 0x2000 at set-up and reset
constexpr std::uint32_t needs_players = 0x10;  // resets only with an active player record
// These three bits decide which of the three candidate slots a form-2 delivery fills. The list
// each slot draws from depends on whether the state mode is zero.
constexpr std::uint32_t candidates_kind = 0x20;
constexpr std::uint32_t candidates_stat = 0x40;
constexpr std::uint32_t candidates_list = 0x80;
// Form 0 delivers from the scene, form 1 an effect, form 2 a candidate pickup. Any other form
// delivers nothing.
constexpr std::uint32_t sub_form = 0x1C;
// Signed half word, sign-extended into the actor's stock at reset.
constexpr std::uint32_t sub_stock = 0x20;       // s16
constexpr std::uint32_t sub_delay_low = 0x24;   // f32
constexpr std::uint32_t sub_delay_high = 0x28;  // f32
constexpr std::uint32_t sub_type = 0x2C;        // s16
constexpr std::uint32_t sub_scene = 0x2E;       // s16
// Three raw words handed unchanged to typed object creation as its last vector.
constexpr std::uint32_t sub_vector = 0x30;      // three words
constexpr std::uint32_t sub_effect = 0x3C;      // s16

// Actor type area.
constexpr std::uint32_t live_count = 0x160;  // its address is the maker's record
// Each made pickup or object lowers it by one. An effect lowers it by whatever count the effect
// spawner returns.
constexpr std::uint32_t stock = 0x164;
constexpr std::uint32_t made_count = 0x168;
// Zero until the first pickup is made. While it stays zero, every new delay is multiplied by an
// extra random factor.
constexpr std::uint32_t last_pickup = 0x16C;
constexpr std::uint32_t word_170 = 0x170;
constexpr std::uint32_t delay = brain::word_64;  // f32

constexpr std::uint16_t type_hidden = 1604;
constexpr std::uint32_t flag_entry_play = object::flag_entry_play;
constexpr std::uint32_t flag_shown = object::flag_shown;

constexpr std::uint32_t mode_word = game_state::state_mode;
// Range of the random delay drawn at reset, before any delivery, in place of the sub-record's
// range.
constexpr std::uint32_t reset_delay_low = 0x800FC658;   // f32
constexpr std::uint32_t reset_delay_high = 0x800FC65C;  // f32
constexpr std::uint32_t delay_scale = 0x80124EAC;       // f32
constexpr std::uint32_t delay_count = 0x801647B4;
constexpr std::uint32_t delay_count_factor = 0x800FC660;  // f32
constexpr std::uint32_t unsigned_bias = 0x800FC668;       // f64, 2^32
constexpr std::uint32_t first_factor_low = 0x800FC670;    // f32
constexpr std::uint32_t first_factor_high = 0x800FC674;   // f32

// Pickups and their records.
constexpr std::uint32_t pickup_pool = 0x8014FCA8;
constexpr std::uint32_t object_pool = 0x801539B8;
constexpr std::uint32_t effects = 0x8013F838;
constexpr std::int32_t pickup_sound = 806;
// Inclusive range of pickup ids that have table entries and replacements.
constexpr std::int32_t first_mapped = 2100;
constexpr std::int32_t last_mapped = 2120;
// A table index k selects the 32-byte record at pickup_records + 32 * k.
constexpr std::uint32_t pickup_records = 0x80125080;  // 32 bytes each, by table index
constexpr std::uint32_t pickup_record_size = 32;
constexpr std::uint32_t pickup_flags = 0x80124F18;  // bytes, by table index
// Words for slots 1 to 9, read at slot_words + 4 * slot. Slots 1 to 8 are candidates for a random
// slot, and slot 9 is the last fallback.
constexpr std::uint32_t slot_words = 0x80165A00;    // words 1 to 9
// Word offsets inside an entry returned by table20_entry: one holds the slot's pickup id, the
// other its replacement id.
constexpr std::uint32_t table20_id = 0x4;
constexpr std::uint32_t table20_replacement = 0x8;
constexpr std::uint32_t mode_collect = 8;

// A pickup id that is given only in one state mode and only while byte +1 of its record is
// nonzero. That record is then initialised on the made pickup.
struct SpecialPickup {
    std::int32_t id;
    std::uint32_t record;
    std::uint32_t mode;
};
constexpr SpecialPickup special_pickups[] = {{3031, 0x801251E4, 2}, {3034, 0x80125204, 2}, {3033, 0x801251C0, 4}};

std::uint32_t sub_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + object::type_record);
}
// The shared state mode word. Zero and nonzero select different delivery and delay paths, and 8
// also enables record lookups.
std::uint32_t mode(const std::uint8_t* rdram) { return load_u32(rdram, mode_word); }
std::uint32_t s32_bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// Passes the range in float registers 12 and 14 and reads the result from float register 0, the
// MIPS convention for float arguments and float returns.
float random_between(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, float low, float high) {
    vexo::set_fpr_f32(ctx, 12, low);
    vexo::set_fpr_f32(ctx, 14, high);
    abi::call(rdram, ctx, function, {});
    return vexo::fpr_f32(ctx, 0);
}

// Type 1604, or any object whose sub flags include keeps_hidden, loses its shown flag at set-up
// and reset.
bool hidden_type(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u16(rdram, obj + object::type_id) == type_hidden ||
           (load_u32(rdram, sub_of(rdram, obj) + sub_flags) & keeps_hidden) != 0;
}

void clear_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits) {
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~bits);
}

// Adds as unsigned words, so a negative amount subtracts, with wrap-around.
void add_to(std::uint8_t* rdram, std::uint32_t at, std::int32_t amount) {
    store_u32(rdram, at, load_u32(rdram, at) + static_cast<std::uint32_t>(amount));
}

struct Point {
    std::uint32_t x, y, z;  // float bits
};

// Hands out pickup `id` at the point; nothing is counted when no pickup was made.
void give_pickup(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, Point at,
                 std::uint32_t ground, std::int32_t id) {
    std::uint32_t record = 0;
    for (const SpecialPickup& special : special_pickups) {
        if (special.id != id) continue;
        // A special id given in the wrong mode, or while its record's byte +1 is zero, returns
        // before anything is spawned, so nothing is counted.
        if (mode(rdram) != special.mode || load_u8(rdram, special.record + 1) == 0) return;
        record = special.record;
    }
    // The pickup is spawned with the address of the actor's live count, the dispenser's velocity,
    // the delivery point and the ground reference.
    const std::uint32_t made =
        abi::call(rdram, ctx, objpool_spawn,
                  {pickup_pool, actor + live_count, s32_bits(id), load_u32(rdram, obj + object::velocity),
                   load_u32(rdram, obj + object::velocity + 4), load_u32(rdram, obj + object::velocity + 8), at.x, at.y,
                   at.z, ground, math::bits(0.0f)});
    // A failed spawn leaves stock and last_pickup unchanged.
    if (made == 0) return;
    store_u32(rdram, made + 0x1A8, 0);
    store_u32(rdram, actor + last_pickup, s32_bits(id));
    add_to(rdram, actor + stock, -1);
    // The pickup sound plays at the dispenser's position, not at the delivery point, and only in a
    // nonzero mode.
    if (mode(rdram) != 0)
        abi::call(rdram, ctx, snd_req_server_a,
                  {s32_bits(pickup_sound), load_u32(rdram, obj + object::position),
                   load_u32(rdram, obj + object::position + 4), load_u32(rdram, obj + object::position + 8),
                   math::bits(0.0f), 0xFFFFFFFFu});
    // In mode 8, a mapped id found in the table takes that index's record for the initialisation
    // below. Special ids lie outside 2100 to 2120, so the two record sources never meet.
    if (mode(rdram) == mode_collect && id >= first_mapped && id <= last_mapped) {
        const std::uint32_t k = abi::call(rdram, ctx, table20_find, {s32_bits(id)});
        if (k != 0) record = pickup_records + pickup_record_size * k;
    }
    if (record != 0) abi::call(rdram, ctx, rec18_init, {record, made, 0xFFFFFFFFu, 1, 0});
}

// Returns the made object, or 0 if creation failed. Only a success lowers the stock, raises the
// made count and stores the dispenser's address in word +0x2BC of the new object.
std::uint32_t make_object(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, Point at,
                          const std::uint32_t vector[3], std::uint32_t ground, std::uint32_t type,
                          std::uint32_t scene) {
    const std::uint32_t made =
        abi::call(rdram, ctx, obj_create_typed_c,
                  {object_pool, type, 0, scene, ground, at.x, at.y, at.z, load_u32(rdram, obj + object::heading),
                   load_u32(rdram, obj + object::velocity), load_u32(rdram, obj + object::velocity + 4),
                   load_u32(rdram, obj + object::velocity + 8), vector[0], vector[1], vector[2], actor + live_count});
    if (made == 0) return 0;
    add_to(rdram, actor + stock, -1);
    add_to(rdram, actor + made_count, 1);
    store_u32(rdram, made + 0x2BC, obj);
    return made;
}

void make_effect(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, Point at,
                 std::uint32_t effect) {
    const auto w = [&](std::uint32_t offset) { return load_u32(rdram, obj + offset); };
    const std::uint32_t made = abi::call(rdram, ctx, fx_spawn,
                                         {effects,
                                          0,
                                          obj,
                                          obj,
                                          actor + live_count,
                                          0,
                                          effect,
                                          w(object::velocity),
                                          w(object::velocity + 4),
                                          w(object::velocity + 8),
                                          w(object::orientation),
                                          w(object::orientation + 4),
                                          w(object::orientation + 8),
                                          w(object::orientation + 12),
                                          at.x,
                                          at.y,
                                          at.z,
                                          0,
                                          0xFFFFFFFFu,
                                          0});
    // The spawner's return value is used as a count, so a return of 0 leaves the stock unchanged.
    add_to(rdram, actor + stock, -static_cast<std::int32_t>(made));
}

}  // namespace

GAME_FUNCTION(actor_disp_setup) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    store_u32(rdram, actor + brain::behaviour_table, state_table);
    store_u32(rdram, actor + brain::frame_routine, step_handler);
    store_u32(rdram, actor + last_pickup, 0);
    // Set to -1 at set-up.
    store_u32(rdram, actor + word_170, 0xFFFFFFFFu);
    if (hidden_type(rdram, obj)) clear_flags(rdram, obj, flag_shown);
}

GAME_FUNCTION(actor_disp_reset) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    const bool restricted = (load_u32(rdram, sub + sub_flags) & needs_players) != 0;
    // A dispenser that needs players resets only in a nonzero mode with exactly one active record.
    // Otherwise its entry-play flag is cleared and the stock, counts and delay are left as they
    // were.
    if (restricted && !(mode(rdram) != 0 && abi::call(rdram, ctx, rec264_count_active, {}) == 1)) {
        clear_flags(rdram, obj, flag_entry_play);
        return;
    }
    store_f32(rdram, actor + delay,
              random_between(rdram, ctx, math_rand_range, load_f32(rdram, reset_delay_low),
                             load_f32(rdram, reset_delay_high)));
    // Clears the live and made counts and refills the stock before entry 0 starts, so the entry
    // runs on fresh values.
    store_u32(rdram, actor + live_count, 0);
    store_u32(rdram, actor + made_count, 0);
    store_u32(rdram, actor + stock, s32_bits(load_s16(rdram, sub + sub_stock)));
    if (hidden_type(rdram, obj)) clear_flags(rdram, obj, flag_shown);
    abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, 0});
    // The flags and active count are read again after entry 0 has started, so a count that is no
    // longer one still clears the entry-play flag.
    if ((load_u32(rdram, sub_of(rdram, obj) + sub_flags) & needs_players) != 0 &&
        abi::call(rdram, ctx, rec264_count_active, {}) != 1)
        clear_flags(rdram, obj, flag_entry_play);
}

GAME_FUNCTION(actor_disp_delay) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    // The sub-record range gives the base delay. In a nonzero mode it is scaled, and while no
    // pickup has been made it also gets the first-delivery factor.
    const float d = random_between(rdram, ctx, math_rand_range, load_f32(rdram, sub + sub_delay_low),
                                   load_f32(rdram, sub + sub_delay_high));
    store_f32(rdram, actor + delay, d);
    if (mode(rdram) != 0) {
        store_f32(rdram, actor + delay, load_f32(rdram, delay_scale) * d);
        const std::uint32_t n = load_u32(rdram, delay_count);
        if (n >= 3) {
            // With a count n of 3 or more, the delay is also multiplied by the count factor and by
            // 100 - 15 * (n - 2). For example, n = 4 gives 70. From n = 9 on the unsigned result
            // wraps, and its negative signed reading has 2^32 added back, so n = 9 gives
            // 4294967291.
            const std::uint32_t f = 100u - 15u * (n - 2u);
            double factor = static_cast<double>(static_cast<std::int32_t>(f));
            if (static_cast<std::int32_t>(f) < 0) factor += vexo::load_f64(rdram, unsigned_bias);
            const float scaled = load_f32(rdram, actor + delay) * load_f32(rdram, delay_count_factor);
            store_f32(rdram, actor + delay, static_cast<float>(static_cast<double>(scaled) * factor));
        }
    }
    if (load_u32(rdram, actor + last_pickup) == 0) {
        const float extra = random_between(rdram, ctx, util_float_helper, load_f32(rdram, first_factor_low),
                                           load_f32(rdram, first_factor_high));
        store_f32(rdram, actor + delay, load_f32(rdram, actor + delay) * extra);
    }
}

GAME_FUNCTION(actor_disp_start_if_triggered) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (load_u8(rdram, actor + brain::finished_count) != 0)
        abi::call(rdram, ctx, obj_start_entry_by_id, {vexo::arg_u32(ctx, 0), actor, 0});
}

GAME_FUNCTION(actor_disp_give_item) {
    // The point comes from a2, a3 and the first stack word. The ground is the second stack word
    // and the pickup id the third.
    const Point at{vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0)};
    give_pickup(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), at, vexo::stack_arg_u32(rdram, ctx, 1),
                static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 2)));
}

GAME_FUNCTION(actor_disp_make_object) {
    const Point at{vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0)};
    // Stack words 1 to 3 form the vector, and words 4 to 6 the ground, type and scene passed on to
    // creation.
    const std::uint32_t vector[3] = {vexo::stack_arg_u32(rdram, ctx, 1), vexo::stack_arg_u32(rdram, ctx, 2),
                                     vexo::stack_arg_u32(rdram, ctx, 3)};
    make_object(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), at, vector,
                vexo::stack_arg_u32(rdram, ctx, 4), vexo::stack_arg_u32(rdram, ctx, 5),
                vexo::stack_arg_u32(rdram, ctx, 6));
}

GAME_FUNCTION(actor_disp_make_effect) {
    const Point at{vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0)};
    make_effect(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), at, vexo::stack_arg_u32(rdram, ctx, 2));
}

namespace {

std::int32_t byte_answer(const std::uint8_t* rdram, std::uint32_t at) { return load_u8(rdram, at); }

// Returns 0 for ids of zero or below, 1 for any id in mode zero, and otherwise a byte or float
// test for the listed ids. Ids not listed return 1. Callers treat only 0 as a refusal, except the
// candidate filter, which accepts only 1.
std::int32_t pick_ok(const std::uint8_t* rdram, std::int32_t id) {
    if (id <= 0) return 0;
    if (mode(rdram) == 0) return 1;
    constexpr std::uint32_t keys_byte = 0x80124ED3;
    constexpr std::uint32_t keys_float = 0x80124EC0;
    switch (id) {
        case 1721:
        case 1722:
        case 1723:
            return byte_answer(rdram, keys_byte);
        case 1724:
            // For id 1724, both the float and the byte must be nonzero.
            return load_f32(rdram, keys_float) == 0.0f ? 0 : (load_u8(rdram, keys_byte) != 0 ? 1 : 0);
        case 3035:
        case 3036:
        case 3037:
            return load_f32(rdram, keys_float) != 0.0f ? 1 : 0;
        case 2101:
            return byte_answer(rdram, 0x801250E1);
        case 2102:
            return byte_answer(rdram, 0x80125101);
        case 2103:
            return byte_answer(rdram, 0x80125121);
        case 2104:
            return byte_answer(rdram, 0x80125141);
        case 2105:
            return byte_answer(rdram, 0x80125181);
        case 2106:
            return byte_answer(rdram, 0x80125161);
        case 2107:
            return byte_answer(rdram, 0x801251A1);
        case 2250:
            return byte_answer(rdram, 0x80124F1B);
        case 2251:
            return byte_answer(rdram, 0x80124F1C);
        case 2252:
            return byte_answer(rdram, 0x80124F1D);
        case 2253:
            return byte_answer(rdram, 0x80124F1E);
        case 2254:
            return byte_answer(rdram, 0x80124F20);
        case 2255:
            return byte_answer(rdram, 0x80124F21);
        default:
            return 1;
    }
}

// Reads a signed word at the given field offset of the table entry for the index.
std::int32_t replacement_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t index, std::uint32_t field) {
    return load_s32(rdram, abi::call(rdram, ctx, table20_entry, {index}) + field);
}

// A pickup id of 2100 to 2120 that the player already holds becomes its replacement.
std::int32_t map_pickup(std::uint8_t* rdram, MipsContext* ctx, std::int32_t id) {
    if (id < first_mapped || id > last_mapped) return id;
    // An id that the table does not find (index 0) is returned unchanged.
    const std::uint32_t k = abi::call(rdram, ctx, table20_find, {s32_bits(id)});
    if (k == 0) return id;
    bool held;
    if (mode(rdram) == mode_collect) {
        const std::uint32_t record = pickup_records + pickup_record_size * k;
        // In mode 8, the pickup counts as held when record word +0xC is nonzero or word +4 is not
        // -1. In other modes, the flag byte for the index decides.
        held = load_u32(rdram, record + 0xC) != 0 || load_s32(rdram, record + 4) != -1;
    } else {
        held = load_u8(rdram, pickup_flags + k) != 0;
    }
    return held ? replacement_of(rdram, ctx, k, table20_replacement) : id;
}

std::int32_t draw_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, wchoice_pick_table, {list}));
}

// The slot a scene-chosen pickup comes from: its own when filled, else a random filled one.
std::uint32_t choose_slot(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t own) {
    // For example, with the own slot 3 empty and slots 2 and 5 filled, the list is {2, 5}, a
    // random index 0 or 1 is drawn and clamped to the last index, and slot 2 or 5 is returned.
    if (load_u32(rdram, slot_words + 4 * own) != 0) return own;
    std::vector<std::uint32_t> filled;
    for (std::uint32_t j = 1; j <= 8; ++j)
        if (load_u32(rdram, slot_words + 4 * j) != 0) filled.push_back(j);
    if (!filled.empty()) {
        const auto last = static_cast<std::uint32_t>(filled.size() - 1);
        const std::uint32_t drawn = abi::call(rdram, ctx, rand_range, {0, last});
        return filled[drawn <= last ? drawn : last];
    }
    // With slots 1 to 8 all empty, slot 9 is used if it is filled. Otherwise the own slot is
    // returned, even though it is empty.
    return load_u32(rdram, slot_words + 4 * 9) != 0 ? 9 : own;
}

}  // namespace

GAME_FUNCTION(actor_disp_pick_ok) {
    vexo::return_s32(ctx, pick_ok(rdram, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0))));
}

GAME_FUNCTION(actor_disp_dispense) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    const std::uint32_t ground = load_u32(rdram, obj + object::floor_ref);
    Point at{load_u32(rdram, obj + object::position), load_u32(rdram, obj + object::position + 4),
             load_u32(rdram, obj + object::position + 8)};
    // The point is raised onto the ground triangle's height when that height is above it. It is
    // never lowered.
    if (ground != 0) {
        abi::call(rdram, ctx, coll_tri_point_query, {ground, at.x, at.z});
        const float h = vexo::fpr_f32(ctx, 0);
        if (h > std::bit_cast<float>(at.y)) at.y = math::bits(h);
    }

    const std::uint32_t form = load_u32(rdram, sub + sub_form);
    if (form == 1) {
        make_effect(rdram, ctx, obj, actor, at, s32_bits(load_s16(rdram, sub + sub_effect)));
        return;
    }
    if (form == 0) {
        const std::uint32_t scene =
            abi::call(rdram, ctx, scene_helper_d, {world::record, s32_bits(load_s16(rdram, sub + sub_scene))});
        const std::int32_t kind = load_s32(rdram, scene);
        // Scene kinds outside 1 to 10 deliver nothing. Kind 8 delivers a pickup, and every other
        // kind in range creates an object of the sub-record's type.
        if (kind < 1 || kind > 10) return;
        if (kind != 8) {
            const std::uint32_t vector[3] = {load_u32(rdram, sub + sub_vector), load_u32(rdram, sub + sub_vector + 4),
                                             load_u32(rdram, sub + sub_vector + 8)};
            make_object(rdram, ctx, obj, actor, at, vector, ground, s32_bits(load_s16(rdram, sub + sub_type)), scene);
            return;
        }
        auto id = static_cast<std::int32_t>(
            abi::call(rdram, ctx, scene_type_field, {world::record, s32_bits(load_s16(rdram, sub + sub_type))}));
        // Id 3032 is replaced by a draw from a weighted list. A mapped id may move to another
        // filled slot's id, and is then mapped to its replacement if that id is already held.
        if (id == 3032) {
            id = draw_list(rdram, ctx, 0x801093E8);
        } else if (id >= first_mapped && id <= last_mapped) {
            const std::uint32_t own = abi::call(rdram, ctx, table20_find, {s32_bits(id)});
            const std::uint32_t slot = choose_slot(rdram, ctx, own);
            if (slot != own) id = replacement_of(rdram, ctx, slot, table20_id);
            id = map_pickup(rdram, ctx, id);
        }
        // A refused id returns before the spawn, so the stock is unchanged.
        if (pick_ok(rdram, id) == 0) return;
        give_pickup(rdram, ctx, obj, actor, at, ground, id);
        return;
    }
    if (form != 2) return;

    const std::uint32_t flags = load_u32(rdram, sub + sub_flags);
    std::int32_t candidates[3] = {-1, -1, -1};
    // Reserves two weighted choice queues of wchoice::size bytes each on the emulated stack. They
    // stay valid only until this function returns.
    abi::StackFrame frame(ctx, 2 * wchoice::size);
    const std::uint32_t q1 = frame.at(0);
    const std::uint32_t q2 = frame.at(wchoice::size);
    const auto pick = [&](std::uint32_t queue) {
        return static_cast<std::int32_t>(abi::call(rdram, ctx, wchoice_pick, {queue}));
    };
    const auto add = [&](std::uint32_t queue, std::int32_t value, std::int32_t weight) {
        abi::call(rdram, ctx, wchoice_add, {queue, s32_bits(value), s32_bits(weight)});
    };
    // Walks value and weight half-word pairs until a value equal to the end marker. The marker
    // pair itself is not visited.
    const auto each_pair = [&](std::uint32_t list, auto&& visit) {
        for (std::uint32_t p = list; load_s16(rdram, p) != wchoice::end_value; p += wchoice::pair_size)
            visit(static_cast<std::int32_t>(load_s16(rdram, p)),
                  static_cast<std::int32_t>(load_s16(rdram, p + wchoice::pair_weight)));
    };

    if (mode(rdram) != 0) {
        // The stat candidate in a nonzero mode is a plain list draw, made only while its byte is
        // nonzero.
        if ((flags & candidates_stat) != 0 && load_u8(rdram, 0x80124ED3) != 0)
            candidates[1] = draw_list(rdram, ctx, 0x801093D8);
        if ((flags & candidates_list) != 0) {
            abi::call(rdram, ctx, wchoice_clear, {q1});
            each_pair(0x80109414, [&](std::int32_t id, std::int32_t weight) {
                // Each list id is mapped first. Only a mapped id for which pick_ok returns exactly
                // 1 enters the queue with its listed weight, and 2107 is left out while its byte
                // is zero.
                if (id == 2107 && load_u8(rdram, 0x80124F22) == 0) return;
                const std::int32_t mapped = map_pickup(rdram, ctx, id);
                if (pick_ok(rdram, mapped) == 1) add(q1, mapped, weight);
            });
            candidates[2] = pick(q1);
        }
    } else {
        const std::uint32_t player = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
        // In mode zero, a dispenser with no player object delivers nothing, even from its
        // unfiltered list.
        if (player == 0) return;
        if ((flags & candidates_kind) != 0) {
            abi::call(rdram, ctx, wchoice_clear, {q2});
            each_pair(0x801093B0, [&](std::int32_t id, std::int32_t weight) {
                if (abi::call(rdram, ctx, bigrec_pickup_wanted, {player, s32_bits(id)}) != 0) add(q2, id, weight);
            });
            candidates[0] = pick(q2);
        }
        if ((flags & candidates_stat) != 0) {
            abi::call(rdram, ctx, wchoice_clear, {q2});
            // The world's special mode chooses which stat list is filtered. An id enters only
            // while the player is below its maximum for that id.
            const std::uint32_t list =
                load_u32(rdram, world::record + world::special_mode) != 0 ? 0x801093CC : 0x801093BC;
            each_pair(list, [&](std::int32_t id, std::int32_t weight) {
                if (abi::call(rdram, ctx, bigrec_below_max, {player, s32_bits(id)}) != 0) add(q2, id, weight);
            });
            candidates[1] = pick(q2);
        }
        if ((flags & candidates_list) != 0) candidates[2] = draw_list(rdram, ctx, 0x801093FC);
    }

    // Each present candidate gets the same chance.
    abi::call(rdram, ctx, wchoice_clear, {q2});
    bool any = false;
    for (const std::int32_t candidate : candidates) {
        if (candidate == -1) continue;
        add(q2, candidate, 100);
        any = true;
    }
    // With every slot still -1, nothing is delivered and the stock is unchanged.
    if (!any) return;
    give_pickup(rdram, ctx, obj, actor, at, ground, pick(q2));
}

}  // namespace game
