// Code handles over offline-compiled libraries, native libraries of mods, and the binding
// of calls into game functions.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembler.hpp"
#include "mipsweave/context.hpp"
#include "mipsweave/mod_symbols.hpp"
#include "scratch_folder.hpp"
#include "symbol_file_builder.hpp"
#include "vexo/mods/code_handle.hpp"
#include "vexo/mods/live_code_handle.hpp"
#include "vexo/mods/native_library.hpp"
#include "vexo/mods/opened_mod.hpp"
#include "vexo/overlays.hpp"

namespace {

namespace fs = std::filesystem;
using vexo::mods::CodeModLoadError;

// A Context of `count` functions; the first is exported as "entry", the rest unnamed.
Mipsweave::Context offline_context(std::size_t count) {
    Mipsweave::Context context;
    context.sections.resize(2);
    context.functions.resize(count);
    context.functions[0].name = "entry";
    return context;
}

// RTLD_NOLOAD only finds a library this process already has open, so the lookup sees the copy the
// code handle loaded; dlclose drops just the reference this dlopen added.
void* library_symbol(const fs::path& path, const char* name) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    void* symbol = handle == nullptr ? nullptr : dlsym(handle, name);
    if (handle != nullptr) dlclose(handle);
    return symbol;
}

// Only its address matters: the test checks that the library's trigger variable holds it.
void fake_trigger(std::uint8_t*, MipsContext*, std::uint32_t) {}
// Leaves 0x77 in v1, so a call that reached this import can be seen in the context.
void import_target(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v1] = 0x77; }

TEST(OfflineCodeHandle, BindsEveryFunctionAndWritesTheInputsIntoTheLibrary) {
    const std::int32_t reference_addresses[1] = {0};
    vexo::mods::ModCodeHandleInputs inputs;
    inputs.base_event_index = 9;
    inputs.trigger_event = &fake_trigger;
    inputs.reference_section_addresses = reference_addresses;
    const Mipsweave::Context context = offline_context(4);
    vexo::mods::DynamicLibraryCodeHandle handle(MODS_OFFLINE, context, inputs);
    ASSERT_TRUE(handle.good());
    EXPECT_EQ(handle.get_api_version(), 1u);
    EXPECT_EQ(handle.get_base_event_index(), 9u);

    EXPECT_EQ(reinterpret_cast<void*>(std::get<MipsFunction>(handle.get_function_handle(3))),
              library_symbol(MODS_OFFLINE, "mod_func_3"))
        << "an unnamed function is found as mod_func_ and its index";
    // The handle writes its inputs into the library's own globals, so the exported variables hold
    // the very trigger pointer and reference array passed in.
    EXPECT_EQ(*static_cast<void**>(library_symbol(MODS_OFFLINE, "vexo_trigger_event")),
              reinterpret_cast<void*>(&fake_trigger));
    EXPECT_EQ(*static_cast<const std::int32_t**>(library_symbol(MODS_OFFLINE, "reference_section_addresses")),
              reference_addresses);
    // Section addresses land in the library's section_addresses array at the given index.
    handle.set_local_section_address(1, 0x81000440);
    EXPECT_EQ(static_cast<std::int32_t*>(library_symbol(MODS_OFFLINE, "section_addresses"))[1], 0x81000440);

    handle.set_imported_function(0, &import_target);
    MipsContext ctx{};
    // Function 0 is entry, which is expected to call import 0, now bound to import_target.
    std::get<MipsFunction>(handle.get_function_handle(0))(nullptr, &ctx);
    EXPECT_EQ(ctx.gpr[vexo::reg::v1], 0x77u) << "the exported function calls its bound import";
    // A default FunctionHandle holds no MipsFunction, and binding it must throw.
    EXPECT_THROW(handle.set_imported_function(1, vexo::mods::FunctionHandle{}), std::bad_variant_access);
}

TEST(OfflineCodeHandle, IsRefusedWithoutAFunctionOrADataExportOrALibrary) {
    const vexo::mods::ModCodeHandleInputs inputs;
    const Mipsweave::Context five = offline_context(5);
    EXPECT_FALSE(vexo::mods::DynamicLibraryCodeHandle(MODS_OFFLINE, five, inputs).good()) << "no mod_func_4";
    const Mipsweave::Context four = offline_context(4);
    EXPECT_FALSE(vexo::mods::DynamicLibraryCodeHandle(MODS_OFFLINE_NO_SECTIONS, four, inputs).good())
        << "every function is there, section_addresses is not";
    // A path that does not exist cannot be opened and is refused the same way.
    EXPECT_FALSE(vexo::mods::DynamicLibraryCodeHandle("/nonexistent/x.offline.so", four, inputs).good());
}

