/*
 * Builds the synthetic game that the mod loading tests run against. It has four native game
 * functions registered as one section, a port patch section whose MIPS words are assembled on
 * first use, a cartridge image carrying the MIPS words of two of the functions, and code mods
 * assembled from text. Before each test the ModLoadTest fixture clears the RDRAM regions in use,
 * registers sections and patches, loads overlays and installs the cartridge. It undoes the mods,
 * registrations and ROM after the test. load() scans, loads mods into RDRAM at load_address and
 * keeps what they printed; call() runs a native function with a0 and sp set and returns v0.
 */
#include "mod_game.hpp"

#include <cstring>

#include "assembler.hpp"
#include "testkit/cartridge.hpp"
#include "vexo/game_function.hpp"
#include "vexo/hooks.hpp"
#include "vexo/memory.hpp"
#include "vexo/mods/mod_events.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"
#include "vexo/rom.hpp"

namespace mod_game {

namespace {

using vexo::reg::a0;
using vexo::reg::v0;

VEXO_GAME_FUNCTION_ATTRIBUTES void game_add_one(std::uint8_t*, MipsContext* ctx) { ctx->gpr[v0] = ctx->gpr[a0] + 1; }

VEXO_GAME_FUNCTION_ATTRIBUTES void game_caller(std::uint8_t* rdram, MipsContext* ctx) {
    game_add_one(rdram, ctx);
    ctx->gpr[v0] += 100;
}

VEXO_GAME_FUNCTION_ATTRIBUTES void game_patch_double(std::uint8_t*, MipsContext* ctx) {
    ctx->gpr[v0] = ctx->gpr[a0] * 2;
}

VEXO_GAME_FUNCTION_ATTRIBUTES void game_native_only(std::uint8_t*, MipsContext* ctx) { ctx->gpr[v0] = 0x4E; }

constexpr std::uint32_t patch_vram = vexo::overlays::patch_section_vram;

// Each record pairs a native function with its offset from section_vram and a size. The two
// records with size 12 match three-instruction sequences: add_one's on the cartridge, and
// port_patched's both on the cartridge and in the patch data. caller and native_only have size 0
// and no words.
const vexo::FunctionRecord game_functions[] = {
    {&game_add_one, add_one_vram - section_vram, 12},
    {&game_caller, caller_vram - section_vram, 0},
    {&game_patch_double, port_patched_vram - section_vram, 12},
    {&game_native_only, native_only_vram - section_vram, 0},
};
// Filled in by the ModLoadTest constructor rather than here, so every test sets it again before
// registering.
vexo::SectionRecord game_sections[1];
const vexo::FunctionRecord patch_functions[] = {{&game_patch_double, 0, 12}};
// The single patch section lists patch_functions, whose one record places game_patch_double at
// offset 0 with size 12, the length of the assembled patch words.
const vexo::SectionRecord patch_sections[] = {{0, patch_vram, 12, patch_functions, 1, nullptr, 0, 1}};
const std::int32_t overlay_indices[] = {-1};

// MIPS words are kept big-endian, so each word becomes four bytes, high byte first; the word
// 0x03E00008 gives 03 E0 00 08.
std::vector<std::uint8_t> big_endian_bytes(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t word : words) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    return bytes;
}

// Built once and held in a static, so the pointer handed to register_patches stays valid for the
// rest of the process.
const std::vector<std::uint8_t>& patch_data() {
    static const std::vector<std::uint8_t> data =
        big_endian_bytes(mipsweave_test::assemble(patch_vram, "sll $v0, $a0, 1; jr $ra; nop"));
    return data;
}

// RDRAM is reserved once per process and reused by every fixture, which is why the constructor
// clears the regions the tests use.
std::uint8_t* process_rdram() {
    static std::uint8_t* rdram = vexo::reserve_rdram();
    return rdram;
}

}  // namespace

MipsFunction add_one() { return &game_add_one; }
MipsFunction caller() { return &game_caller; }
MipsFunction port_patched() { return &game_patch_double; }
// port_patched and patch_double both return game_patch_double, the native function registered for
// port_patched's vram and in the patch section.
MipsFunction patch_double() { return &game_patch_double; }

MipsFunction game_function(std::uint32_t vram) { return vexo::overlays::get_function_in_section_at(section_rom, vram); }

std::vector<std::uint8_t> cartridge() {
    std::vector<std::uint8_t> image = testkit::make_cartridge_image(0x180000, "VARKON3");
    const auto put = [&](std::uint32_t vram, std::string_view source) {
        const std::vector<std::uint8_t> bytes = big_endian_bytes(mipsweave_test::assemble(vram, source));
        // Writes at the function's ROM position, section_rom + (vram - section_vram); for add_one
        // that is 0x1000 + 0x100 = 0x1100.
        std::memcpy(image.data() + section_rom + (vram - section_vram), bytes.data(), bytes.size());
    };
    put(add_one_vram, "addiu $v0, $a0, 1; jr $ra; nop");
    put(port_patched_vram, "sll $v0, $a0, 1; jr $ra; nop");
    return image;
}

