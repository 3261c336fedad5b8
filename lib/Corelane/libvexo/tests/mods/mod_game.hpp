#pragma once
// A synthetic game for loading mods: one code section with native functions (and their
// MIPS words on a synthetic cartridge), a port patch section, RDRAM, and code mods built
// from assembly with their symbol files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mod_context_fixture.hpp"
#include "symbol_file_builder.hpp"
#include "vexo/games.hpp"
#include "vexo/mips_context.hpp"

namespace mod_game {

inline constexpr std::uint32_t section_rom = 0x1000;
inline constexpr std::uint32_t section_vram = 0x80000400;
// Game functions by vram: v0 = a0 + 1 (MIPS words too); calls add_one and adds 100
// (native only); v0 = a0 * 2, replaced by the port's patch function (MIPS words in the
// patch data); native only.
inline constexpr std::uint32_t add_one_vram = section_vram + 0x100;
inline constexpr std::uint32_t caller_vram = section_vram + 0x200;
inline constexpr std::uint32_t port_patched_vram = section_vram + 0x300;
inline constexpr std::uint32_t native_only_vram = section_vram + 0x400;
inline constexpr std::uint32_t load_address = 0x81000000;
// Where the tests' mod code leaves its marks; cleared for every case.
inline constexpr std::uint32_t marks_address = 0x80500000;

MipsFunction add_one();
MipsFunction caller();
MipsFunction port_patched();
// The port's patch function standing in for port_patched.
MipsFunction patch_double();

// Native function at a game vram of the section.
MipsFunction game_function(std::uint32_t vram);

// The cartridge image holding the section's MIPS words.
std::vector<std::uint8_t> cartridge();

// A mod's code: one section, functions appended from assembly.
class CodeMod {
public:
    struct Call {
        std::uint32_t instruction;  // position of the jal in the function
        std::uint32_t index;        // import or event index, or game section offset
        std::uint32_t target;       // import, own event, or a game section's ROM offset
    };
    static constexpr std::uint32_t import_target = 0xFFFFFFFE;
    static constexpr std::uint32_t own_event_target = 0xFFFFFFFD;
    static constexpr std::uint32_t vram = 0x80F00000;

    CodeMod();
    // Returns the function index.
    std::uint32_t add_function(std::string_view source, std::vector<Call> calls = {});
    PackageFiles files() const;

    mipsweave_test::SymbolFile symbols;
    std::vector<std::uint8_t> binary;
};

}  // namespace mod_game

// The mod context fixture over the synthetic game: its sections and patch data
// registered, its image in use, RDRAM reserved once per process.
class ModLoadTest : public ModContextTest {
protected:
    ModLoadTest();
    ~ModLoadTest() override;

    void add_code_mod(const std::string& id, const mod_game::CodeMod& code,
                      const nlohmann::json& changes = nlohmann::json::object(), const PackageFiles& files = {});
    // Scans and loads; the lines printed are kept in `printed`.
    std::vector<vexo::mods::ModLoadErrorEntry> load(const vexo::GameRegistration& game);
    std::vector<vexo::mods::ModLoadErrorEntry> load();
    // Calls a native function with a0 and sp set; returns v0.
    std::uint64_t call(MipsFunction function, std::uint64_t a0);
    std::uint32_t word_at(std::uint32_t address) const;

    std::uint8_t* rdram;
    std::uint32_t used_bytes = 0;
    std::string printed;
};
