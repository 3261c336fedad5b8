/*
 * Reads a zip archive read-only through libzip for installing: counting and naming entries,
 * finding a name without regard to case, and streaming one entry into an open file. The archive
 * handle is opened in the constructor and discarded in the destructor. Each method expects
 * is_open() to be true.
 */
#include "install_archive.hpp"

#include <array>

#include <zip.h>

namespace vexo::mods {

InstallArchive::InstallArchive(const std::filesystem::path& path) {
    int error = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
}

InstallArchive::~InstallArchive() {
    if (archive_ != nullptr) zip_discard(archive_);
}

std::uint64_t InstallArchive::entry_count() const {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    // A negative count from libzip is reported as zero entries.
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

std::optional<std::string> InstallArchive::entry_name(std::uint64_t index) const {
    const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_GUESS);
    if (name == nullptr) return std::nullopt;
    return std::string(name);
}

bool InstallArchive::has_entry_ignoring_case(const std::string& name) const {
    return zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

bool InstallArchive::extract(std::uint64_t index, std::FILE* out) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The declared size is required, since extraction is checked against it.
    if (zip_stat_index(archive_, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) return false;
    zip_file_t* entry = zip_fopen_index(archive_, index, 0);
    if (entry == nullptr) return false;
    // Read to the end, where libzip checks the CRC; an inflated entry may run past its size.
    std::array<char, 64 * 1024> chunk;
    std::uint64_t total = 0;
    bool written = true;
    zip_int64_t got = 0;
    while (written && (got = zip_fread(entry, chunk.data(), chunk.size())) > 0) {
        total += static_cast<std::uint64_t>(got);
        // Writing stops once more bytes arrive than the declared size, or when a write falls
        // short.
        written = total <= stat.size &&
                  std::fwrite(chunk.data(), 1, static_cast<std::size_t>(got), out) == static_cast<std::size_t>(got);
    }
    const bool closed = zip_fclose(entry) == 0;
    // got is 0 only when reading reached the end; a read error leaves it negative. Success needs a
    // full read, a clean close and exactly the declared byte count.
    return written && got == 0 && closed && total == stat.size;
}

}  // namespace vexo::mods
