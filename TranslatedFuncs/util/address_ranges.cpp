// Whether a value is an address of the game's data, heap or code, and the usable memory
// size. The ranges are the game's memory map; the comparisons are unsigned on the
// sign-extended register value, so KSEG0 addresses are never code addresses.

#include "game/functions.hpp"
#include "vexo/boot_words.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

struct Range {
    std::uint32_t first;
    std::uint32_t last;
};

constexpr Range initialised_data{0x800F1280, 0x801107DF};  // the microcode follows it
constexpr Range data_after_microcode{0x80114960, 0x80114B5F};
constexpr Range heap{0x80114B60, 0x8018FFFF};
constexpr Range section0_code{0x00200500, 0x002F127F};
constexpr Range section1_code{0x00400000, 0x0040990F};

constexpr std::uint32_t largest_memory_size = 0x800000;
constexpr std::uint32_t memory_size_cap = 0x700000;

bool holds(Range range, std::uint64_t value) {
    return value >= vexo::sign_extend(range.first) && value <= vexo::sign_extend(range.last);
}

void return_bool(MipsContext* ctx, bool value) { vexo::return_s32(ctx, value ? 1 : 0); }

}  // namespace

GAME_FUNCTION(util_is_data_ptr) {
    const std::uint64_t value = ctx->gpr[vexo::reg::a0];
    return_bool(ctx, holds(initialised_data, value) || holds(data_after_microcode, value));
}

GAME_FUNCTION(util_is_heap_ptr) { return_bool(ctx, holds(heap, ctx->gpr[vexo::reg::a0])); }

GAME_FUNCTION(util_is_code_ptr) {
    const std::uint64_t value = ctx->gpr[vexo::reg::a0];
    return_bool(ctx, holds(section0_code, value) || holds(section1_code, value));
}

GAME_FUNCTION(util_mem_size) {
    const std::uint32_t size = vexo::load_u32(rdram, vexo::boot_word::memory_size);
    vexo::return_s32(ctx, static_cast<std::int32_t>(size >= largest_memory_size ? memory_size_cap : size));
}

}  // namespace game
