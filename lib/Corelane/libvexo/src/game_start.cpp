// The "Game Start Thread": waits for a game to be chosen, prepares RDRAM for it, loads
// the mods and runs the game's entry function as the first game thread.
#include <atomic>

#include "ostrel/errors.hpp"
#include "ostrel/init.hpp"
#include "ostrel/threads.hpp"
#include "platform/signal_stack.hpp"
#include "vexo/boot_words.hpp"
#include "vexo/games.hpp"
#include "vexo/heap.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/memory.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rom.hpp"
#include "vexo/runtime_start.hpp"
#include "vexo/save.hpp"

namespace vexo {

namespace {

// The boot copy: the first MiB of game code, from cartridge offset 0x1000.
constexpr std::uint32_t boot_code_rom_offset = 0x1000;
constexpr std::uint32_t boot_code_size = 0x100000;
constexpr std::uint32_t mod_load_address = 0x81000000;

// What the console's boot code leaves for the game.
struct BootWord {
    std::uint32_t address;
    std::uint32_t value;
};
constexpr BootWord boot_words[] = {
    {boot_word::tv_type, 1},
    {boot_word::cartridge_base, 0xB0000000},
    {boot_word::reset_type, 0},
    {boot_word::memory_size, 0x00800000},
};

std::atomic<bool> entry_reached{false};

// The game's stored image, made the image in use; false when it is missing, does not
// match, or is too short to hold the boot code.
bool load_boot_image(const std::string& game_id) {
    if (!load_stored_rom(game_id)) return false;
    return get_rom().size() >= std::uint64_t{boot_code_rom_offset} + boot_code_size;
}

void write_boot_words(std::uint8_t* rdram) {
    for (const BootWord& word : boot_words) store_u32(rdram, word.address, word.value);
}

// Loads the game's mods; false (with the user told) when any failed to load.
bool load_game_mods(std::uint8_t* rdram, const GameRegistration& game, const std::string& game_mode,
                    std::uint32_t& used_bytes) {
    used_bytes = 0;
    if (game.mod_game_id.empty()) return true;
    std::vector<mods::ModLoadErrorEntry> errors;
    {
        std::lock_guard lock(mods::mods_mutex());
        errors = mods::mod_context().load_mods(game, game_mode, rdram, mod_load_address, used_bytes);
    }
    if (errors.empty()) return true;
    ostrel::show_error(describe_mod_load_errors(errors));
    return false;
}

void run_entry(std::uint8_t* rdram, MipsContext* ctx, MipsFunction entry) {
    entry_reached.store(true);
    try {
        entry(rdram, ctx);
    } catch (const ostrel::thread_terminated&) {
    }
}

}  // namespace

std::string describe_mod_load_errors(const std::vector<mods::ModLoadErrorEntry>& errors) {
    std::string text = "Error loading mods:\n\n";
    for (const mods::ModLoadErrorEntry& error : errors) {
        const std::optional<mods::ModDetails> details = mods::get_details_for_mod(error.mod_id);
        text += details ? details->display_name : error.mod_id;
        text += ": " + mods::error_to_string(error.error);
        if (!error.details.empty()) text += " (" + error.details + ")";
        text += "\n";
    }
    return text;
}

bool game_entry_reached() { return entry_reached.load(); }

void start_game(const std::string& game_id, const std::string& game_mode) {
    set_current_game(game_id, game_mode);
    std::lock_guard lock(mods::mods_mutex());
    mods::mod_context().set_latest_game_mode(game_mode);
}

bool run_game(std::uint8_t* rdram, MipsContext* ctx) {
    std::atomic<std::uint32_t>& status = game_status();
    std::uint32_t current = status.load();
    while (current == static_cast<std::uint32_t>(GameStatus::None)) {
        status.wait(current);
        current = status.load();
    }
    if (current != static_cast<std::uint32_t>(GameStatus::Running)) return true;

    // The id is gone when an exit request came right after the start.
    const std::optional<std::string> game_id = current_game_id();
    if (!game_id) {
        end_game_start();
        return false;
    }
    const GameRegistration* game = find_game(*game_id);
    if (game == nullptr || !load_boot_image(*game_id)) {
        ostrel::show_error("Error opening stored ROM! Please restart this program.");
        end_game_start();
        return false;
    }
    set_thread_setup(game->thread_setup);

    const auto entry_address = static_cast<std::uint32_t>(game->entry_vram);
    overlays::init_overlays();
    overlays::load_overlays(boot_code_rom_offset, entry_address, boot_code_size);
    copy_rom_to_rdram(rdram, game->entry_vram, cartridge_bus_base + boot_code_rom_offset, boot_code_size);
    overlays::load_patch_data(rdram, overlays::patch_section_vram);

    ctx->odd_fpr_base = reinterpret_cast<std::uint8_t*>(&ctx->fpr[0]) + 4;
    ctx->fpu_64bit_mode = 0;
    write_boot_words(rdram);
    if (game->on_init != nullptr) game->on_init(rdram, ctx);

    std::uint32_t mod_bytes = 0;
    if (!load_game_mods(rdram, *game, current_game_mode(), mod_bytes)) {
        end_game_start();
        return false;
    }
    init_heap(rdram, mod_load_address + mod_bytes);
    set_save_kind(game->save_kind);
    save::init_saving(rdram);

    run_entry(rdram, ctx, game->entry);
    return true;
}

void game_start_thread_func(std::uint8_t* rdram, ostrel::renderer::WindowHandle window) {
    const platform::AlternateSignalStack signal_stack;
    ostrel::set_native_thread_name("Game Start Thread");
    try {
        ostrel::init(rdram, window);
    } catch (...) {
        // The renderer could not start; the user has been told.
        ostrel::fatal_exit("lib/Corelane/libvexo/src/vexo", __LINE__, "game_start_thread_func", 1);
    }
    MipsContext ctx;
    reset_context(ctx);
    while (!run_game(rdram, &ctx)) {
    }
}

}  // namespace vexo
