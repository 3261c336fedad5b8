// Selecting the colour combiner and the render mode by index: each builder appends the
// fixed command words of its table entry unless the same index was the last one
// appended.

#include <array>
#include <cstdint>

#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// Each entry holds the two command words that gfx_set_combine appends unchanged. In this table the
// all-zero entries are at indices 5, 12, 35, 36 and 37.
struct Combiner {
    std::uint32_t w0;  // 0: the index appends nothing
    std::uint32_t w1;
};

// The table is indexed by a0 of gfx_set_combine, so valid indices run from 0 to 41. An index of 42
// or more is still cached by replace_cached, but it appends nothing.
constexpr std::array<Combiner, 42> combiners{{
    {0xFC30C3FF, 0x5FFEFE38}, {0xFC30C3FF, 0x5F16FE3F}, {0xFC3097FF, 0x5FFEFE38}, {0xFC30C204, 0x5FFEFFF8},
    {0xFC309604, 0x5FFEFFF8}, {0, 0},                   {0xFCFF97FF, 0xFFFCFE38}, {0xFCFF97FF, 0xFF14FE3F},
    {0xFCFF96AC, 0xF0FCFE38}, {0xFCFF96A4, 0xF0FCFE38}, {0xFCFF97FF, 0xFF14FF7F}, {0xFCFF96AC, 0xF00CFE3F},
    {0, 0},                   {0xFC1217FF, 0xFFFFFE38}, {0xFC1217FF, 0xFF17FE3F}, {0xFC1216AC, 0xF0FFFE38},
    {0xFC1217FF, 0xFF17FF7F}, {0xFC1216AC, 0xF00FFE3F}, {0xFCFFFFFF, 0xFFFDF638}, {0xFC327FFF, 0xFFFFF638},
    {0xFC327FFF, 0xFF17F63F}, {0xFC327EAC, 0xF0FFF638}, {0xFCFFFEA4, 0xF0FDF638}, {0xFC327FFF, 0xFF17F77F},
    {0xFCFF97FF, 0xFF2CFE7F}, {0xFCFFFFFF, 0xFFFDF6FB}, {0xFC511BFF, 0x3FFDFE38}, {0xFC12ABFF, 0xFFFFFE38},
    {0xFCFFFFFF, 0xFFFE793C}, {0xFC309661, 0x552EFF7F}, {0xFCFFFFFF, 0xFFFDFCFE}, {0xFCFFFFFF, 0xFFFEFD7E},
    {0xFC50C2A1, 0x44867F3F}, {0xFC127E24, 0xFFFFF9FC}, {0xFCFF97FF, 0xFFFFFE38}, {0, 0},
    {0, 0},                   {0, 0},                   {0xFCFF97FF, 0xFFFF7E38}, {0xFCFF99FF, 0xFFFF7E38},
    {0xFC121824, 0xFF33FFFF}, {0xFC30C261, 0x5586FF7F},
}};

// Index 30 sets its combiner and then that of index 31, which stays in effect.
constexpr std::uint32_t combiner_with_follower = 30;
// Within one call, index 31's words follow index 30's, but the cache records only 30. A later call
// with index 31 therefore appends its words again.
constexpr std::uint32_t follower = 31;

// This selects which fog blend word from gfx_state is ORed into the render-mode word. none
// contributes 0.
enum class FogWord : std::uint8_t { none, shade, prim };

// plain is used while gfx_state::aa_on is zero and anti_aliased otherwise. The fog word chosen by
// ored is ORed onto whichever is picked.
struct RenderMode {
    std::uint32_t plain;
    std::uint32_t anti_aliased;
    FogWord ored;
};

