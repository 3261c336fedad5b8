#pragma once
// Safe rewriting of files the program keeps (configurations, save files, the mod list,
// input profiles, controller-pak images): new content goes to the file name followed by
// ".temp"; once it is complete and on disk, the previous file is copied to the name
// followed by ".bak" and the ".temp" file is renamed over the file in one atomic step.
// Readers fall back to the ".bak" file when the file cannot be read. At every moment the
// last good content can be read from the file or its ".bak".
//
// Only a previous file that its readers accept becomes the ".bak": a damaged one is kept
// aside as ".damaged" too (with a message) and the ".bak" stays as it was. The damaged
// file keeps its own name until the new file replaces it in the same atomic rename, since
// without a good ".bak" it is what its readers fall back to. A path that is
// a symbolic link is written through: the temporary file and the ".bak" lie beside the
// link's final target, the target is replaced and the link stays a link.

#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <string>
#include <string_view>

namespace vexo {

// What a file's readers accept: true when the file at the path holds usable content
// (false for a missing file).
using FileCheck = std::function<bool(const std::filesystem::path&)>;

inline constexpr std::string_view default_temp_suffix = ".temp";

// The file that writing a path replaces: the path itself, or, for a symbolic link, its
// final target (a relative target taken against its link's folder), at most 40 links
// deep. `problem` says why there is none (a loop, a longer chain, an unreadable link).
struct WriteTarget {
    std::filesystem::path file;
    std::string problem;
};
WriteTarget resolve_write_target(const std::filesystem::path& path);

// Opens the temporary file beside the path's write target for writing with `mode`
// (creating or truncating it). A path without a target is reported on stderr and gives
// a stream that is not open.
std::ofstream open_temp_for_writing(const std::filesystem::path& path,
                                    std::ios_base::openmode mode = std::ios_base::out,
                                    std::string_view temp_suffix = default_temp_suffix);

// Makes a complete temporary file the path's write target: syncs it to disk, keeps the
// existing file as ".bak" when `reads_as_good` accepts it or aside as ".damaged" when
// not (keep_damaged_aside), renames the temporary file over the target and syncs the
// folder. False when any step fails; the target then keeps its previous content and the
// temporary file stays.
bool finalize_temp_file(const std::filesystem::path& path, const FileCheck& reads_as_good,
                        std::string_view temp_suffix = default_temp_suffix);

// Flushes and closes (when still open) the stream of open_temp_for_writing and finalizes
// it only when every write, the flush and the close succeeded. Use this form wherever the
// stream is at hand.
bool finalize_temp_file(const std::filesystem::path& path, std::ofstream& written, const FileCheck& reads_as_good,
                        std::string_view temp_suffix = default_temp_suffix);

// Renames a file that its readers refuse to the first free name of ".damaged",
// ".damaged-2", … ".damaged-100" beside it. The new name, or an empty path with `why_not`
// saying why the file could not be moved. Only for a file whose name no reader needs.
std::filesystem::path move_damaged_aside(const std::filesystem::path& file, std::string& why_not);

struct KeptAside {
    std::filesystem::path name;  // empty when the file could not be kept
    bool made_now = false;       // false when an earlier call had kept it under `name`
    std::string why_not;
};

// Keeps a file that its readers refuse under the first free name of ".damaged",
// ".damaged-2", … ".damaged-100" beside it, while the file keeps its own name: a second
// hard link, or a copy (synced to disk) where linking fails. A name that holds the same
// file already (a link of it, or a copy with the same bytes) is used again rather than a
// new one. Anything but a regular file is renamed instead, as no reader can use it.
KeptAside keep_damaged_aside(const std::filesystem::path& file);

// Opens the ".bak" beside the path's write target for reading with `mode`.
std::ifstream open_backup_for_reading(const std::filesystem::path& path,
                                      std::ios_base::openmode mode = std::ios_base::in);

// Opens the file for reading, or its ".bak" when the file cannot be opened.
std::ifstream open_for_reading_with_backup(const std::filesystem::path& path,
                                           std::ios_base::openmode mode = std::ios_base::in);

// As above, but the first of the file and its ".bak" that `reads_as_good` accepts wins;
// with neither accepted, the file when it can be opened, else the ".bak".
std::ifstream open_for_reading_with_backup(const std::filesystem::path& path, std::ios_base::openmode mode,
                                           const FileCheck& reads_as_good);

// The companion names (of the path as given; links are not followed).
std::filesystem::path temp_path_of(const std::filesystem::path& path,
                                   std::string_view temp_suffix = default_temp_suffix);
std::filesystem::path backup_path_of(const std::filesystem::path& path);

}  // namespace vexo
