// The reset of the shared sweep result and the build of the game's fixed sweep filters
// from their source table in the cartridge's data.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;

// The source table of the fixed filters, and the scale of their gravity.
constexpr std::uint32_t filter_sources = 0x004480E0;
constexpr std::uint32_t gravity_scale = 0x80124EC4;  // f32

// Source record (40 bytes), ended by one whose destination is 0.
namespace source {
constexpr std::uint32_t size = 40;
constexpr std::uint32_t destination = 0x00;
constexpr std::uint32_t bits = 0x04;
constexpr std::uint32_t kind_bytes = 0x0B;  // low bytes of the words at +0x08, +0x0C, +0x10
constexpr std::uint32_t kind_byte_stride = 4;
constexpr std::uint32_t gravity = 0x14;     // f32
constexpr std::uint32_t words = 0x18;       // four words, copied as they are
}  // namespace source

// Filter record fields written here.
constexpr std::uint32_t filter_kind_bytes = 0x04;
constexpr std::uint32_t filter_gravity = 0x08;
constexpr std::uint32_t filter_words = 0x0C;

void reset_result(std::uint8_t* rdram) {
    const std::uint32_t result = load_u32(rdram, sweep::result_pointer);
    namespace r = sweep::result;
    store_u32(rdram, result + r::object, 0);
    store_u32(rdram, result + r::element, 0xFFFFFFFFu);
    for (const std::uint32_t word : {r::trigger_object, r::word_9c, r::word_b0, r::word_b4, r::medium_floor})
        store_u32(rdram, result + word, 0);
}

}  // namespace

// Points the result pointer back at the game's own record and builds the fixed filters.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(s0_entries_reset) {
    store_u32(rdram, sweep::result_pointer, sweep::default_result);
    abi::call(rdram, ctx, s0_entries_build, {filter_sources});
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(sweep_result_reset) { reset_result(rdram); }

// a0 first source record: each record fills the filter record it names.
GAME_FUNCTION(s0_entries_build) {
    for (std::uint32_t from = vexo::arg_u32(ctx, 0);; from += source::size) {
        const std::uint32_t to = load_u32(rdram, from + source::destination);
        if (to == 0) return;
        reset_result(rdram);
        store_u32(rdram, to + sweep::filter::bits, load_u32(rdram, from + source::bits));
        for (std::uint32_t i = 0; i < 3; ++i)
            vexo::store_u8(rdram, to + filter_kind_bytes + i,
                           vexo::load_u8(rdram, from + source::kind_bytes + source::kind_byte_stride * i));
        vexo::store_f32(rdram, to + filter_gravity,
                        vexo::load_f32(rdram, from + source::gravity) * vexo::load_f32(rdram, gravity_scale));
        for (std::uint32_t word = 0; word < 16; word += 4)
            store_u32(rdram, to + filter_words + word, load_u32(rdram, from + source::words + word));
    }
}

}  // namespace game
