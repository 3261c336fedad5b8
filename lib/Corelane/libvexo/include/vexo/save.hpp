#pragma once
// The cartridge save memory: a buffer sized by the game's save kind, kept in a save file
// and written back by the saving thread, which gathers a burst of changes into one write.
//
// Save file: data folder / "saves" / [sub-folder /] save name + ".bin". The game's own
// save has no sub-folder and the current game id as its name; a mod can switch to a save
// of its own (its id as the sub-folder).

#include <cstdint>
#include <filesystem>
#include <string>

#include "vexo/save_kind.hpp"

namespace vexo::save {

// At game start: the game's save file, a buffer of its save kind's size loaded from it,
// and the saving thread.
void init_saving(std::uint8_t* rdram);

// Copies `size` bytes from the game address into the buffer at `offset` and asks the
// saving thread for a write. Bytes that would fall past the buffer's end are dropped.
void write_save_data(std::uint8_t* rdram, std::int64_t game_address, std::uint32_t offset, std::uint32_t size);

// Copies `size` buffer bytes from `offset` to the game address; bytes past the buffer's
// end read as zero.
void read_save_data(std::uint8_t* rdram, std::int64_t game_address, std::uint32_t offset, std::uint32_t size);

// Reads the save file (or its ".bak" when the file cannot be opened) into the buffer;
// what the file does not cover reads zero. Creates the file's folder.
void load_save_file();

// Replaces the save file with the buffer through a ".temp" file. On failure the previous
// file stays, the user is told, and false is returned.
bool write_save_file();

// Switches to data folder / "saves" / sub_folder / save_name + ".bin" once the saving
// thread has written the changes made so far to the current file, then loads the new
// file. Both names come from mods: each must be one safe file-name component (the
// sub-folder may be empty); anything else is refused (false) and the file stays.
bool change_save_file(const std::string& sub_folder, const std::string& save_name);

std::filesystem::path get_save_file_path();

// At shutdown, after the exit request: joins the saving thread, then writes the changes
// that arrived after its last round.
void join_saving_thread();

}  // namespace vexo::save
