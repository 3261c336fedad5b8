// Loading code mods at game start: placement, code handles, binding, replacements and
// hooks of game functions, failures and their undoing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>

#include "mod_game.hpp"
#include "testkit/bps_builder.hpp"
#include "testkit/child_process.hpp"
#include "vexo/mods/mod_events.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rom.hpp"

namespace {

using mod_game::CodeMod;
using vexo::mods::CodeModLoadError;
using vexo::mods::ModLoadError;

// Gives the error string the loader puts in front of a colon and the failing detail, as in the
// cases below that append ":a" or a section and function address.
std::string text(CodeModLoadError code) { return vexo::mods::error_to_string(code); }

// Returns its first argument plus 50, so a replaced function called with 1 yields 51.
constexpr const char* return_v0_plus_50 = "addiu $v0, $a0, 50; jr $ra; nop";
// Adds one to the word at 0x80500000.
constexpr const char* count_call = "lui $t0, 0x8050; lw $t1, 0($t0); addiu $t1, $t1, 1; sw $t1, 0($t0); jr $ra; nop";
// Calls the function its first jal names, keeping ra on the stack.
constexpr const char* call_through =
    "addiu $sp, $sp, -0x18; sw $ra, 0x14($sp); jal 0; nop; lw $ra, 0x14($sp); addiu $sp, $sp, 0x18; jr $ra; nop";
constexpr std::uint32_t call_instruction = 2;

// Builds a one-function code mod whose function replaces the game function at vram in the section
// at mod_game::section_rom; flags 0 is an ordinary replacement, and the forced-replacement test
// passes 1 to replace a port-patched function.
CodeMod replacing(std::uint32_t vram, std::uint32_t flags = 0) {
    CodeMod code;
    const std::uint32_t function = code.add_function(return_v0_plus_50);
    code.symbols.replacements.push_back({function, mod_game::section_rom, vram, flags});
    return code;
}

// Builds a one-function code mod that hooks the game function at vram, with last field 1 for a
// hook run at the function's return and 0 for one run at its entry; by default the hook body
// counts its calls in the word at 0x80500000.
CodeMod hooking(std::uint32_t vram, bool at_return, const char* source = count_call) {
    CodeMod code;
    const std::uint32_t function = code.add_function(source);
    code.symbols.hooks.push_back({function, mod_game::section_rom, vram, at_return ? 1u : 0u});
    return code;
}

// Copies the first 16 bytes of native code at the function's address, so a test can compare the
// entry before loading, after loading and after unloading.
std::array<std::uint8_t, 16> entry_bytes(MipsFunction function) {
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), reinterpret_cast<const void*>(function), bytes.size());
    return bytes;
}

// The permissions of the mapping that holds `address`, as /proc/self/maps gives them.
std::string protection_of(const void* address) {
    std::ifstream maps("/proc/self/maps");
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::string permissions;
        std::istringstream fields(line);
        // Each maps line starts with begin-end in hex and then the permission letters; std::hex
        // stays set on the stream, so both begin and end are read as hex, and the dash is taken as
        // the single char between them.
        fields >> std::hex >> begin >> dash >> end >> permissions;
        if (target >= begin && target < end) return permissions;
    }
    // An address that lies in no mapping gives an empty string.
    return "";
}

// Joins each error as mod id, numeric error code and details, one per line, for the messages of
// failed assertions.
std::string describe(const std::vector<vexo::mods::ModLoadErrorEntry>& errors) {
    std::string text;
    for (const auto& error : errors) {
        text += error.mod_id + " " + std::to_string(static_cast<int>(error.error)) + " " + error.details + "\n";
    }
    return text;
}

using ModLoading = ModLoadTest;

