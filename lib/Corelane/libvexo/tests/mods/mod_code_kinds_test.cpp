// The native form a loaded mod's code takes: an offline-compiled library beside an
// ".offline.vxm" package, or code translated at load; and a regeneration whose second
// pass fails.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "mod_game.hpp"
#include "vexo/overlays.hpp"

namespace {

using mod_game::CodeMod;
using vexo::mods::CodeModLoadError;

// Error details begin with this text, and any parameters are appended after ":".
std::string code_text(CodeModLoadError code) { return vexo::mods::error_to_string(code); }

// Four functions, the first exported as "entry", the second replacing add_one.
CodeMod offline_code() {
    CodeMod code;
    for (int i = 0; i < 4; ++i) code.add_function("jr $ra; nop");
    code.symbols.exports.push_back({"entry", 0});
    // Function 1 replaces the game's add_one. In the built library, function 1 is mod_func_1,
    // which returns 1.
    code.symbols.replacements.push_back({1, mod_game::section_rom, mod_game::add_one_vram, 0});
    return code;
}

class ModCodeKinds : public ModLoadTest {
protected:
    // Writes package x as "x.offline.vxm" holding the code files and the manifest. If
    // built_library is given, it is copied beside the package as "x.offline.so"; with null, no
    // library is present.
    void add_offline_package(const char* built_library) {
        PackageFiles files = offline_code().files();
        files.emplace_back("mod.json", manifest_text("x"));
        write_zip(mods_folder() / "x.offline.vxm", files);
        if (built_library != nullptr) std::filesystem::copy_file(built_library, mods_folder() / "x.offline.so");
    }
};

TEST_F(ModCodeKinds, AnOfflinePackageRunsTheLibraryBesideIt) {
    add_offline_package(MODS_OFFLINE);
    const auto errors = load();
    ASSERT_TRUE(errors.empty()) << errors[0].details;
    // caller returns 100 more than add_one: the original gives 102 for 1. Here the replacement
    // returns 1 whatever the argument, so the result is 101.
    EXPECT_EQ(call(mod_game::caller(), 7), 101u) << "add_one now runs the library's mod_func_1";
}

TEST_F(ModCodeKinds, OfflinePackagesThatCannotRunAreRefused) {
    struct Case {
        const char* built_library;
        bool hooked_by_another_mod;
        std::string details;
    };
    // The first case expects the full path of the library that is not there.
    const std::string library = (mods_folder() / "x.offline.so").string();
    const Case cases[] = {
        {nullptr, false, code_text(CodeModLoadError::OfflineLibraryLoadFailed) + ":" + library},
        {MODS_OFFLINE_V3, false, code_text(CodeModLoadError::DllApiVersionUnsupported) + ":x.offline.so:3"},
        {MODS_OFFLINE, true, code_text(CodeModLoadError::OfflineModFunctionHooked)},
    };
    // Cases: no library gives a load failure naming its path; a library built with API version 3
    // is refused with the file name and the version; another mod hooking add_one, the function
    // this package replaces, gives OfflineModFunctionHooked.
    for (const Case& c : cases) {
        std::filesystem::remove_all(mods_folder());
        std::filesystem::create_directories(mods_folder());
        add_offline_package(c.built_library);
        if (c.hooked_by_another_mod) {
            CodeMod hook;
            hook.symbols.hooks.push_back({hook.add_function("jr $ra; nop"), mod_game::section_rom, mod_game::add_one_vram, 0});
            add_code_mod("hook", hook);
        }
        const auto errors = load();
        ASSERT_EQ(errors.size(), 1u) << c.details;
        EXPECT_EQ(errors[0].mod_id, "x");
        EXPECT_EQ(errors[0].details, c.details);
        // Clears the loaded state so the next case starts from nothing.
        context.unload_mods();
    }
}

TEST_F(ModCodeKinds, AModWhoseCodeCannotBeTranslatedIsRefused) {
    CodeMod code;
    code.add_function("jr $ra; nop");
    // The branch in this second function makes translation fail, as the expected TranslationFailed
    // shows.
    code.add_function("beq $zero, $zero, 0x80F10000; nop; jr $ra; nop");
    add_code_mod("t", code);
    // Captures stderr so the failure's messages stay out of the test output.
    testing::internal::CaptureStderr();
    const auto errors = load();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].details, code_text(CodeModLoadError::TranslationFailed));
    // Checks that a failed translation leaves the mod with no code.
    EXPECT_EQ(context.opened_mod(0).code, nullptr) << "the partial code is not kept";
}

TEST_F(ModCodeKinds, ASecondRegenerationPassThatFailsLeavesNoRedirectIntoReleasedCode) {
    // Patch data that ends before the patch function's words: its regeneration fails.
    static const std::uint8_t short_patch_data[4] = {};
    // The patch data above is 4 bytes, shorter than this patch function, so its regeneration
    // fails.
    static const vexo::FunctionRecord patch_functions[] = {{mod_game::patch_double(), 0, 12}};
    static const vexo::SectionRecord patch_sections[] = {
        {0, vexo::overlays::patch_section_vram, 12, patch_functions, 1, nullptr, 0, 1}};
    vexo::overlays::register_patches(short_patch_data, sizeof(short_patch_data), patch_sections, 1);
    vexo::overlays::init_overlays();
    std::array<std::uint8_t, 16> before{};
    // Saves the first 16 bytes of add_one's native code, to check later that no redirect is left
    // in it.
    std::memcpy(before.data(), reinterpret_cast<const void*>(mod_game::add_one()), before.size());
    // One hook on add_one and one on port_patched_vram. As the comparison below shows, the first
    // pass writes a redirect into add_one before the second pass fails.
    for (const std::uint32_t vram : {mod_game::add_one_vram, mod_game::port_patched_vram}) {
        CodeMod hook;
        hook.symbols.hooks.push_back({hook.add_function("jr $ra; nop"), mod_game::section_rom, vram, 0});
        add_code_mod("hook" + std::to_string(vram), hook);
    }
    const auto errors = load();
    ASSERT_EQ(errors.size(), 1u);
    // The failure belongs to no single mod, so its mod_id is empty.
    EXPECT_EQ(errors[0].mod_id, "");
    EXPECT_EQ(errors[0].details, code_text(CodeModLoadError::InternalError));
    std::array<std::uint8_t, 16> after{};
    std::memcpy(after.data(), reinterpret_cast<const void*>(mod_game::add_one()), after.size());
    EXPECT_EQ(after, before) << "the first pass's redirect is undone";
    // add_one behaves as the original again: 100 + (1 + 1) = 102.
    EXPECT_EQ(call(mod_game::caller(), 1), 102u);
}

}  // namespace