// 0x7AB in v0 marks calls that reached this table entry.
void table_function(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] = 0x7AB; }

TEST(PrecompiledCodeHandle, ServesItsTableAndIsGoodOnlyForTheSameFunctionCount) {
    const MipsFunction functions[2] = {&table_function, &import_target};
    MipsFunction imported[1] = {};
    MipsFunction references[1] = {};
    std::uint32_t base_event_index = 0;
    const std::int32_t* reference_sections = nullptr;
    std::int32_t section_addresses[2] = {};
    // Besides the count and functions, the table holds the places where the handle writes its
    // inputs: imports, references, base event index, game reference sections and section
    // addresses.
    const vexo::mods::PrecompiledCodeTable table{2, functions, imported, references, &base_event_index,
                                                 &reference_sections, section_addresses};
    const std::int32_t game_sections[1] = {0};
    vexo::mods::ModCodeHandleInputs inputs;
    inputs.base_event_index = 4;
    inputs.reference_section_addresses = game_sections;
    const Mipsweave::Context two = offline_context(2);
    vexo::mods::PrecompiledCodeHandle handle(table, two, inputs);
    EXPECT_TRUE(handle.good());
    // Checked right after construction: the handle has already written the inputs through the
    // table's pointers.
    EXPECT_EQ(base_event_index, 4u);
    EXPECT_EQ(reference_sections, game_sections);
    handle.set_imported_function(0, &import_target);
    EXPECT_EQ(imported[0], &import_target);
    handle.set_local_section_address(1, 0x81000440);
    EXPECT_EQ(section_addresses[1], 0x81000440);
    EXPECT_EQ(std::get<MipsFunction>(handle.get_function_handle(0)), &table_function);
    const Mipsweave::Context three = offline_context(3);
    // A context of three functions against a table of two leaves the handle not good.
    EXPECT_FALSE(vexo::mods::PrecompiledCodeHandle(table, three, inputs).good());
}

TEST(LiveCodeHandle, StopsAtTheFirstFunctionItCannotTranslate) {
    mipsweave_test::SymbolFile symbols;
    symbols.sections.emplace_back().vram = 0x80F00000;
    std::vector<std::uint8_t> binary;
    // Four functions placed back to back, 8 + 8 + 16 + 8 = 40 bytes. The third branches to
    // 0x80F10000, far past the 40-byte section, so it cannot be translated.
    for (const char* source : {"jr $ra; nop", "jr $ra; nop", "beq $zero, $zero, 0x80F10000; nop; jr $ra; nop",
                               "jr $ra; nop"}) {
        const auto offset = static_cast<std::uint32_t>(binary.size());
        for (std::uint32_t word : mipsweave_test::assemble(0x80F00000 + offset, source)) {
            // Each word is stored most significant byte first.
            for (int shift = 24; shift >= 0; shift -= 8) binary.push_back(static_cast<std::uint8_t>(word >> shift));
        }
        // Records the function's start offset and its length in bytes.
        symbols.sections[0].funcs.push_back({offset, static_cast<std::uint32_t>(binary.size()) - offset});
    }
    symbols.sections[0].size = static_cast<std::uint32_t>(binary.size());
    Mipsweave::Context context;
    ASSERT_EQ(Mipsweave::parse_mod_symbols(symbols.build(), binary, {}, context), Mipsweave::ModSymbolsError::Good);
    // Captures the translator's console output to keep the test log quiet; the captured text is
    // discarded.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const vexo::mods::LiveTranslatorCodeHandle handle(context, vexo::mods::runtime_code_inputs(0), {}, {}, {}, false);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(handle.good());
    EXPECT_EQ(handle.translated_functions(), 2u) << "nothing after the failing function is translated";
}