// The table covers indices 0 to 30. Entry 20 is all zero with no fog word, so it appends
// set_rendermode with a zero word. Only the last entry takes the prim fog word.
constexpr std::array<RenderMode, 31> render_modes{{
    {0x0C184A50, 0x0C1849D8, FogWord::none},  {0x00104A50, 0x001049D8, FogWord::shade},
    {0x0C184A50, 0x0C184A50, FogWord::none},  {0x0C184B50, 0x0C184B50, FogWord::none},
    {0x00104E50, 0x00104DD8, FogWord::shade}, {0x001041F0, 0x001041F8, FogWord::shade},
    {0x00113078, 0x00113078, FogWord::shade}, {0x00112E10, 0x00112E10, FogWord::shade},
    {0x00112478, 0x00112478, FogWord::shade}, {0x00112438, 0x00112438, FogWord::shade},
    {0x00112230, 0x00112078, FogWord::shade}, {0x00112038, 0x00112038, FogWord::shade},
    {0x004045D0, 0x005045D8, FogWord::none},  {0x00504B50, 0x00504B50, FogWord::none},
    {0x00504A50, 0x005049D8, FogWord::none},  {0x00504E50, 0x00504E50, FogWord::none},
    {0x00504B53, 0x00504B53, FogWord::none},  {0x00553078, 0x00553078, FogWord::none},
    {0x0F0A7008, 0x00553048, FogWord::none},  {0x00504340, 0x00504340, FogWord::none},
    {0x00000000, 0x00000000, FogWord::none},  {0x00504240, 0x00504240, FogWord::none},
    {0x0FA54040, 0x0FA54040, FogWord::none},  {0x00104B50, 0x00104B50, FogWord::shade},
    {0x00104E50, 0x00104E50, FogWord::shade}, {0x0C184240, 0x0C184240, FogWord::none},
    {0x0C184340, 0x0C184340, FogWord::none},  {0x0F0A4000, 0x0F0A4000, FogWord::none},
    {0x00507040, 0x00507048, FogWord::none},  {0x00104F50, 0x00104F50, FogWord::shade},
    {0x00104F50, 0x00104F50, FogWord::prim},
}};

// Caches the index; true when it differs from the cached one (the command is due).
bool replace_cached(std::uint8_t* rdram, std::uint32_t cache, std::uint32_t index) {
    // The index is compared and stored before the callers check the range. For example, index 50
    // is cached and then rejected, and a second call with 50 returns here without reaching the
    // range check.
    if (vexo::load_u32(rdram, cache) == index) return false;
    vexo::store_u32(rdram, cache, index);
    return true;
}

// There is no bounds check here, so callers must pass an index below 42. The follower index 31 is
// in range.
void append_combiner(std::uint8_t* rdram, std::uint32_t index) {
    const Combiner& entry = combiners[index];
    if (entry.w0 != 0) gbi::append(rdram, entry.w0, entry.w1);
}

// Only the shade and prim cases read a word from gfx_state. none, or any value outside the enum,
// yields 0.
std::uint32_t fog_word(const std::uint8_t* rdram, FogWord which) {
    switch (which) {
    case FogWord::shade: return vexo::load_u32(rdram, gfx_state::fog_blend_shade);
    case FogWord::prim: return vexo::load_u32(rdram, gfx_state::fog_blend_prim);
    case FogWord::none: break;
    }
    return 0;
}

}  // namespace

// a0 is the combiner index. A repeated index appends nothing until another index is given or the
// cache is reset, as forget_cached_modes does. Index 30 appends its own pair and then index 31's
// pair.
GAME_FUNCTION(gfx_set_combine) {
    const std::uint32_t index = vexo::arg_u32(ctx, 0);
    if (!replace_cached(rdram, gfx_state::combine_cache, index) || index >= combiners.size()) return;
    append_combiner(rdram, index);
    if (index == combiner_with_follower) append_combiner(rdram, follower);
}

// a0 is the render-mode index. For example, index 1 with aa_on zero appends set_rendermode with
// 0x00104A50 ORed with the shade fog blend word.
GAME_FUNCTION(gfx_set_rendermode) {
    const std::uint32_t index = vexo::arg_u32(ctx, 0);
    if (!replace_cached(rdram, gfx_state::rendermode_cache, index) || index >= render_modes.size()) return;
    const RenderMode& mode = render_modes[index];
    // aa_on is read on every call, but the cache is keyed only on the index. Changing aa_on
    // between two calls with the same index therefore appends nothing.
    const bool aa = vexo::load_u32(rdram, gfx_state::aa_on) != 0;
    gbi::append(rdram, gbi::set_rendermode, (aa ? mode.anti_aliased : mode.plain) | fog_word(rdram, mode.ored));
}

}  // namespace game