// Starts with one empty section at the mod's vram, and add_function always appends to section 0.
CodeMod::CodeMod() { symbols.sections.emplace_back().vram = vram; }

std::uint32_t CodeMod::add_function(std::string_view source, std::vector<Call> calls) {
    mipsweave_test::SymbolSection& section = symbols.sections[0];
    // A function starts where the section currently ends, so functions sit back to back. A
    // three-instruction function added first takes offsets 0 to 11, and the next one starts at 12.
    const std::uint32_t offset = section.size;
    const std::vector<std::uint8_t> bytes = big_endian_bytes(mipsweave_test::assemble(vram + offset, source));
    binary.insert(binary.end(), bytes.begin(), bytes.end());
    section.size += static_cast<std::uint32_t>(bytes.size());
    section.funcs.push_back({offset, static_cast<std::uint32_t>(bytes.size())});
    // Each call becomes a 4-byte relocation at the jal's byte offset. A jal at instruction 2 of a
    // function at offset 12 is relocated at 12 + 4*2 = 20.
    for (const Call& call : calls) section.relocs.push_back({offset + 4 * call.instruction, 4, call.index, call.target});
    return static_cast<std::uint32_t>(section.funcs.size() - 1);
}

PackageFiles CodeMod::files() const {
    return {{"mod_syms.bin", text_of(symbols.build())}, {"mod_binary.bin", text_of(binary)}};
}

}  // namespace mod_game

ModLoadTest::ModLoadTest() : rdram(mod_game::process_rdram()) {
    // Clears the mod load area and the marks region, since the shared RDRAM keeps whatever earlier
    // tests wrote.
    vexo::fill_rdram(rdram, mod_game::load_address, 0, 0x100000);
    vexo::fill_rdram(rdram, mod_game::marks_address, 0, 0x100);
    vexo::overlays::reset_registrations();
    // Describes one 0x1000-byte section at section_rom and section_vram holding the four
    // game_functions.
    mod_game::game_sections[0] = {mod_game::section_rom, mod_game::section_vram, 0x1000, mod_game::game_functions,
                                  4, nullptr, 0, 0};
    vexo::overlays::register_sections({mod_game::game_sections, 1, 2}, {mod_game::overlay_indices, 1});
    vexo::overlays::register_patches(mod_game::patch_data().data(), mod_game::patch_data().size(),
                                     mod_game::patch_sections, 1);
    vexo::overlays::init_overlays();
    vexo::overlays::load_overlays(mod_game::section_rom, mod_game::section_vram, 0x1000);
    vexo::set_rom_contents(mod_game::cartridge());
}

ModLoadTest::~ModLoadTest() {
    // Unloads the mods first, then drops the section registrations and empties the ROM, leaving
    // nothing for the next test's constructor to trip over.
    context.unload_mods();
    vexo::overlays::reset_registrations();
    vexo::set_rom_contents({});
}

void ModLoadTest::add_code_mod(const std::string& id, const mod_game::CodeMod& code, const nlohmann::json& changes,
                               const PackageFiles& files) {
    PackageFiles all = code.files();
    all.insert(all.end(), files.begin(), files.end());
    add_folder_mod(id, id, changes, all);
}

std::vector<vexo::mods::ModLoadErrorEntry> ModLoadTest::load(const vexo::GameRegistration& game) {
    scan();
    // Anything printed while loading goes into printed instead of the test log.
    testing::internal::CaptureStdout();
    std::vector<vexo::mods::ModLoadErrorEntry> errors =
        context.load_mods(game, "", rdram, mod_game::load_address, used_bytes);
    printed = testing::internal::GetCapturedStdout();
    return errors;
}

std::vector<vexo::mods::ModLoadErrorEntry> ModLoadTest::load() {
    // Only mod_game_id is set; every other registration field keeps its default.
    vexo::GameRegistration game{};
    game.mod_game_id = "varkon3";
    return load(game);
}

std::uint64_t ModLoadTest::call(MipsFunction function, std::uint64_t a0) {
    MipsContext ctx{};
    vexo::reset_context(ctx);
    ctx.gpr[vexo::reg::a0] = a0;
    // The stack pointer is 0x80400000 in sign-extended 64-bit form, so mod code that pushes onto
    // the stack writes inside RDRAM.
    ctx.gpr[vexo::reg::sp] = 0xFFFFFFFF80400000ull;
    function(rdram, &ctx);
    return ctx.gpr[vexo::reg::v0];
}

std::uint32_t ModLoadTest::word_at(std::uint32_t address) const { return vexo::load_u32(rdram, address); }
