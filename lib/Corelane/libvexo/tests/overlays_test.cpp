/*
 * Tests the overlay tables. Game and patch sections are registered as static records.
 * init_overlays sorts the game sections by cartridge offset and enters only patch functions in the
 * function map. load_overlays then enters each game section that a cartridge copy covers whole, at
 * the address it landed. Other tests check queries by section index, cartridge offset and address,
 * the export and event tables, manual patch symbols, and patch bytes copied into emulated memory.
 * OverlaysTest clears the registrations before and after each test, so every test starts from the
 * two game and two patch sections of SetUp; RdramTest adds a reserved memory block released in
 * TearDown.
 */
#include "vexo/overlays.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <ostream>
#include <string>

#include "testkit/child_process.hpp"
#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace {

using namespace vexo;
using namespace vexo::overlays;
using ::testing::ExitedWithCode;

// Distinct bodies, so the compiler cannot fold two of them into one address.
void a_first(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = 0xA0; }
void a_middle(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = 0xA1; }
void a_last(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = 0xA2; }
void b_first(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = 0xB0; }
void patch_return_one(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = 1; }
void patch_shared(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = 0xC1; }
void patch_second_section(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = 0xC2; }
void manual_symbol(std::uint8_t*, MipsContext* ctx) { ctx->gpr[reg::v0] = 0xD0; }
// Mod-bound exports take an extra size argument; their bodies differ, so find_mod_bound_export
// results can be told apart.
void mod_bound_one(std::uint8_t*, MipsContext* ctx, std::size_t) { ctx->gpr[reg::v0] = 0xE0; }
void mod_bound_two(std::uint8_t*, MipsContext* ctx, std::size_t) { ctx->gpr[reg::v0] = 0xE1; }

// Section A has the boot section's cartridge offset and size; B follows it on the
// cartridge. B also holds a function of the patch section.
constexpr std::uint32_t a_rom = 0x1000, a_vram = 0x00200400, a_size = 0x114760;
// b_rom is a_rom + a_size (0x1000 + 0x114760 = 0x115760). A copy starting at a_rom that is a_size
// + b_size long therefore covers both sections exactly.
constexpr std::uint32_t b_rom = 0x115760, b_vram = 0x00400000, b_size = 0x2000;
constexpr std::uint32_t patch_vram = 0x80801000, second_patch_vram = 0x80802000;

// Each record is the function, its offset in the section and its rom_size. a_last runs from
// 0x114700 to 0x114760, the end of section A, so a copy must cover all of A to enter it.
const FunctionRecord a_functions[] = {{a_first, 0x0, 0x40}, {a_middle, 0x40, 0x100}, {a_last, 0x114700, 0x60}};
// patch_shared is listed both here and in the patch section at offset 4, which is the one sharing
// build_function_index reports.
const FunctionRecord b_functions[] = {{b_first, 0x0, 0x100}, {patch_shared, 0x100, 0}};
// patch_return_one spans bytes 0 to 8 and overlaps patch_shared at 4. Lookups go by start address,
// so patch_vram + 4 still finds patch_shared.
const FunctionRecord patch_functions[] = {{patch_return_one, 0x0, 8}, {patch_shared, 0x4, 4}};
const FunctionRecord second_patch_functions[] = {{patch_second_section, 0x0, 4}};
const std::uint32_t a_relocations[3] = {1, 2, 3};
const std::int32_t overlay_indices[] = {-1};
// Copied into memory by load_patch_data; the RdramTest cases read it back as two words and byte by
// byte.
const std::uint8_t patch_bytes[8] = {0x03, 0xE0, 0x00, 0x08, 0x24, 0x02, 0x00, 0x01};

// Both patch sections claim cartridge offset 0: the first one keeps it.
const SectionRecord patch_sections[] = {
    {0, patch_vram, 8, patch_functions, 2, nullptr, 0, 2},
    {0, second_patch_vram, 4, second_patch_functions, 1, nullptr, 0, 2},
};

// Registers the tables anew for each test. reset_registrations on both sides keeps one test's
// registrations from reaching the next.
class OverlaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_registrations();
        // Registered out of order: init_overlays sorts the table in place.
        sections_ = {{
            {b_rom, b_vram, b_size, b_functions, 2, nullptr, 0, 1},
            {a_rom, a_vram, a_size, a_functions, 3, a_relocations, 3, 0},
        }};
        // The table is passed by pointer, so the sort done by init_overlays shows in sections_
        // itself, which the first test reads back.
        register_sections({sections_.data(), sections_.size(), 3}, {overlay_indices, 1});
        // register_patches keeps its own copy of these bytes, as PatchDataIsAPrivateCopy shows.
        register_patches(patch_bytes, sizeof(patch_bytes), patch_sections, 2);
    }

    void TearDown() override { reset_registrations(); }

    // Held by the fixture so the registered pointer stays valid for the whole test.
    std::array<SectionRecord, 2> sections_{};
};

