/*
 * Writes files by way of a temporary sibling that is renamed over the target, keeping the last
 * good version as ".bak". open_temp_for_writing follows symbolic links and opens
 * "<target><suffix>". finalize_temp_file then syncs that temp file and, if the old file passes the
 * caller's check, copies it to ".bak". If the old file fails the check, it is kept under a
 * ".damaged" name instead. Finally the temp file is renamed over the target and the folder is
 * synced. A process-wide hook can refuse any step, which makes the sequence stop as if that step
 * had failed. Readers open the first of the file and its ".bak" that passes the check.
 */
#include "vexo/safe_file.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/files.hpp"
#include "vexo/safe_file_steps.hpp"

namespace vexo {

namespace fs = std::filesystem;

namespace {

// The number of links resolve_write_target follows before giving up.
constexpr int max_links = 40;
// Damaged copies are named ".damaged", ".damaged-2", and so on up to ".damaged-100".
constexpr int max_damaged_names = 100;

std::atomic<SafeWriteHook> safe_write_hook{nullptr};

bool step_allowed(SafeWriteStep step) {
    // With no hook every step proceeds. The atomic allows the hook to be set from another thread.
    const SafeWriteHook hook = safe_write_hook.load();
    return hook == nullptr || hook(step);
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

bool exists_as_anything(const fs::path& path) {
    std::error_code error;
    // Uses symlink_status, so a dangling link counts as taken. Any error other than not_found also
    // counts as existing.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

fs::path damaged_name(const fs::path& file, int n) {
    // For "save.bin", n = 1 gives "save.bin.damaged" and n = 3 gives "save.bin.damaged-3".
    return with_suffix(file, n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n));
}

bool same_content(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(a, error);
    // Unequal or unreadable sizes decide before any byte is read.
    if (error || fs::file_size(b, error) != size || error) return false;
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    std::array<char, 64 * 1024> first_block;
    std::array<char, 64 * 1024> second_block;
    while (first && second) {
        first.read(first_block.data(), first_block.size());
        second.read(second_block.data(), second_block.size());
        if (first.gcount() != second.gcount() ||
            !std::equal(first_block.begin(), first_block.begin() + first.gcount(), second_block.begin())) {
            return false;
        }
    }
    // Equal only when both streams end together. Two empty files therefore compare equal.
    return first.eof() && second.eof();
}

// A name that keeps the file's content already: a second link of it, or a copy of it.
bool keeps_already(const fs::path& file, const fs::path& aside) {
    std::error_code error;
    // A symbolic link or directory never counts as keeping the content. equivalent catches a hard
    // link before falling back to comparing bytes.
    if (fs::symlink_status(aside, error).type() != fs::file_type::regular) return false;
    return fs::equivalent(file, aside, error) || same_content(file, aside);
}

KeptAside copy_aside(const fs::path& file, const fs::path& aside) {
    if (!step_allowed(SafeWriteStep::CopyDamaged)) return {{}, false, "it can be neither linked nor copied"};
    std::error_code error;
    // copy_options::none never overwrites, so a name taken in the meantime makes the copy fail
    // instead of being replaced.
    const bool copied = fs::copy_file(file, aside, fs::copy_options::none, error);
    if (copied && platform::sync_file(aside)) return {aside, true, {}};
    std::string why_not = "it can be neither linked nor copied";
    if (error) why_not += ": " + error.message();
    // A partial copy goes; a name someone else took meanwhile stays theirs.
    if (copied || error != std::errc::file_exists) fs::remove(aside, error);
    return {{}, false, why_not};
}

// Keeps a file its readers refuse under a second name, so that it never becomes the ".bak".
bool keep_damaged_file_aside(const fs::path& file) {
    // An empty name means nothing now holds the damaged content, so the caller must not replace
    // the file.
    const KeptAside kept = keep_damaged_aside(file);
    if (kept.name.empty()) {
        std::fprintf(stderr, "Not replacing the damaged %s: it cannot be kept aside (%s)\n", file.c_str(),
                     kept.why_not.c_str());
        return false;
    }
    if (kept.made_now) {
        std::fprintf(stderr, "Kept the damaged %s as %s; its backup stays as it was\n", file.c_str(),
                     kept.name.c_str());
    }
    return true;
}

bool keep_previous_version(const fs::path& file, const FileCheck& reads_as_good) {
    // A damaged file is kept aside instead of being copied to ".bak", so the last good backup
    // survives and the replace may go on.
    if (!reads_as_good(file)) return keep_damaged_file_aside(file);
    // The file is never rewritten in place: a copy interrupted here can only tear the
    // ".bak" file while the file itself still holds the last good content.
    if (!step_allowed(SafeWriteStep::CopyBackup)) return false;
    std::error_code error;
    // A failed copy returns false, which stops finalize_temp_file before the rename.
    fs::copy_file(file, backup_path_of(file), fs::copy_options::overwrite_existing, error);
    return !error;
}

}  // namespace

fs::path move_damaged_aside(const fs::path& file, std::string& why_not) {
    // Only the first free name is tried. A failed rename gives up instead of moving on to the next
    // name.
    for (int n = 1; n <= max_damaged_names; ++n) {
        const fs::path aside = damaged_name(file, n);
        if (exists_as_anything(aside)) continue;
        std::error_code error;
        fs::rename(file, aside, error);
        if (!error) return aside;
        why_not = error.message();
        return {};
    }
    why_not = "no free name";
    return {};
}

KeptAside keep_damaged_aside(const fs::path& file) {
    std::error_code error;
    // Anything other than a regular file has no content worth linking or copying, so it is moved
    // out of the way instead.
    if (fs::symlink_status(file, error).type() != fs::file_type::regular) {
        // No reader takes anything from it: it leaves the name to the new file.
        if (!step_allowed(SafeWriteStep::KeepDamagedAside)) return {{}, false, "it cannot be moved"};
        std::string why_not;
        fs::path moved = move_damaged_aside(file, why_not);
        const bool made_now = !moved.empty();
        return {std::move(moved), made_now, std::move(why_not)};
    }

    fs::path free_name;
    // Scans all names. It remembers the first free one, but returns early if any existing name
    // already holds the same content. For example, if ".damaged" is free and ".damaged-2" is a
    // hard link of the file, ".damaged-2" is returned with made_now false. This keeps repeated
    // failures from piling up copies.
    for (int n = 1; n <= max_damaged_names; ++n) {
        const fs::path aside = damaged_name(file, n);
        if (!exists_as_anything(aside)) {
            if (free_name.empty()) free_name = aside;
        } else if (keeps_already(file, aside)) {
            return {aside, false, {}};
        }
    }
    if (free_name.empty()) return {{}, false, "no free name"};

    if (step_allowed(SafeWriteStep::KeepDamagedAside)) {
        // A hard link is tried first. A refused step or a failed link falls back to a synced copy.
        fs::create_hard_link(file, free_name, error);
        if (!error) return {free_name, true, {}};
    }
    return copy_aside(file, free_name);
}

void set_safe_write_hook(SafeWriteHook hook) { safe_write_hook.store(hook); }

fs::path temp_path_of(const fs::path& path, std::string_view temp_suffix) { return with_suffix(path, temp_suffix); }
fs::path backup_path_of(const fs::path& path) { return with_suffix(path, ".bak"); }

WriteTarget resolve_write_target(const fs::path& path) {
    fs::path current = path;
    // A relative link target is taken from the link's own folder: "a/save.bin" pointing to
    // "../b/s.bin" becomes "a/../b/s.bin". A missing final path is a valid target.
    for (int links = 0;; ++links) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(current, error);
        if (error && status.type() != fs::file_type::not_found) {
            return {{}, current.string() + " cannot be examined: " + error.message()};
        }
        if (status.type() != fs::file_type::symlink) return {current, {}};
        // The count is checked on reaching a link before following it, so a chain of 40 links
        // resolves and a 41st is refused.
        if (links == max_links) return {{}, "more than 40 symbolic links, or a loop of them, lead on from it"};
        const fs::path target = fs::read_symlink(current, error);
        if (error) return {{}, "the link " + current.string() + " cannot be read: " + error.message()};
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
}

std::ofstream open_temp_for_writing(const fs::path& path, std::ios_base::openmode mode, std::string_view temp_suffix) {
    const WriteTarget target = resolve_write_target(path);
    if (!target.problem.empty()) {
        std::fprintf(stderr, "Not writing %s: %s\n", path.c_str(), target.problem.c_str());
        return {};
    }
    // trunc discards whatever an earlier, interrupted write left in the temp file.
    return std::ofstream(temp_path_of(target.file, temp_suffix), mode | std::ios_base::out | std::ios_base::trunc);
}

// Each step returns false on failure. Before the rename the target keeps its old content. After
// the rename, a failed folder sync still reports false although the new file is in place.
bool finalize_temp_file(const fs::path& path, const FileCheck& reads_as_good, std::string_view temp_suffix) {
    const WriteTarget target = resolve_write_target(path);
    if (!target.problem.empty()) return false;
    const fs::path& file = target.file;
    const fs::path temp = temp_path_of(file, temp_suffix);
    if (!step_allowed(SafeWriteStep::SyncTemp) || !platform::sync_file(temp)) return false;

    // A target that does not exist yet gets no backup step.
    if (exists_as_anything(file) && !keep_previous_version(file, reads_as_good)) return false;

    if (!step_allowed(SafeWriteStep::Replace)) return false;
    std::error_code error;
    fs::rename(temp, file, error);
    if (error) return false;

    return step_allowed(SafeWriteStep::SyncFolder) && platform::sync_folder(file.parent_path());
}

bool finalize_temp_file(const fs::path& path, std::ofstream& written, const FileCheck& reads_as_good,
                        std::string_view temp_suffix) {
    // Closing before the rename pushes buffered bytes into the temp file. Any failure state of the
    // stream stops the whole finalize.
    if (written.is_open()) {
        written.flush();
        written.close();
    }
    if (written.fail()) return false;
    return finalize_temp_file(path, reads_as_good, temp_suffix);
}

std::ifstream open_backup_for_reading(const fs::path& path, std::ios_base::openmode mode) {
    const WriteTarget target = resolve_write_target(path);
    if (!target.problem.empty()) return {};
    // The backup belongs to the resolved target, not to a link that names it.
    return std::ifstream(backup_path_of(target.file), mode | std::ios_base::in);
}

std::ifstream open_for_reading_with_backup(const fs::path& path, std::ios_base::openmode mode) {
    std::ifstream stream(path, mode | std::ios_base::in);
    // No content check here: the backup is used only when the file itself cannot be opened.
    if (stream.is_open() && stream.good()) return stream;
    return open_backup_for_reading(path, mode);
}

std::ifstream open_for_reading_with_backup(const fs::path& path, std::ios_base::openmode mode,
                                           const FileCheck& reads_as_good) {
    const WriteTarget target = resolve_write_target(path);
    if (target.problem.empty()) {
        // The file is checked before its backup. If neither passes, the unchecked open below still
        // runs, so the caller may get a file that fails the check.
        for (const fs::path& candidate : {target.file, backup_path_of(target.file)}) {
            if (reads_as_good(candidate)) return std::ifstream(candidate, mode | std::ios_base::in);
        }
    }
    return open_for_reading_with_backup(path, mode);
}

}  // namespace vexo
