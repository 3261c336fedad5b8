#include <gtest/gtest.h>

#include "game/tables.hpp"
#include "game_sections.hpp"
#include "testkit/game_test.hpp"
#include "vexo/overlays.hpp"
#include "vexo/runtime.hpp"

namespace {

using PortSections = testkit::GameTest;

TEST_F(PortSections, ThePatchSectionIsExportedAndItsDataWrittenAtItsAddress) {
    vexo::overlays::reset_registrations();
    varkon::register_game_sections(game::sections());
    varkon::register_patches();
    vexo::overlays::init_overlays();

    // Mods find the patch function under its export name and get 1 from it.
    const MipsFunction version = vexo::overlays::find_base_export("v3_patches_version");
    ASSERT_EQ(version, &varkon::varkon_stub_one_e);
    call(version);
    EXPECT_EQ(v0(), 1u);

    // The patch function is entered at its game address, and its MIPS words land there.
    EXPECT_EQ(vexo::lookup_function(vexo::overlays::patch_section_vram), &varkon::varkon_stub_one_e);
    vexo::overlays::load_patch_data(rdram, vexo::overlays::patch_section_vram);
    EXPECT_EQ(u32_at(vexo::overlays::patch_section_vram), 0x03E00008u);
    EXPECT_EQ(u32_at(vexo::overlays::patch_section_vram + 4), 0x24020001u);

    // The game's sections occupy slots 0 and 1; the patch section is slot 2.
    EXPECT_EQ(vexo::overlays::get_section_addresses().size(), 3u);
    EXPECT_EQ(vexo::overlays::get_patch_section_vram(0), vexo::overlays::patch_section_vram);
}

}  // namespace
