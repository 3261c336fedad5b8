// A whole game start with two enabled mods: the runtime loads them before the game's entry
// runs, and the entry's call into a game function reaches the first mod's replacement,
// which runs the second mod's entry hook and announces an event the second mod listens to;
// the hook calls the first mod's export.
#include <gtest/gtest.h>

#include <xxhash.h>

#include "mod_game.hpp"
#include "vexo/memory.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/runtime_start.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/save.hpp"

namespace {

using mod_game::CodeMod;

constexpr const char* game_id = "varkon3.mods.us";
// A prologue that saves ra on the stack, reaches the jal at instruction 2 (addiu, sw, jal) and
// then restores ra. Whatever text is appended runs after the call returns.
constexpr const char* calling_first_jal =
    "addiu $sp, $sp, -0x18; sw $ra, 0x14($sp); jal 0; nop; lw $ra, 0x14($sp); addiu $sp, $sp, 0x18;";
constexpr std::uint32_t jal_position = 2;

// The game's entry: calls the function that calls add_one and keeps what it returned.
void entry(std::uint8_t* rdram, MipsContext* ctx) {
    ctx->gpr[vexo::reg::sp] = 0xFFFFFFFF80400000ull;
    ctx->gpr[vexo::reg::a0] = 1;
    mod_game::caller()(rdram, ctx);
    // 0x80500014 lies in the marks region the fixture clears, so a value left by another test
    // cannot make this one pass.
    vexo::store_u32(rdram, 0x80500014, static_cast<std::uint32_t>(ctx->gpr[vexo::reg::v0]));
}

class ModGameStart : public ModLoadTest {
protected:
    // Writes the cartridge where the runtime looks for the stored ROM of game_id. It registers a
    // game whose rom_hash is that same image's XXH3 hash and whose entry is the function above.
    ModGameStart() {
        const std::vector<std::uint8_t> image = mod_game::cartridge();
        vexo::write_rom_file(vexo::stored_rom_path(game_id), image);
        vexo::GameRegistration game{};
        game.rom_hash = XXH3_64bits(image.data(), image.size());
        game.rom_title = "VARKON3";
        game.display_name = "Varkon 3 with mods";
        game.game_id = game_id;
        game.mod_game_id = "varkon3";
        game.save_kind = vexo::SaveKind::eeprom_512;
        game.is_enabled = true;
        game.entry_vram = static_cast<std::int32_t>(mod_game::section_vram);
        game.entry = &entry;
        vexo::register_game(game);
    }
    // Asks the runtime to exit and waits for the save thread. It then unloads the global context
    // under its mutex, before the base fixture's teardown handles its own context.
    ~ModGameStart() override {
        vexo::request_exit();
        vexo::save::join_saving_thread();
        std::lock_guard lock(vexo::mods::mods_mutex());
        vexo::mods::mod_context().unload_mods();
    }
};

// Trace: the entry sets a0 = 1 and calls caller, whose call to add_one lands on first's
// replacement. The replacement announces ping, whose callback in second stores 0x55 at 0x8050000C,
// and returns 1 + 50 = 51; caller adds 100, giving 151. The hook on add_one calls first's
// add_fifty with a0 = 1 and stores its 51 at 0x80500010.
TEST_F(ModGameStart, TheGameRunsWithItsModsBoundIn) {
    CodeMod first;
    const std::uint32_t replacement = first.add_function(
        std::string(calling_first_jal) + "addiu $v0, $a0, 50; jr $ra; nop", {{jal_position, 0, CodeMod::own_event_target}});
    const std::uint32_t add_fifty = first.add_function("addiu $v0, $a0, 50; jr $ra; nop");
    // Replaces the function at add_one_vram in the section at ROM offset section_rom.
    first.symbols.replacements.push_back({replacement, mod_game::section_rom, mod_game::add_one_vram, 0});
    first.symbols.exports.push_back({"add_fifty", add_fifty});
    first.symbols.events = {"ping"};
    CodeMod second;
    second.symbols.dependencies = {"first"};
    // Import 0 is first's add_fifty, and the hook's call below, with index 0 and import_target,
    // binds its jal to it.
    second.symbols.imports.push_back({"add_fifty", 0});
    // Gives second's dependency event 0 the name of first's ping event; the callback added below
    // listens on that index.
    second.symbols.dependency_events.push_back({"ping", 0});
    const std::uint32_t hook = second.add_function(
        std::string(calling_first_jal) + "lui $t0, 0x8050; sw $v0, 0x10($t0); jr $ra; nop",
        {{jal_position, 0, CodeMod::import_target}});
    second.symbols.hooks.push_back({hook, mod_game::section_rom, mod_game::add_one_vram, 0});
    const std::uint32_t listener =
        second.add_function("lui $t0, 0x8050; addiu $t1, $zero, 0x55; sw $t1, 0xC($t0); jr $ra; nop");
    second.symbols.callbacks.push_back({0, listener});
    add_code_mod("first", first);
    // The manifest also lists first as a dependency, matching the dependencies in the symbol file.
    add_code_mod("second", second, {{"dependencies", {"first"}}});
    {
        // Prepares the global context the runtime loads from: the game id and list file path, then
        // a scan of the mods folder and the list applied over it.
        std::lock_guard lock(vexo::mods::mods_mutex());
        vexo::mods::ModContext& global = vexo::mods::mod_context();
        global.register_game("varkon3");
        global.set_mod_list_path(data / "mods.json");
        testing::internal::CaptureStdout();
        global.scan_mod_folder(mods_folder());
        // The scan's output is captured and thrown away.
        testing::internal::GetCapturedStdout();
        global.apply_mod_list_config();
    }

    vexo::start_game(game_id, "");
    MipsContext ctx{};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Both streams are captured around run_game, so the loading lines can be searched and any text
    // on stderr fails the test.
    const bool started = vexo::run_game(rdram, &ctx);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string lines = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    EXPECT_EQ(errors, "");
    EXPECT_NE(lines.find("Loading mod first\n"), std::string::npos) << lines;
    EXPECT_EQ(word_at(0x80500014), 151u) << "the game's direct call reached the replacement";
    EXPECT_EQ(word_at(0x80500010), 51u) << "the entry hook ran and called the first mod's export";
    EXPECT_EQ(word_at(0x8050000C), 0x55u) << "the event callback ran";
}

}  // namespace