// Checks the native entry patch: the first two bytes, the replacement's 8-byte address after them
// and two more bytes take up the first 12 bytes, the last four stay as they were, and the page
// permissions are the same before, during and after.
TEST_F(ModLoading, AReplacementRedirectsTheGameFunctionAndUnloadingRestoresIt) {
    // Taken before loading, so both the patched entry and its restoration on unload can be
    // compared with them.
    const std::array<std::uint8_t, 16> before = entry_bytes(mod_game::add_one());
    // Kept to check that patching and restoring leave the page permissions as they were.
    const std::string protection = protection_of(reinterpret_cast<const void*>(mod_game::add_one()));
    add_code_mod("rep", replacing(mod_game::add_one_vram));
    ASSERT_TRUE(load().empty());
    EXPECT_EQ(printed, "Loading mod rep\n");

    // The native handle of the mod's function 0, whose address must appear inside the patched
    // entry.
    const auto replacement = reinterpret_cast<std::uint64_t>(
        std::get<MipsFunction>(context.opened_mod(0).code->get_function_handle(0)));
    const std::array<std::uint8_t, 16> after = entry_bytes(mod_game::add_one());
    EXPECT_EQ(after[0], 0x48);
    EXPECT_EQ(after[1], 0xB8);
    std::uint64_t target = 0;
    std::memcpy(&target, after.data() + 2, 8);
    EXPECT_EQ(target, replacement);
    EXPECT_EQ(after[10], 0xFF);
    EXPECT_EQ(after[11], 0xE0);
    EXPECT_TRUE(std::equal(after.begin() + 12, after.end(), before.begin() + 12)) << "bytes 12 to 15 are kept";
    EXPECT_EQ(protection_of(reinterpret_cast<const void*>(mod_game::add_one())), protection);
    // caller reaches add_one by a direct native call, so getting 151 rather than the game's 102
    // shows the call lands in the mod's function.
    EXPECT_EQ(call(mod_game::caller(), 1), 151u) << "a direct call from another game function reaches the mod";

    // Unloading must put all 16 bytes back, keep the permissions, give the game's result again and
    // leave no patched function recorded.
    context.unload_mods();
    EXPECT_EQ(entry_bytes(mod_game::add_one()), before);
    EXPECT_EQ(protection_of(reinterpret_cast<const void*>(mod_game::add_one())), protection);
    EXPECT_EQ(call(mod_game::caller(), 1), 102u);
    EXPECT_TRUE(context.patched_functions().empty());
}

// Each case leaves exactly one bad replacement: the same function replaced twice, by another mod
// or by the same mod, a port-patched function replaced without the forcing flag, and an address
// that names no function; one error must come out and add_one's entry must stay as it was.
TEST_F(ModLoading, ReplacementsThatCannotBeBoundFailAndUndoTheOthers) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, CodeMod>> mods;
        std::string failing_id;
        std::string details;
    };
    CodeMod twice = replacing(mod_game::add_one_vram);
    // Duplicates the first replacement so one mod replaces add_one twice; the conflict then names
    // the mod itself.
    twice.symbols.replacements.push_back(twice.symbols.replacements[0]);
    const std::vector<Case> cases = {
        {"two mods", {{"a", replacing(mod_game::add_one_vram)}, {"b", replacing(mod_game::add_one_vram)}}, "b",
         text(CodeModLoadError::ConflictsWithOtherMod) + ":a"},
        {"one mod twice", {{"a", twice}}, "a", text(CodeModLoadError::ConflictsWithOtherMod) + ":a"},
        {"port patched", {{"a", replacing(mod_game::port_patched_vram)}}, "a",
         text(CodeModLoadError::ReplacesBasePatchedFunction) + ":section: 0x1000 func: 0x80000700"},
        {"missing", {{"a", replacing(mod_game::section_vram + 0x10)}}, "a",
         text(CodeModLoadError::ReplacedFunctionMissing) + ":section: 0x1000 func: 0x80000410"},
    };
    const std::array<std::uint8_t, 16> before = entry_bytes(mod_game::add_one());
    for (const Case& c : cases) {
        // Each case starts from an empty mods folder so no mod from the previous case is scanned.
        std::filesystem::remove_all(mods_folder());
        std::filesystem::create_directories(mods_folder());
        for (const auto& [id, code] : c.mods) add_code_mod(id, code);
        const auto errors = load();
        ASSERT_EQ(errors.size(), 1u) << c.name << "\n" << describe(errors);
        // The scan decides the load order: the mod loaded later fails.
        const bool swapped = c.mods.size() == 2 && context.get_mod_id(0) == "b";
        EXPECT_EQ(errors[0].mod_id, swapped ? "a" : c.failing_id) << c.name;
        EXPECT_EQ(errors[0].error, ModLoadError::CodeLoadFailed) << c.name;
        EXPECT_EQ(errors[0].details, swapped ? text(CodeModLoadError::ConflictsWithOtherMod) + ":b" : c.details)
            << c.name;
        // Even a mod whose own replacement was fine is undone: the entry bytes match the ones
        // taken before loading, and no mod stays loaded.
        EXPECT_EQ(entry_bytes(mod_game::add_one()), before) << c.name;
        EXPECT_FALSE(context.mods_loaded());
    }
}