TEST_F(OverlaysTest, InitOverlaysSortsSectionsAndEntersOnlyPatchFunctions) {
    // Entered before init_overlays to show that init clears what was registered earlier.
    register_function(0x80100000, a_first);
    init_overlays();

    EXPECT_EQ(sections_[0].rom_offset, a_rom);
    EXPECT_EQ(sections_[1].rom_offset, b_rom);
    // After the sort, A's cartridge offset maps to position 0 and B's to 1.
    const std::unordered_map<std::uint32_t, std::uint16_t> expected_positions{{a_rom, 0}, {b_rom, 1}};
    EXPECT_EQ(get_section_rom_map(), expected_positions);
    EXPECT_EQ(get_section_vram(0), a_vram);
    EXPECT_EQ(get_section_vram(1), b_vram);
    // Three address slots for two sections: before any load each section's slot holds its own
    // vram, and the third holds 0.
    EXPECT_THAT(get_section_addresses(), ::testing::ElementsAre(a_vram, b_vram, 0u));

    EXPECT_EQ(find_function(patch_vram), patch_return_one);
    EXPECT_EQ(find_function(patch_vram + 4), patch_shared);
    EXPECT_EQ(find_function(second_patch_vram), patch_second_section);
    EXPECT_EQ(find_function(a_vram), nullptr) << "game sections wait for load_overlays";
    EXPECT_EQ(find_function(0x80100000), nullptr) << "init_overlays empties the function map";
}

struct LoadCase {
    const char* what;
    std::uint32_t rom_offset, vram, size;
    std::uint32_t a_at, b_at;  // where each section lands; 0 = not entered
};

// gtest prints a case through this, so failures show its description instead of raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }

class LoadOverlaysTest : public OverlaysTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadOverlaysTest, EntersOnlySectionsWhollyInsideTheRange) {
    const LoadCase& c = GetParam();
    init_overlays();
    load_overlays(c.rom_offset, c.vram, c.size);

    // A section that must stay unentered is probed at its own vram, which also shows it was not
    // entered there; its address slot keeps that vram.
    const std::uint32_t a_slot = c.a_at != 0 ? c.a_at : a_vram;
    EXPECT_EQ(find_function(a_slot), c.a_at != 0 ? a_first : nullptr);
    EXPECT_EQ(find_function(a_slot + 0x40), c.a_at != 0 ? a_middle : nullptr);
    EXPECT_EQ(find_function(a_slot + 0x114700), c.a_at != 0 ? a_last : nullptr);
    EXPECT_EQ(get_section_addresses()[0], c.a_at != 0 ? c.a_at : a_vram);

    const std::uint32_t b_slot = c.b_at != 0 ? c.b_at : b_vram;
    EXPECT_EQ(find_function(b_slot), c.b_at != 0 ? b_first : nullptr);
    EXPECT_EQ(find_function(b_slot + 0x100), c.b_at != 0 ? patch_shared : nullptr);
    EXPECT_EQ(get_section_addresses()[1], c.b_at != 0 ? c.b_at : b_vram);

    EXPECT_EQ(get_section_addresses()[2], 0u);
}