// Game section 0 with two functions, for the calls the mods bind by reference.
class ReferenceSymbols : public ::testing::Test {
protected:
    // Clearing first keeps registrations from other tests out, and the destructor clears again so
    // none are left behind. init_overlays runs only once section 0 is registered.
    ReferenceSymbols() {
        vexo::overlays::reset_registrations();
        vexo::overlays::register_sections({sections_, 1, 1}, {overlay_indices_, 1});
        vexo::overlays::init_overlays();
    }
    ~ReferenceSymbols() override { vexo::overlays::reset_registrations(); }

    static void first(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] = 1; }
    static void second(std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] = 2; }

    // A section of the mod whose relocations are reference calls (type 4).
    static Mipsweave::Context calls(std::vector<std::pair<std::uint16_t, std::uint32_t>> targets) {
        // Relocations keep the order of targets, which is the order
        // populate_reference_symbol_table walks and fills slots in.
        Mipsweave::Context context;
        context.sections.resize(1);
        for (const auto& [section, offset] : targets) {
            context.sections[0].relocs.push_back(
                {.target_offset = offset, .target_section = section, .type = Mipsweave::reloc_mips_26, .is_reference = true});
        }
        return context;
    }

    // first starts at offset 0x0 and second at 0x20, so reference calls to those offsets of
    // section 0 resolve to them.
    const vexo::FunctionRecord functions_[2] = {{&first, 0x0, 0x10}, {&second, 0x20, 0x10}};
    vexo::SectionRecord sections_[1] = {{0x1000, 0x80000400, 0x100, functions_, 2, nullptr, 0, 0}};
    const std::int32_t overlay_indices_[1] = {-1};
};

TEST_F(ReferenceSymbols, FillSlotsInWalkOrderSkippingImportsAndEvents) {
    // Walk: (0, 0x20) gives second to slot 0, the import is skipped, (0, 0x0) gives first to slot
    // 1, and the event is skipped.
    Mipsweave::Context context = calls({{0, 0x20}, {Mipsweave::section_index_import, 0}, {0, 0x0},
                                        {Mipsweave::section_index_event, 1}});
    // A plain relocation to offset 0 points at first too, yet takes no slot.
    context.sections[0].relocs.push_back({.target_offset = 0, .target_section = 0, .type = Mipsweave::reloc_mips_26});
    MipsFunction table[3] = {};
    std::string error;
    EXPECT_EQ(vexo::mods::populate_reference_symbol_table(context, table, error), CodeModLoadError::Good);
    EXPECT_EQ(table[0], &second);
    EXPECT_EQ(table[1], &first);
    EXPECT_EQ(table[2], nullptr) << "neither imports, events nor non-reference relocations take a slot";
}

TEST_F(ReferenceSymbols, ACallIntoNoFunctionNamesItsSectionAndOffset) {
    // Only section 0 is registered, so section 0x2a has no function at 0x1f0.
    const Mipsweave::Context context = calls({{0, 0x0}, {0x2a, 0x1f0}});
    MipsFunction table[2] = {};
    std::string error;
    EXPECT_EQ(vexo::mods::populate_reference_symbol_table(context, table, error),
              CodeModLoadError::ReferenceSymbolMissing);
    // The section is printed in hex without a prefix, the offset with 0x.
    EXPECT_EQ(error, "section: 2a func offset: 0x1f0");
}

class NativeLibraries : public ::testing::Test {
protected:
    vexo::mods::OpenedMod mod_with(std::vector<vexo::mods::NativeLibraryManifest> libraries) {
        vexo::mods::ModManifest manifest;
        manifest.mod_id = "m";
        // The mod root is folder/m.vxm, so libraries are looked for in the scratch folder beside
        // it.
        manifest.mod_root_path = folder / "m.vxm";
        manifest.native_libraries = std::move(libraries);
        const std::vector<vexo::mods::ModContentType> no_content_types;
        return vexo::mods::OpenedMod(no_content_types, std::move(manifest), vexo::config::Config("m", "m", false),
                                     std::vector<std::uint64_t>(), std::vector<std::uint64_t>(),
                                     std::vector<std::uint8_t>());
    }
    void place(const char* built, const std::string& name) {
        // Overwriting lets each case replace util.so with a different build.
        fs::copy_file(built, folder / (name + ".so"), fs::copy_options::overwrite_existing);
    }
    // Loads every listed library in order, as loading a mod's code does.
    CodeModLoadError load(vexo::mods::OpenedMod& mod, std::string& error) {
        // Stops at the first failing library and returns its code, with error as that call left
        // it.
        for (const auto& library : mod.manifest.native_libraries) {
            const CodeModLoadError result = vexo::mods::load_native_library(mod, library, error);
            if (result != CodeModLoadError::Good) return result;
        }
        return CodeModLoadError::Good;
    }