// Flag 1 forces the replacement that the port-patched case above refuses without it; the function
// then returns 4 + 50 = 54 from the mod's code.
TEST_F(ModLoading, AForcedReplacementOfAPortPatchedFunctionRedirectsItsNativeCode) {
    add_code_mod("a", replacing(mod_game::port_patched_vram, 1));
    ASSERT_TRUE(load().empty());
    EXPECT_EQ(call(mod_game::port_patched(), 4), 54u);
}

TEST_F(ModLoading, HookedGameFunctionsAreRegeneratedWithSharedSlots) {
    add_code_mod("first", hooking(mod_game::add_one_vram, false));
    add_code_mod("second", hooking(mod_game::add_one_vram, false));
    // This return hook stores the returned v0 at 0x80500004 instead of counting.
    add_code_mod("ret", hooking(mod_game::add_one_vram, true, "lui $t0, 0x8050; sw $v0, 4($t0); jr $ra; nop"));
    // This entry hook stores its first argument a0 at 0x80500008.
    add_code_mod("patched", hooking(mod_game::port_patched_vram, false, "lui $t0, 0x8050; sw $a0, 8($t0); jr $ra; nop"));
    const auto errors = load();
    ASSERT_TRUE(errors.empty()) << describe(errors);
    // Two entry hooks and one return hook sit on add_one and one entry hook on port_patched; the
    // two entry hooks share a slot, which gives three.
    EXPECT_EQ(context.hook_slots().size(), 3u) << "the two entry hooks share a slot";

    // One call of caller(5) must run each add_one hook once: the counter ends at 2 from the two
    // entry hooks, and the return hook records add_one's result of 6.
    EXPECT_EQ(call(mod_game::caller(), 5), 106u) << "the regenerated function keeps its result";
    EXPECT_EQ(word_at(0x80500000), 2u) << "both entry hooks ran once";
    EXPECT_EQ(word_at(0x80500004), 6u) << "the return hook saw the result";
    // port_patched(21) gives 42, and its hook saw a0 = 21.
    EXPECT_EQ(call(mod_game::port_patched(), 21), 42u) << "regenerated from the patch data";
    EXPECT_EQ(word_at(0x80500008), 21u);
}

// Hooking an address with no function and hooking a function that exists only as native code each
// fail with one error; these errors carry an empty mod id.
TEST_F(ModLoading, HooksOnMissingOrNativeFunctionsAreReported) {
    struct Case {
        std::uint32_t vram;
        std::string details;
    };
    const Case cases[] = {
        {mod_game::section_vram + 0x10,
         text(CodeModLoadError::HookedFunctionMissing) + ":section: 0x1000 func: 0x80000410"},
        {mod_game::native_only_vram, text(CodeModLoadError::FunctionNotHookable) + ":section: 0x1000 func: 0x80000800"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(mods_folder());
        std::filesystem::create_directories(mods_folder());
        add_code_mod("h", hooking(c.vram, false));
        const auto errors = load();
        ASSERT_EQ(errors.size(), 1u) << describe(errors);
        EXPECT_EQ(errors[0].mod_id, "");
        EXPECT_EQ(errors[0].error, ModLoadError::CodeLoadFailed);
        EXPECT_EQ(errors[0].details, c.details);
    }
}

// With rom_transform_flag set and no rom_transform given, the hook mod fails with
// HooksUnavailable; the later test that supplies a transform loads the same hook.
TEST_F(ModLoading, HooksNeedACartridgeImage) {
    add_code_mod("h", hooking(mod_game::add_one_vram, false));
    vexo::GameRegistration game{};
    game.mod_game_id = "varkon3";
    game.rom_transform_flag = 1;
    const auto errors = load(game);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].details, text(CodeModLoadError::HooksUnavailable));
}

