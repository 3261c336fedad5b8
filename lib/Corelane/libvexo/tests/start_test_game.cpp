/*
 * Builds a synthetic game for start-up tests: a cartridge image made once, written as the stored
 * image into the data folder, two code sections with one native function each, a patch blob and a
 * game registration. install_game sets the data folder first, so the image is written into it,
 * then registers sections, patches and the game. The section and function records live at
 * namespace scope, so each call to install_game overwrites them. map_game_section is what the
 * game's on_init calls to bring in the second section.
 */
#include "start_test_game.hpp"

#include <fstream>
#include <stdexcept>

#include <xxhash.h>

#include "testkit/cartridge.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"
#include "vexo/rom.hpp"

namespace start_test {

namespace {

// The boot section runs from ROM offset 0x1000 for 0x100000 bytes, ending at 0x101000, where the
// mapped section begins.
constexpr std::uint32_t boot_section_size = 0x100000;

vexo::FunctionRecord boot_functions[1];
vexo::FunctionRecord mapped_functions[1];
vexo::SectionRecord sections[2];

void write_stored_image(const std::filesystem::path& path, const std::vector<std::uint8_t>& image) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!stream) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

const std::vector<std::uint8_t>& cartridge_image() {
    // Built on first use and shared by every caller; 0x180000 bytes covers the mapped section,
    // which ends at 0x111000.
    static const std::vector<std::uint8_t> image = testkit::make_cartridge_image(0x180000, "VARKON3");
    return image;
}

std::uint32_t image_word(std::uint32_t offset) {
    const std::vector<std::uint8_t>& image = cartridge_image();
    // Assembles four bytes most significant first; offset + 3 must lie inside the image.
    return (std::uint32_t{image[offset]} << 24) | (std::uint32_t{image[offset + 1]} << 16) |
           (std::uint32_t{image[offset + 2]} << 8) | image[offset + 3];
}

const std::vector<std::uint8_t>& patch_data() {
    static const std::vector<std::uint8_t> data = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
    return data;
}

void install_game(const std::filesystem::path& data_folder, const std::vector<std::uint8_t>& image,
                  MipsFunction entry, MipsFunction on_init, MipsFunction thread_setup, MipsFunction boot_function,
                  MipsFunction mapped_function) {
    vexo::set_data_folder(data_folder);
    write_stored_image(vexo::stored_rom_path(game_id), image);

    // Function offsets are relative to their section's address: 0x80000500 - 0x80000400 = 0x100,
    // and 0x00400100 - 0x00400000 = 0x100. Casting the sign-extended entry_vram to 32 bits gives
    // back 0x80000400.
    boot_functions[0] = {boot_function, boot_function_vram - static_cast<std::uint32_t>(entry_vram), 0};
    mapped_functions[0] = {mapped_function, mapped_function_vram - mapped_vram, 0};
    sections[0] = {boot_rom_offset, static_cast<std::uint32_t>(entry_vram), boot_section_size, boot_functions, 1,
                   nullptr, 0, 0};
    sections[1] = {mapped_rom_offset, mapped_vram, mapped_size, mapped_functions, 1, nullptr, 0, 1};
    static constexpr std::int32_t overlay_indices[] = {-1};
    vexo::overlays::register_sections({sections, 2, 2}, {overlay_indices, 1});
    vexo::overlays::register_patches(patch_data().data(), patch_data().size(), nullptr, 0);

    vexo::GameRegistration game{};
    // The hash covers the image passed in, which need not be cartridge_image().
    game.rom_hash = XXH3_64bits(image.data(), image.size());
    game.rom_title = "VARKON3";
    game.display_name = "Varkon 3";
    game.game_id = game_id;
    game.mod_game_id = mod_game_id;
    game.save_kind = vexo::SaveKind::eeprom_512;
    game.is_enabled = true;
    game.entry_vram = entry_vram;
    game.entry = entry;
    game.thread_setup = thread_setup;
    game.on_init = on_init;
    vexo::register_game(game);
}

void map_game_section(std::uint8_t* rdram) {
    // Memory is committed before the copy writes into it; if committing fails, this throws instead
    // of copying.
    if (!vexo::commit_mapped_memory(rdram, mapped_vram, mapped_size)) throw std::runtime_error("cannot map");
    vexo::copy_rom_to_rdram(rdram, mapped_vram, vexo::cartridge_bus_base + mapped_rom_offset, mapped_size);
    vexo::overlays::load_overlays(mapped_rom_offset, mapped_vram, mapped_size);
}

}  // namespace start_test