// "starts inside" puts B at 0x115760 - 0x1004 + 0x00300000 = 0x0041475C. "ends one byte early"
// misses B's last byte, so B is skipped. "copy shorter" copies 0x100000 bytes, less than a_size.
// In "wraps", b_first is at 0xFFFFFF00 and patch_shared is at 0xFFFFFF00 + 0x100, which wraps to
// 0.
INSTANTIATE_TEST_SUITE_P(
    Ranges, LoadOverlaysTest,
    ::testing::Values(LoadCase{"copy shorter than the section", a_rom, 0x80000400, 0x100000, 0, 0},
                      LoadCase{"exactly the first section", a_rom, a_vram, a_size, a_vram, 0},
                      LoadCase{"both sections", a_rom, a_vram, a_size + b_size, a_vram, a_vram + a_size},
                      LoadCase{"starts inside the first section", a_rom + 4, 0x00300000, a_size + b_size, 0,
                               b_rom - (a_rom + 4) + 0x00300000},
                      LoadCase{"ends one byte early", a_rom, a_vram, a_size + b_size - 1, a_vram, 0},
                      LoadCase{"second section only", b_rom, b_vram, b_size, 0, b_vram},
                      LoadCase{"load address wraps at 2^32", b_rom, 0xFFFFFF00, b_size, 0, 0xFFFFFF00}),
    [](const ::testing::TestParamInfo<LoadCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name) {
            // gtest parameter names may hold only letters, digits and underscores. The cast keeps
            // isalnum from seeing a negative char.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// The second copy adds entries without removing the first, while the address slot records only the
// latest load.
TEST_F(OverlaysTest, LoadingASectionTwiceKeepsBothCopiesAndRecordsTheLaterAddress) {
    init_overlays();
    load_overlays(b_rom, b_vram, b_size);
    load_overlays(b_rom, 0x00500000, b_size);

    EXPECT_EQ(find_function(b_vram), b_first);
    EXPECT_EQ(find_function(b_vram + 0x100), patch_shared);
    EXPECT_EQ(find_function(0x00500000), b_first);
    EXPECT_EQ(find_function(0x00500100), patch_shared);
    EXPECT_EQ(get_section_addresses()[1], 0x00500000u);
}

// The extreme addresses 0 and 0xFFFFFFFC are found like any other. An address not a multiple of 4
// is never found, even when registered.
TEST_F(OverlaysTest, FunctionMapFindsOnlyExactWordAlignedAddresses) {
    init_overlays();
    register_function(0x8000FFFC, a_first);
    register_function(0x80010000, a_middle);
    register_function(0xFFFFFFFC, a_last);
    register_function(0x00000000, b_first);
    register_function(0x80000002, b_first);

    EXPECT_EQ(find_function(0x8000FFFC), a_first);
    EXPECT_EQ(find_function(0x80010000), a_middle);
    EXPECT_EQ(find_function(0xFFFFFFFC), a_last);
    EXPECT_EQ(find_function(0x00000000), b_first);
    EXPECT_EQ(find_function(0x80000002), nullptr);
    EXPECT_EQ(find_function(0x80000000), nullptr);
    EXPECT_EQ(find_function(0x80010001), nullptr);
    EXPECT_EQ(find_function(0x80010004), nullptr);

    register_function(0x80010000, a_last);
    EXPECT_EQ(find_function(0x80010000), a_last) << "a second entry replaces the first";
}

TEST_F(OverlaysTest, LookupFunctionReturnsTheRegisteredFunction) {
    init_overlays();
    load_overlays(a_rom, a_vram, a_size);
    MipsContext ctx;
    reset_context(ctx);
    // a_middle starts at offset 0x40, so this address calls it, and it leaves 0xA1 in v0.
    lookup_function(a_vram + 0x40)(nullptr, &ctx);
    EXPECT_EQ(ctx.gpr[reg::v0], 0xA1u);
}

TEST_F(OverlaysTest, LookupFunctionOfAnUnknownAddressEndsTheProgram) {
    init_overlays();
    load_overlays(a_rom, a_vram, a_size);
    // a_vram + 4 lies inside a_first but is not a function start. The address is printed as eight
    // hex digits and the process exits with status 1.
    EXPECT_EXIT(lookup_function(a_vram + 4), ExitedWithCode(1), "^Failed to find function at 0x00200404\n$");
}

TEST_F(OverlaysTest, SectionFunctionQueries) {
    // The symbols at 0x8F000010 and 0x8FFFFFFC are found. 0x8EFFFFF0 is registered too but is
    // never returned, and 0x90000000 is not found either.
    const ManualPatchSymbol symbols[] = {
        {0x8F000010, manual_symbol}, {0x8FFFFFFC, a_first}, {0x8EFFFFF0, a_middle}, {0, nullptr}};
    register_manual_patch_symbols(symbols);
    init_overlays();

    EXPECT_EQ(get_section_function(0, 0x40), a_middle);
    EXPECT_EQ(get_section_function(1, 0x100), patch_shared);
    // Only exact function starts are found; index 2 lies past the two registered sections.
    EXPECT_EQ(get_section_function(0, 0x44), nullptr) << "not the start of a function";
    EXPECT_EQ(get_section_function(1, b_size), nullptr);
    EXPECT_EQ(get_section_function(2, 0), nullptr);

    EXPECT_EQ(get_section_function(manual_patch_section, 0x8F000010), manual_symbol);
    EXPECT_EQ(get_section_function(manual_patch_section, 0x8FFFFFFC), a_first);
    EXPECT_EQ(get_section_function(manual_patch_section, 0x8F000020), nullptr);
    EXPECT_EQ(get_section_function(manual_patch_section, 0x8EFFFFF0), nullptr) << "below the manual range";
    EXPECT_EQ(get_section_function(manual_patch_section, 0x90000000), nullptr);
    EXPECT_EQ(get_section_function(0xFFFD, 0x8F000010), nullptr);

    // Lookup by cartridge offset and absolute address, with the offset added to the section's
    // vram; an unknown cartridge offset gives null.
    EXPECT_EQ(get_function_in_section_at(b_rom, b_vram + 0x100), patch_shared);
    EXPECT_EQ(get_function_in_section_at(a_rom, a_vram + 0x114700), a_last);
    EXPECT_EQ(get_function_in_section_at(0x9999, a_vram), nullptr);

    FunctionRecord record{};
    // On success the record is filled with the function, its offset and its rom_size; on failure
    // the result is false.
    ASSERT_TRUE(find_section_function(0, 0x40, record));
    EXPECT_EQ(record.function, a_middle);
    EXPECT_EQ(record.offset, 0x40u);
    EXPECT_EQ(record.rom_size, 0x100u);
    EXPECT_FALSE(find_section_function(0, 0x44, record));
    EXPECT_FALSE(find_section_function(2, 0, record));

    // Section 0's relocations come back as the registered pointer and count. Section 1 has none,
    // and index 2 gives a null pointer with count 0.
    const Relocations relocations = get_section_relocations(0);
    EXPECT_EQ(relocations.relocations, a_relocations);
    EXPECT_EQ(relocations.count, 3u);
    EXPECT_EQ(get_section_relocations(1).relocations, nullptr);
    EXPECT_EQ(get_section_relocations(2).relocations, nullptr);
    EXPECT_EQ(get_section_relocations(2).count, 0u);
}

TEST_F(OverlaysTest, PatchSectionQueries) {
    // Both patch sections claim cartridge offset 0, and the map keeps the first one's index.
    const std::unordered_map<std::uint32_t, std::uint16_t> first_wins{{0, 0}};
    EXPECT_EQ(get_patch_section_map(), first_wins);

    EXPECT_EQ(get_patch_section_vram(0), patch_vram);
    EXPECT_EQ(get_patch_section_vram(1), second_patch_vram);
    // Indices past the two patch sections give -1 rather than failing.
    EXPECT_EQ(get_patch_section_vram(2), -1);
    EXPECT_EQ(get_patch_section_rom(1), 0);
    EXPECT_EQ(get_patch_section_rom(2), -1);

    // Returns the address of the record in the registered array. Position 2 is past the section's
    // two functions.
    EXPECT_EQ(get_patch_function(0, 1), &patch_functions[1]);
    EXPECT_EQ(get_patch_function(0, 2), nullptr);
    EXPECT_EQ(get_patch_function(2, 0), nullptr);

    FunctionRecord record{};
    ASSERT_TRUE(find_patch_section_function(0, 4, record));
    EXPECT_EQ(record.function, patch_shared);
    // Offset 8 is the end of patch_return_one, not the start of any function.
    EXPECT_FALSE(find_patch_section_function(0, 8, record));
    EXPECT_FALSE(find_patch_section_function(2, 0, record));

    EXPECT_EQ(get_patch_section_relocations(0).count, 0u);
    EXPECT_EQ(get_patch_section_relocations(2).relocations, nullptr);
    EXPECT_EQ(get_patch_section_relocations(2).count, 0u);
}

TEST_F(OverlaysTest, FunctionIndexListsOnlyPatchFunctionsThatGameSectionsShare) {
    // patch_shared is the only function listed in both a game section and a patch section. It is
    // recorded at patch section 0, position 1.
    const std::unordered_map<MipsFunction, FunctionPosition> index = build_function_index();
    ASSERT_EQ(index.size(), 1u);
    const auto found = index.find(patch_shared);
    ASSERT_NE(found, index.end());
    EXPECT_EQ(found->second.patch_section, 0u);
    EXPECT_EQ(found->second.position, 1u);
}

TEST_F(OverlaysTest, PatchExportsNameThePatchFunctionAtTheirAddress) {
    // The list ends at the null name, so after_the_end is never read. no_function_here names an
    // address with no function, and patch_second resolves in the second patch section.
    const PatchExport exports[] = {{"patch_return_one", patch_vram},
                                   {"patch_second", second_patch_vram},
                                   {"no_function_here", patch_vram + 8},
                                   {nullptr, 0},
                                   {"after_the_end", patch_vram}};
    register_patch_exports(exports);

    EXPECT_EQ(find_base_export("patch_return_one"), patch_return_one);
    EXPECT_EQ(find_base_export("patch_second"), patch_second_section);
    EXPECT_EQ(find_base_export("no_function_here"), nullptr);
    EXPECT_EQ(find_base_export("after_the_end"), nullptr);
}

TEST_F(OverlaysTest, FirstRegistrationOfAnExportWins) {
    // Base and mod-bound exports are separate tables, and in each the first registration of a name
    // is kept.
    register_base_export("shared_name", a_first);
    register_base_export("shared_name", a_middle);
    register_mod_bound_export("shared_name", mod_bound_one);
    register_mod_bound_export("shared_name", mod_bound_two);

    EXPECT_EQ(find_base_export("shared_name"), a_first);
    EXPECT_EQ(find_mod_bound_export("shared_name"), mod_bound_one);
    EXPECT_EQ(find_base_export("unknown"), nullptr);
    EXPECT_EQ(find_mod_bound_export("unknown"), nullptr);
}

TEST_F(OverlaysTest, BaseEventsKeepTheirFirstPositionAndPositionsStillAdvance) {
    // The null name ends the list. The repeated on_init keeps position 0 but still uses up
    // position 2, so on_exit gets 3 while only three names count.
    const char* const names[] = {"on_init", "on_frame", "on_init", "on_exit", nullptr, "after_the_end"};
    register_base_events(names);

    EXPECT_EQ(find_base_event("on_init"), 0);
    EXPECT_EQ(find_base_event("on_frame"), 1);
    EXPECT_EQ(find_base_event("on_exit"), 3);
    EXPECT_EQ(find_base_event("after_the_end"), -1);
    EXPECT_EQ(base_event_count(), 3u);
}

TEST_F(OverlaysTest, ManualPatchSymbolListEndsAtTheNullFunction) {
    // Reading stops at the null function, so the later repeat of 0x8F000010 is never seen and
    // causes no duplicate error.
    const ManualPatchSymbol symbols[] = {
        {0x8F000010, manual_symbol}, {0x8F000020, a_first}, {0, nullptr}, {0x8F000010, a_middle}};
    register_manual_patch_symbols(symbols);
    EXPECT_EQ(get_section_function(manual_patch_section, 0x8F000010), manual_symbol);
    EXPECT_EQ(get_section_function(manual_patch_section, 0x8F000020), a_first);
}

// At namespace scope so the capture-free lambda given to run_in_child can use it.
const ManualPatchSymbol duplicate_symbols[] = {
    {0x8F000010, manual_symbol}, {0x8F0000A0, a_first}, {0x8F000010, a_middle}, {0, nullptr}};

TEST_F(OverlaysTest, DuplicateManualPatchSymbolIsFatal) {
    // The fatal message carries the function name and source location; the regex escapes its dots
    // and parentheses.
    EXPECT_EXIT(register_manual_patch_symbols(duplicate_symbols), ExitedWithCode(1),
                "^Duplicate manual patch symbol address \\(syms\\.ld\\)!\n"
                "Exiting with exit status '1'\\. Function vexo::overlays::register_manual_patch_symbols, "
                "at file lib/Corelane/libvexo/src/overlays:324\n$");
}

TEST_F(OverlaysTest, DuplicateManualPatchSymbolNamesTheAddressOnStdout) {
    // The child's stdout and stderr are collected apart, showing the address goes to stdout only.
    const testkit::ChildResult child = testkit::run_in_child([] { register_manual_patch_symbols(duplicate_symbols); });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.exit_status, 1);
    EXPECT_EQ(child.out, "Duplicate manual patch symbol address: 8F000010\n");
    EXPECT_EQ(child.err.find("8F000010"), std::string::npos);
}

class RdramTest : public OverlaysTest {
protected:
    void SetUp() override {
        OverlaysTest::SetUp();
        rdram_ = reserve_rdram();
        ASSERT_NE(rdram_, nullptr);
    }

    void TearDown() override {
        release_rdram(rdram_);
        OverlaysTest::TearDown();
    }

    std::uint8_t* rdram_ = nullptr;
};

// The byte rule puts game address A at host offset (A - 0x80000000) XOR 3, so load_u32 still
// returns the four bytes in their written order. The bytes on either side stay 0.
TEST_F(RdramTest, PatchDataIsCopiedWithTheByteRule) {
    load_patch_data(rdram_, patch_vram);
    EXPECT_EQ(load_u32(rdram_, patch_vram), 0x03E00008u);
    EXPECT_EQ(load_u32(rdram_, patch_vram + 4), 0x24020001u);
    EXPECT_EQ(load_u8(rdram_, patch_vram - 1), 0);
    EXPECT_EQ(load_u8(rdram_, patch_vram + 8), 0);

    // An odd start address copies every byte to its own place, as byte-wise reads show.
    load_patch_data(rdram_, 0x80900001);
    for (std::uint32_t i = 0; i < sizeof(patch_bytes); ++i) {
        EXPECT_EQ(load_u8(rdram_, 0x80900001 + i), patch_bytes[i]) << "byte " << i;
    }
    EXPECT_EQ(load_u8(rdram_, 0x80900000), 0);
    EXPECT_EQ(load_u8(rdram_, 0x80900009), 0);
}

TEST_F(RdramTest, PatchDataIsAPrivateCopy) {
    // Changing the caller's array after registering leaves the copy unchanged.
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    register_patches(bytes, sizeof(bytes), patch_sections, 2);
    bytes[0] = 9;
    ASSERT_EQ(get_patch_data().size(), 4u);
    EXPECT_EQ(get_patch_data()[0], 1);
    load_patch_data(rdram_, 0x80100000);
    EXPECT_EQ(load_u32(rdram_, 0x80100000), 0x01020304u);
}

TEST_F(RdramTest, CommitMappedMemoryRefusesEmptyAndKseg0Ranges) {
    // Refused: zero length, a range one byte past 0x7FFFFFFF, ranges starting at or above
    // 0x80000000, and the whole 4 GiB.
    EXPECT_FALSE(commit_mapped_memory(rdram_, 0x00200400, 0));
    EXPECT_FALSE(commit_mapped_memory(rdram_, 0x7FFFF000, 0x1001));
    EXPECT_FALSE(commit_mapped_memory(rdram_, 0x80000000, 0x1000));
    EXPECT_FALSE(commit_mapped_memory(rdram_, 0xFFFFF000, 0x1000));
    EXPECT_FALSE(commit_mapped_memory(rdram_, 0x00000000, 0xFFFFFFFF));
}

TEST_F(RdramTest, CommitMappedMemoryCommitsTheLastMappedPage) {
    // 0x7FFFF000 + 0x1000 ends exactly at 0x80000000, so the last page below it is allowed.
    ASSERT_TRUE(commit_mapped_memory(rdram_, 0x7FFFF000, 0x1000));
    store_u8(rdram_, 0x7FFFF000, 0x5A);
    store_u8(rdram_, 0x7FFFFFFF, 0xA5);
    EXPECT_EQ(load_u8(rdram_, 0x7FFFF000), 0x5A);
    EXPECT_EQ(load_u8(rdram_, 0x7FFFFFFF), 0xA5);
}

TEST_F(RdramTest, CommitMappedMemoryCoversWholePagesOfTheRangeOnly) {
    // The range 0x00200400 to 0x00314B5F is rounded out to whole pages, 0x00200000 to 0x00314FFF,
    // which appear at rdram_ + 0x80000000 + address. volatile makes each read and write really
    // touch memory.
    ASSERT_TRUE(commit_mapped_memory(rdram_, 0x00200400, 0x114760));
    volatile std::uint8_t* first = rdram_ + 0x80200000;
    volatile std::uint8_t* last = rdram_ + 0x80314FFF;
    EXPECT_EQ(*first, 0);
    EXPECT_EQ(*last, 0);
    *first = 1;
    *last = 2;
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*last, 2);

    // This range overlaps pages already committed.
    ASSERT_TRUE(commit_mapped_memory(rdram_, 0x00200000, 0x1000)) << "committing again";
    EXPECT_EQ(*first, 1) << "pages committed earlier keep their contents";

    volatile std::uint8_t* before = rdram_ + 0x801FFFFF;
    volatile std::uint8_t* after = rdram_ + 0x80315000;
    // Only the pages next to the committed range are checked, and touching either must crash.
    EXPECT_DEATH((void)*before, "");
    EXPECT_DEATH((void)*after, "");
}

}  // namespace