TEST_F(ModLoading, ModsArePlacedOneAfterTheOtherWithTheirBss) {
    CodeMod first;
    // Twelve instructions, 48 bytes of code, to which the next line adds 0x10 of bss.
    first.add_function("jr $ra; nop; nop; nop; nop; nop; nop; nop; nop; nop; nop; nop");
    first.symbols.sections[0].bss_size = 0x10;
    CodeMod second;
    second.add_function("jr $ra; nop");
    add_code_mod("m1", first);
    add_code_mod("m2", second);
    ASSERT_TRUE(load().empty());
    // The scan decides the load order.
    const bool m1_first = context.get_mod_id(0) == "m1";
    const std::size_t m1 = m1_first ? 0 : 1;
    // Whichever mod is placed first starts at 0x81000000 and the other starts right after its
    // span, 0x440 for m1 with its larger code and bss and 0x410 for m2, so used_bytes is their
    // sum, 0x850.
    EXPECT_EQ(context.opened_mod(m1).placed_section_addresses[0], m1_first ? 0x81000000u : 0x81000410u);
    EXPECT_EQ(context.opened_mod(1 - m1).placed_section_addresses[0], m1_first ? 0x81000440u : 0x81000000u);
    EXPECT_EQ(used_bytes, 0x440u + 0x410u);
}

TEST_F(ModLoading, HostileSectionsAndRelocationsAreRefused) {
    // Each mod is broken in one way: a section declared as 0x100 bytes over an 8-byte binary, a
    // bss of 0x30000000 bytes, a relocation at offset 0x40000 far past the code, and one at offset
    // 2, off a word boundary.
    CodeMod past_image;
    past_image.add_function("jr $ra; nop");
    past_image.symbols.sections[0].size = 0x100;
    CodeMod past_rdram;
    past_rdram.add_function("jr $ra; nop");
    past_rdram.symbols.sections[0].bss_size = 0x30000000;
    CodeMod outside_word;
    outside_word.add_function("jr $ra; nop");
    outside_word.symbols.sections[0].relocs.push_back({0x40000, 2, 0, 0x80000000u});
    CodeMod unaligned_word;
    unaligned_word.add_function("jr $ra; nop; nop; nop");
    unaligned_word.symbols.sections[0].relocs.push_back({2, 2, 0, 0x80000000u});
    for (const CodeMod* code : {&past_image, &past_rdram, &outside_word, &unaligned_word}) {
        std::filesystem::remove_all(mods_folder());
        std::filesystem::create_directories(mods_folder());
        add_code_mod("bad", *code);
        const auto errors = load();
        ASSERT_EQ(errors.size(), 1u) << describe(errors);
        // All four are refused as a symbol file that failed to parse, and no memory is counted as
        // used for placement.
        EXPECT_EQ(errors[0].details, text(CodeModLoadError::SymbolFileParseFailed));
        EXPECT_EQ(used_bytes, 0u);
    }
}

