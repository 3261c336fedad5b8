#include "controller_pak_store.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "vexo/data_folder.hpp"
#include "vexo/safe_file.hpp"

namespace varkon::pak {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view pak_temp_suffix = ".tmp";

PortRecord port_records[ostrel::controller_ports];

enum class ReadResult { Missing, Unusable, Read };

struct ReadOutcome {
    ReadResult result = ReadResult::Missing;
    std::string problem;  // why it is unusable, or what its index had damaged
    Image image;
    bool damaged = false;  // read, with a repaired index
};

ReadOutcome unusable(std::string problem) { return {ReadResult::Unusable, std::move(problem), {}}; }

ReadOutcome read_image_file(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return {};
    if (error) return unusable("it cannot be examined: " + error.message());

    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return unusable("it cannot be examined: " + error.message());
    if (size % bank_size != 0 || size < bank_size || size > max_banks * bank_size) {
        return unusable("its size of " + std::to_string(size) + " bytes is not 1 to 62 banks of 32768 bytes");
    }

    ReadOutcome outcome{ReadResult::Read, {}, {}};
    outcome.image.banks = static_cast<std::int32_t>(size / bank_size);
    outcome.image.bytes.resize(size);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(outcome.image.bytes.data()), static_cast<std::streamsize>(size));
    if (!in || static_cast<std::uintmax_t>(in.gcount()) != size) return unusable("it cannot be read");

    const int bank_byte = outcome.image.bytes[id_block + id_field::bank_count];
    if (bank_byte != outcome.image.banks) {
        return unusable("its bank count " + std::to_string(bank_byte) + " does not match its size of " +
                        std::to_string(outcome.image.banks) + " bank(s)");
    }
    for (const std::string& damage : repair_index(outcome.image)) {
        outcome.problem += (outcome.damaged ? "; " : "") + damage;
        outcome.damaged = true;
    }
    return outcome;
}

// Tells what was wrong with a file that was read or examined, and marks it to be moved
// aside before the first save.
void note_problem(PortRecord& record, int port_number, const fs::path& path, const ReadOutcome& outcome) {
    if (outcome.result == ReadResult::Unusable) {
        std::fprintf(stderr, "[pak] port %d: %s cannot be used: %s\n", port_number, path.c_str(), outcome.problem.c_str());
    } else if (outcome.damaged) {
        std::fprintf(stderr, "[pak] port %d: %s has a damaged index, its files are kept as far as they are intact: %s\n",
                     port_number, path.c_str(), outcome.problem.c_str());
    } else {
        return;
    }
    record.keep_aside.push_back(path);
}

bool exists_as_anything(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// A sound image, the only kind that may become the ".bak".
bool is_sound_image(const fs::path& file) {
    const ReadOutcome outcome = read_image_file(file);
    return outcome.result == ReadResult::Read && !outcome.damaged;
}

// Keeps the port's unusable or damaged file under a second name; the file keeps its own
// name until the new image replaces it, as the game may have read it.
bool keep_damaged_image(std::int32_t channel, const fs::path& path) {
    if (!exists_as_anything(path)) return true;
    const vexo::KeptAside kept = vexo::keep_damaged_aside(path);
    if (kept.name.empty()) {
        std::fprintf(stderr,
                     "[pak] port %d: could not keep the damaged %s aside (%s), so the pak is not saved over it\n",
                     channel + 1, path.c_str(), kept.why_not.c_str());
        return false;
    }
    if (kept.made_now) {
        std::fprintf(stderr, "[pak] port %d: kept the damaged %s as %s\n", channel + 1, path.c_str(),
                     kept.name.c_str());
    }
    return true;
}

// Renames an unusable or damaged ".bak" out of the way of the save that would copy the
// port's file over it.
bool move_damaged_backup(std::int32_t channel, const fs::path& path) {
    if (!exists_as_anything(path)) return true;
    std::string why_not;
    const fs::path aside = vexo::move_damaged_aside(path, why_not);
    if (aside.empty()) {
        std::fprintf(stderr, "[pak] port %d: could not move the damaged %s aside (%s), so the pak is not saved over it\n",
                     channel + 1, path.c_str(), why_not.c_str());
        return false;
    }
    std::fprintf(stderr, "[pak] port %d: kept the damaged %s as %s\n", channel + 1, path.c_str(), aside.c_str());
    return true;
}

// Before a save: the files noted at load that the save could replace are kept aside. A
// noted ".bak" is what the game may have read while the port's file is not sound, so it
// is only renamed once the port's file is (see after_save).
bool before_save(std::int32_t channel, std::vector<fs::path>& noted, const fs::path& target) {
    if (noted.empty()) return true;
    const bool target_is_sound = is_sound_image(target);
    for (auto path = noted.begin(); path != noted.end();) {
        if (*path == target) {
            if (target_is_sound) {
                path = noted.erase(path);  // replaced by an earlier save
                continue;
            }
            if (!keep_damaged_image(channel, *path)) return false;
            ++path;
        } else if (target_is_sound) {
            if (!move_damaged_backup(channel, *path)) return false;
            path = noted.erase(path);
        } else {
            ++path;
        }
    }
    return true;
}

// After a save that put the new image in place: its old file is gone from the name, and a
// noted ".bak" is renamed before the next save copies the new image over it.
void after_save(std::int32_t channel, std::vector<fs::path>& noted, const fs::path& target) {
    std::erase(noted, target);
    std::erase_if(noted, [channel](const fs::path& path) { return move_damaged_backup(channel, path); });
}

void report_save_failure(const std::string& message) { std::fprintf(stderr, "[pak] %s\n", message.c_str()); }

}  // namespace

