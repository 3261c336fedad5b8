/*
 * Checks how the port places cartridge bytes in game memory. varkon_map_rom, called as the game
 * calls it, gives out regions starting on even pages above a base set by set_rom_map_base and
 * copies image bytes into them. map_tlb_code and map_tlb_sections copy the game's sections to
 * their addresses and register their functions. setup_thread_context puts new thread contexts in
 * 64-bit FPU mode. Each case installs a synthetic image as the ROM contents and compares game
 * memory with it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/tables.hpp"
#include "game_sections.hpp"
#include "memory_mapping.hpp"
#include "testkit/cartridge.hpp"
#include "testkit/game_test.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rom.hpp"

namespace {

// Every failed mapping writes a line starting with this; the failure case counts them to check one
// report per failure.
constexpr char map_failure_prefix[] = "[varkon-engine] Couldn't map ROM";

class MemoryMapping : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        image = testkit::make_cartridge_image(0x190000, "VARKON TEST");
        // The engine gets a copy, so a case that changes image must install it again, as the
        // past-the-end case does.
        vexo::set_rom_contents(std::vector<std::uint8_t>(image));
    }

    // varkon_map_rom as the game calls it: a0 size, a1 0, a2 cartridge address.
    std::uint32_t map_rom(std::uint32_t size, std::uint32_t address) {
        call(&varkon::varkon_map_rom, {size, 0, address});
        return v0();
    }

    // image.at throws if the compared range runs past the image.
    bool holds_image_bytes(std::uint32_t game_address, std::uint32_t image_offset, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (u8_at(game_address + i) != image.at(image_offset + i)) return false;
        }
        return true;
    }

    std::vector<std::uint8_t> image;
};

TEST_F(MemoryMapping, MappingsStartOnEvenPagesFromTheBaseAndHoldTheCartridgeBytes) {
    varkon::set_rom_map_base(varkon::rom_map_base);
    EXPECT_EQ(map_rom(0x1000, 0x12345), 0x800000u);
    EXPECT_TRUE(holds_image_bytes(0x800000, 0x12345, 0x1000));
    EXPECT_EQ(map_rom(0x1001, 0x20000), 0x802000u);  // page 0x801 rounds up to 0x802
    EXPECT_EQ(map_rom(0x10, 0x30000), 0x804000u);    // the 0x1001 bytes took two pages
    // Only the low 28 bits of the address count.
    EXPECT_EQ(map_rom(0x100, 0xB0040000), 0x806000u);
    EXPECT_TRUE(holds_image_bytes(0x806000, 0x40000, 0x100));
}

TEST_F(MemoryMapping, ImpossibleMappingsReportAndGiveZero) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(map_rom(0x1000, 0x1000), 0u);  // no base yet: mapping is disabled
    varkon::set_rom_map_base(varkon::rom_map_base);
    EXPECT_EQ(map_rom(0, 0x1000), 0u);
    EXPECT_EQ(map_rom(0x1000, 0x190000), 0u);    // at the end of the image
    EXPECT_EQ(map_rom(0xFFFFF000, 0x1000), 0u);  // would wrap around the address space
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Couldn't map ROM 0x00001000 (0x0 bytes)"), std::string::npos) << err;
    EXPECT_NE(err.find("Couldn't map ROM 0x00190000 (0x1000 bytes)"), std::string::npos) << err;
    std::size_t reports = 0;
    for (std::size_t at = err.find(map_failure_prefix); at != std::string::npos; at = err.find(map_failure_prefix, at + 1)) {
        ++reports;
    }
    // Four failures, four reports, counting the one made before any base was set.
    EXPECT_EQ(reports, 4u);
    // Failures take no room.
    EXPECT_EQ(map_rom(0x1000, 0x1000), 0x800000u);
}

TEST_F(MemoryMapping, TheMappableRangeEndsBelow0x7F000000) {
    varkon::set_rom_map_base(0x7EFFE000);
    testing::internal::CaptureStderr();
    // 0x7EFFE000 + 0x2000 ends at 0x7F000000 and is refused; 0x1000 bytes end at 0x7EFFF000 and
    // fit.
    EXPECT_EQ(map_rom(0x2000, 0x1000), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(map_failure_prefix), std::string::npos);
    EXPECT_EQ(map_rom(0x1000, 0x1000), 0x7EFFE000u);
    EXPECT_TRUE(holds_image_bytes(0x7EFFE000, 0x1000, 0x1000));
}

TEST_F(MemoryMapping, AMappingPastTheImageEndCopiesAnEvenCountOfExistingBytes) {
    image.resize(0x3001);
    vexo::set_rom_contents(std::vector<std::uint8_t>(image));
    varkon::set_rom_map_base(varkon::rom_map_base);
    // Only 0x1001 image bytes lie past 0x2000; the even count, 0x1000, is copied and the rest
    // stays zero.
    ASSERT_EQ(map_rom(0x2000, 0x2000), 0x800000u);
    EXPECT_TRUE(holds_image_bytes(0x800000, 0x2000, 0x1000));
    // The last image byte is nonzero, so the zeros from offset 0x1000 show it was left out, not
    // copied.
    ASSERT_NE(image[0x3000], 0);
    for (std::uint32_t i = 0x1000; i < 0x2000; ++i) ASSERT_EQ(u8_at(0x800000 + i), 0) << i;
}

// Before sections are registered, no function is found at 0x00200400. Afterwards, each section's
// ends match the image and its start has a function. The mapping at the end gets rom_map_base, so
// map_tlb_code also turns cartridge mapping on.
TEST_F(MemoryMapping, TlbCodeMapsBothSectionsAndTheirDataAndEnablesCartridgeMapping) {
    vexo::overlays::init_overlays();  // function map as before any section is loaded
    ASSERT_EQ(vexo::overlays::find_function(0x00200400), nullptr);

    varkon::register_game_sections(game::sections());
    varkon::map_tlb_code(rdram);
    for (const game::SectionLayout& section : game::section_layouts) {
        EXPECT_TRUE(holds_image_bytes(section.vram, section.rom_offset, 64));
        EXPECT_TRUE(holds_image_bytes(section.vram + section.size - 64, section.rom_offset + section.size - 64, 64));
        EXPECT_NE(vexo::overlays::find_function(section.vram), nullptr);
    }
    // A third range, 0x80000 bytes from image offset 0x101000, is checked at both ends at
    // 0x80100400.
    EXPECT_TRUE(holds_image_bytes(0x80100400, 0x101000, 64));
    EXPECT_TRUE(holds_image_bytes(0x80100400 + 0x80000 - 64, 0x101000 + 0x80000 - 64, 64));
    EXPECT_EQ(map_rom(0x10, 0x1000), varkon::rom_map_base);
}

TEST_F(MemoryMapping, ASectionThatCannotBeCommittedIsReportedAndTheNextOneStillMapped) {
    // By the checks below, the first three fields act as image offset, address and size.
    const vexo::SectionRecord sections[] = {
        {0x1000, 0x7FFFF000, 0x2000, nullptr, 0, nullptr, 0, 0},  // reaches into KSEG0
        {0x2000, 0x80200000, 0x100, nullptr, 0, nullptr, 0, 1},   // not TLB-mapped: left alone
        {0x3000, 0x00600000, 0x100, nullptr, 0, nullptr, 0, 2},
    };
    testing::internal::CaptureStderr();
    // One failed record does not stop the loop: the third record is still copied.
    varkon::map_tlb_sections(rdram, sections, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't make the TLB section at 0x7FFFF000 accessible\n");
    EXPECT_TRUE(holds_image_bytes(0x00600000, 0x3000, 0x100));
    EXPECT_EQ(u32_at(0x80200000), 0u);
}

// With fpu_64bit_mode set, f0 and f1 are separate 64-bit registers, so writing f0 after f1 leaves
// f1 at 2.5 and f0's upper half at 0.
TEST_F(MemoryMapping, NewThreadContextsUseTheSixtyFourBitFpuRegisters) {
    MipsContext fresh;
    vexo::reset_context(fresh);
    varkon::setup_thread_context(rdram, &fresh);
    EXPECT_EQ(fresh.fpu_64bit_mode, 1);
    vexo::set_fpr_f32(&fresh, 1, 2.5f);
    vexo::set_fpr_f32(&fresh, 0, 1.0f);
    EXPECT_EQ(vexo::fpr_f32(&fresh, 1), 2.5f);  // f1 is a register of its own, not f0's high half
    EXPECT_EQ(static_cast<std::uint32_t>(fresh.fpr[0] >> 32), 0u);
}

}  // namespace
