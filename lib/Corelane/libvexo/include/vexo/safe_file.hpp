#pragma once
// Safe rewriting of files the program keeps (configurations, save files, the mod list,
// input profiles): new content goes to the file name followed by ".temp"; once it is
// complete and on disk, the previous file is copied to the name followed by ".bak" and
// the ".temp" file is renamed over the file in one atomic step. Readers fall back to the
// ".bak" file when the file cannot be read. At every moment the last good content can be
// read from the file or its ".bak".

#include <filesystem>
#include <fstream>
#include <ios>

namespace vexo {

// Opens path + ".temp" for writing with `mode` (creating or truncating it).
std::ofstream open_temp_for_writing(const std::filesystem::path& path,
                                    std::ios_base::openmode mode = std::ios_base::out);

// Makes a complete path + ".temp" the file: syncs it to disk, copies the existing file to
// path + ".bak", renames the ".temp" file over the file and syncs the folder. False when
// any step fails; the file then keeps its previous content and the ".temp" file stays.
bool finalize_temp_file(const std::filesystem::path& path);

// Flushes and closes (when still open) the stream of open_temp_for_writing and finalizes
// it only when every write, the flush and the close succeeded. Use this form wherever the
// stream is at hand.
bool finalize_temp_file(const std::filesystem::path& path, std::ofstream& written);

// Opens path + ".bak" for reading with `mode`.
std::ifstream open_backup_for_reading(const std::filesystem::path& path,
                                      std::ios_base::openmode mode = std::ios_base::in);

// Opens the file for reading, or its ".bak" when the file cannot be opened.
std::ifstream open_for_reading_with_backup(const std::filesystem::path& path,
                                           std::ios_base::openmode mode = std::ios_base::in);

// The companion names.
std::filesystem::path temp_path_of(const std::filesystem::path& path);
std::filesystem::path backup_path_of(const std::filesystem::path& path);

}  // namespace vexo