std::mutex& pak_mutex() {
    static std::mutex mutex;
    return mutex;
}

PortRecord& port_record(std::int32_t channel) { return port_records[channel & 3]; }

fs::path image_path(std::int32_t channel) {
    return vexo::get_data_folder() / "saves" / ("controllerpak_" + std::to_string((channel & 3) + 1) + ".mpk");
}

void load_image(std::int32_t channel) {
    PortRecord& record = port_record(channel);
    if (record.loaded) return;
    const int port_number = (channel & 3) + 1;
    const vexo::WriteTarget target = vexo::resolve_write_target(image_path(channel));
    const fs::path path = target.problem.empty() ? target.file : image_path(channel);

    ReadOutcome outcome = read_image_file(path);
    note_problem(record, port_number, path, outcome);
    if (outcome.result != ReadResult::Read) {
        const fs::path backup = vexo::backup_path_of(path);
        ReadOutcome from_backup = read_image_file(backup);
        note_problem(record, port_number, backup, from_backup);
        if (from_backup.result == ReadResult::Read) {
            std::fprintf(stderr, "[pak] port %d: using the backup %s\n", port_number, backup.c_str());
            outcome = std::move(from_backup);
        }
    }

    if (outcome.result == ReadResult::Read) {
        record.image = std::move(outcome.image);
    } else {
        format_image(record.image, channel);
    }
    record.loaded = true;
}

bool save_image(std::int32_t channel, const Image& image) {
    PortRecord& record = port_record(channel);
    const vexo::WriteTarget write_target = vexo::resolve_write_target(image_path(channel));
    if (!write_target.problem.empty()) {
        report_save_failure("not saving " + image_path(channel).string() + ": " + write_target.problem);
        return false;
    }
    const fs::path& target = write_target.file;
    std::error_code ignored;
    fs::create_directories(target.parent_path(), ignored);

    std::ofstream out = vexo::open_temp_for_writing(target, std::ios::binary, pak_temp_suffix);
    out.write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
    out.close();
    if (out.fail()) {
        report_save_failure("could not write " + vexo::temp_path_of(target, pak_temp_suffix).string());
        return false;
    }

    if (!before_save(channel, record.keep_aside, target)) return false;
    errno = 0;
    if (!vexo::finalize_temp_file(target, out, is_sound_image, pak_temp_suffix)) {
        const int system_error = errno;
        report_save_failure("could not replace " + target.string() + ": " +
                            (system_error != 0 ? std::strerror(system_error) : "the replacement was refused"));
        return false;
    }
    after_save(channel, record.keep_aside, target);
    return true;
}

}  // namespace varkon::pak