    ScratchFolder folder;
};

TEST_F(NativeLibraries, ExportsAreResolvedFromTheLibraryBesideThePackage) {
    place(MODS_UTIL_V1, "util");
    vexo::mods::OpenedMod mod = mod_with({{"util", {"init", "step"}}});
    std::string error;
    ASSERT_EQ(load(mod, error), CodeModLoadError::Good) << error;
    ASSERT_EQ(mod.native_export_map.size(), 2u);
    MipsContext ctx{};
    mod.native_export_map.at("init")(nullptr, &ctx);
    // The value init leaves in v0 shows the call ran code from the placed library.
    EXPECT_EQ(ctx.gpr[vexo::reg::v0], 0x1417u);
    vexo::mods::FunctionHandle found;
    EXPECT_TRUE(mod.get_export_function("step", found)) << "native exports are the mod's exports too";
}

TEST_F(NativeLibraries, FailuresGiveTheirCodeAndText) {
    struct Case {
        const char* built;  // placed as util.so; null: no library
        std::vector<vexo::mods::NativeLibraryManifest> libraries;
        CodeModLoadError result;
        std::string text;
    };
    // A missing file names the file, and an unsupported version follows it after a colon. A
    // missing export reads library:export. A duplicate names the export, even when the second copy
    // is in another library.
    const Case cases[] = {
        {nullptr, {{"util", {"init"}}}, CodeModLoadError::ModLibraryLoadFailed, "util.so"},
        {MODS_UTIL_V2, {{"util", {"init"}}}, CodeModLoadError::DllApiVersionUnsupported, "util.so:2"},
        {MODS_UTIL_UNVERSIONED, {{"util", {"init"}}}, CodeModLoadError::DllApiVersionMissing, "util.so"},
        {MODS_UTIL_V1, {{"util", {"init", "init"}}}, CodeModLoadError::DuplicateExports, "init"},
        {MODS_UTIL_V1, {{"util", {"step", "absent"}}}, CodeModLoadError::NativeExportNotFound, "util:absent"},
        {MODS_UTIL_V1, {{"util", {"init"}}, {"other", {"init"}}}, CodeModLoadError::DuplicateExports, "init"},
        {MODS_UTIL_V1, {{"../util", {"init"}}}, CodeModLoadError::ModLibraryLoadFailed, "../util"},
        {MODS_UTIL_V1, {{"sub/util", {"init"}}}, CodeModLoadError::ModLibraryLoadFailed, "sub/util"},
        {MODS_UTIL_V1, {{"..", {"init"}}}, CodeModLoadError::ModLibraryLoadFailed, ".."},
    };
    // other.so and sub/util.so exist before the loop, so the two-library case can load other. The
    // sub/util case is refused for its path, not for a missing file.
    place(MODS_UTIL_V1, "other");
    fs::create_directories(folder / "sub");
    place(MODS_UTIL_V1, "sub/util");
    for (const Case& c : cases) {
        // util.so is removed each round so the null case finds no library and no earlier build
        // carries over.
        fs::remove(folder / "util.so");
        if (c.built != nullptr) place(c.built, "util");
        vexo::mods::OpenedMod mod = mod_with(c.libraries);
        std::string error;
        EXPECT_EQ(load(mod, error), c.result) << c.text;
        EXPECT_EQ(error, c.text);
    }
}

TEST(ApiVersion, OnlyVersionOneIsGood) {
    std::string text;
    // After no_api_version the text is still empty; an unsupported version puts its number, here
    // "0", in it.
    EXPECT_EQ(vexo::mods::validate_api_version(1, text), CodeModLoadError::Good);
    EXPECT_EQ(vexo::mods::validate_api_version(vexo::mods::no_api_version, text), CodeModLoadError::DllApiVersionMissing);
    EXPECT_EQ(text, "");
    EXPECT_EQ(vexo::mods::validate_api_version(0, text), CodeModLoadError::DllApiVersionUnsupported);
    EXPECT_EQ(text, "0");
}

}  // namespace