TEST_F(ModLoading, ACodeFileDamagedAfterInstallationIsReportedAndNothingLoads) {
    CodeMod code;
    code.add_function(return_v0_plus_50);
    code.symbols.replacements.push_back({0, mod_game::section_rom, mod_game::add_one_vram, 0});
    PackageFiles files = code.files();
    files.emplace_back("mod.json", manifest_text("dmg", {{"display_name", "Damaged Mod"}}));
    const std::vector<std::uint8_t> installed = zip_bytes(files);
    write_bytes(mods_folder() / "dmg.vxm", installed);
    // The untouched package must load first, so the later failures come only from the altered
    // CRCs.
    ASSERT_TRUE(load().empty()) << "the package as installed loads";
    context.unload_mods();

    // Both files damaged once read as a mod without code, which loaded silently.
    const struct {
        std::vector<const char*> damaged;
        const char* named;
    } cases[] = {{{"mod_binary.bin"}, "mod_binary.bin"},
                 {{"mod_syms.bin"}, "mod_syms.bin"},
                 {{"mod_binary.bin", "mod_syms.bin"}, "mod_syms.bin"}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> damaged = installed;
        // alter_zip_entry adds 1 to the CRC in both the local and the central header of the named
        // entry, leaving the stored data intact.
        for (const char* name : c.damaged) alter_zip_entry(damaged, name, ZipEntryField::Crc, 1);
        write_bytes(mods_folder() / "dmg.vxm", damaged);
        const auto errors = load();
        ASSERT_EQ(errors.size(), 1u) << describe(errors);
        EXPECT_EQ(errors[0].mod_id, "dmg");
        EXPECT_EQ(errors[0].error, ModLoadError::CodeLoadFailed);
        // When both files are damaged, the report names mod_syms.bin.
        EXPECT_EQ(errors[0].details, text(CodeModLoadError::CodeFileUnreadable) + ":" + c.named);
        EXPECT_FALSE(context.mods_loaded());
        // caller(1) still returns the game's 102, so nothing of the failed mod patched add_one.
        EXPECT_EQ(call(mod_game::caller(), 1), 102u) << "the game function stays the game's";
    }
}

TEST_F(ModLoading, ARelocationAddsTheSectionsPlacement) {
    CodeMod code;
    code.add_function("jr $ra; nop");
    // The appended word 0x80F00004 sits at offset 8, right after the 8 bytes of jr and nop, and
    // the section size grows by 4 to cover it.
    code.binary.insert(code.binary.end(), {0x80, 0xF0, 0x00, 0x04});
    code.symbols.sections[0].size += 4;
    code.symbols.sections[0].relocs.push_back({8, 2, 0, 0x80000000u});
    add_code_mod("r", code);
    ASSERT_TRUE(load().empty());
    // With the section placed at 0x81000000, the relocated word reads 0x81000004.
    EXPECT_EQ(word_at(0x81000008), 0x81000004u);
}

TEST_F(ModLoading, SelectionFailuresAreReportedAndNothingStaysLoaded) {
    // Two mods with a patch.bps each conflict, and the error names the first one by its display
    // name, Patch One.
    add_folder_mod("p1", "p1", {{"display_name", "Patch One"}}, {{"patch.bps", "x"}});
    add_folder_mod("p2", "p2", {}, {{"patch.bps", "x"}});
    auto errors = load();
    ASSERT_EQ(errors.size(), 1u) << describe(errors);
    EXPECT_EQ(errors[0].error, ModLoadError::RomPatchConflict);
    EXPECT_EQ(errors[0].details, "conflicts with Patch One");

    std::filesystem::remove_all(mods_folder() / "p2");
    std::filesystem::remove_all(mods_folder() / "p1");
    add_folder_mod("a", "a", {{"version", "1.2.2"}});
    // b requires a at 1.2.3 while a is 1.2.2; its optional dependency on a mod that is absent adds
    // no second error.
    add_folder_mod("b", "b", {{"dependencies", {"a:1.2.3"}}, {"optional_dependencies", {"absent"}}});
    errors = load();
    ASSERT_EQ(errors.size(), 1u) << describe(errors);
    EXPECT_EQ(errors[0].error, ModLoadError::WrongDependencyVersion);
    EXPECT_EQ(errors[0].details, "requires mod \"a\" 1.2.3, got 1.2.2");
    EXPECT_FALSE(context.mods_loaded());
}

