/*
 * Hands the runtime the game's generated section table and a small patch section of the port's own
 * code, and keeps the game's table for later lookup. register_game_sections stores the span before
 * it registers, so that game_sections can return it. register_patches registers the patch bytes
 * with their single function and then exports the patch address to mods.
 */
#include "game_sections.hpp"

#include "game/tables.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"
#include "vexo/overlays.hpp"

namespace varkon {

namespace {

const std::int32_t overlay_indices[] = {-1};

// Empty until register_game_sections runs. It only views the caller's table, which must outlive
// its use here.
std::span<vexo::SectionRecord> registered_sections;

// The MIPS words 0x03E00008, 0x24020001 (jr ra; addiu v0, zero, 1) as a byte stream.
const std::uint8_t patch_data[] = {0x03, 0xE0, 0x00, 0x08, 0x24, 0x02, 0x00, 0x01};

// The single function covers the whole patch, from offset 0 to the end of patch_data.
const vexo::FunctionRecord patch_functions[] = {{varkon_stub_one_e, 0, sizeof(patch_data)}};

const vexo::SectionRecord patch_sections[] = {
    {0, vexo::overlays::patch_section_vram, sizeof(patch_data), patch_functions, 1, nullptr, 0, 2},
};

const vexo::overlays::PatchExport patch_exports[] = {
    {"v3_patches_version", vexo::overlays::patch_section_vram},
    {nullptr, 0},
};

}  // namespace

VEXO_GAME_FUNCTION_ATTRIBUTES void varkon_stub_one_e(std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, 1); }

void register_game_sections(std::span<vexo::SectionRecord> sections) {
    registered_sections = sections;
    vexo::overlays::register_sections({sections.data(), sections.size(), game::total_section_slots}, {overlay_indices, 1});
}

std::span<vexo::SectionRecord> game_sections() { return registered_sections; }

void register_patches() {
    vexo::overlays::register_patches(patch_data, sizeof(patch_data), patch_sections, 1);
    vexo::overlays::register_patch_exports(patch_exports);
}

}  // namespace varkon