// The BPS patch turns the cartridge into 0x1000 bytes of 0xAB; it is refused as RomPatchInvalid,
// and get_rom keeps the unpatched size.
TEST_F(ModLoading, APatchWhoseResultCannotHoldTheBootCodeIsRefusedAndTheImageKept) {
    const std::vector<std::uint8_t> image = mod_game::cartridge();
    const std::vector<std::uint8_t> small(0x1000, 0xAB);
    add_folder_mod("p", "p", {}, {{"patch.bps", text_of(testkit::BpsBuilder(image.size(), small.size()).target_read(small).finish())}});
    const auto errors = load();
    ASSERT_EQ(errors.size(), 1u) << describe(errors);
    EXPECT_EQ(errors[0].error, ModLoadError::RomPatchInvalid);
    EXPECT_EQ(vexo::get_rom().size(), image.size());
}

// The game's transform gives an image whose add_one adds two.
std::vector<std::uint8_t> adding_two(std::span<const std::uint8_t> image) {
    std::vector<std::uint8_t> transformed(image.begin(), image.end());
    const std::uint32_t add_two = 0x24820002;  // addiu v0, a0, 2
    // add_one's ROM offset is its distance from the section start in vram, added to the section's
    // ROM offset.
    const std::size_t at = mod_game::section_rom + (mod_game::add_one_vram - mod_game::section_vram);
    // The word is written most significant byte first: shifts of 24, 16, 8 and 0 write 0x24, 0x82,
    // 0x00, 0x02.
    for (int i = 0; i < 4; ++i) transformed[at + i] = static_cast<std::uint8_t>(add_two >> (24 - 8 * i));
    return transformed;
}

TEST_F(ModLoading, HooksAreRegeneratedFromTheTransformedImageWhenTheGameAsksForIt) {
    add_code_mod("h", hooking(mod_game::add_one_vram, false));
    vexo::GameRegistration game{};
    game.mod_game_id = "varkon3";
    game.rom_transform_flag = 1;
    game.rom_transform = &adding_two;
    const auto errors = load(game);
    ASSERT_TRUE(errors.empty()) << describe(errors);
    // With the transform given, the hooked add_one is rebuilt from the transformed image, so
    // add_one(1) gives 3, and the counter shows the hook ran once.
    EXPECT_EQ(call(mod_game::add_one(), 1), 3u);
    EXPECT_EQ(word_at(0x80500000), 1u) << "the hook ran";
}

TEST_F(ModLoading, HooksAreRegeneratedFromThePatchedImage) {
    std::vector<std::uint8_t> patched = mod_game::cartridge();
    const std::uint32_t add_two = 0x24820002;  // addiu v0, a0, 2
    const std::size_t at = mod_game::section_rom + (mod_game::add_one_vram - mod_game::section_vram);
    for (int i = 0; i < 4; ++i) patched[at + i] = static_cast<std::uint8_t>(add_two >> (24 - 8 * i));
    const std::vector<std::uint8_t> changed(patched.begin() + at, patched.begin() + at + 4);
    // The BPS patch copies the first at bytes from the source, writes the four changed bytes and
    // copies the rest, so the target differs only in add_one's first instruction.
    const std::vector<std::uint8_t> patch = testkit::BpsBuilder(patched.size(), patched.size())
                                                .source_read(at)
                                                .target_read(changed)
                                                .source_read(patched.size() - at - 4)
                                                .finish();
    add_folder_mod("p", "p", {}, {{"patch.bps", text_of(patch)}});
    add_code_mod("h", hooking(mod_game::add_one_vram, false));
    const auto errors = load();
    ASSERT_TRUE(errors.empty()) << describe(errors);
    // The hooked add_one, rebuilt after the patch is applied, adds two, so 1 gives 3.
    EXPECT_EQ(call(mod_game::add_one(), 1), 3u);
}

}  // namespace
