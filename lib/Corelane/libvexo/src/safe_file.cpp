#include "vexo/safe_file.hpp"

#include <atomic>
#include <system_error>

#include "platform/files.hpp"
#include "vexo/safe_file_steps.hpp"

namespace vexo {

namespace {

std::atomic<SafeWriteHook> safe_write_hook{nullptr};

bool step_allowed(SafeWriteStep step) {
    const SafeWriteHook hook = safe_write_hook.load();
    return hook == nullptr || hook(step);
}

std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

bool file_exists(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status);
}

}  // namespace

void set_safe_write_hook(SafeWriteHook hook) { safe_write_hook.store(hook); }

std::filesystem::path temp_path_of(const std::filesystem::path& path) { return with_suffix(path, ".temp"); }
std::filesystem::path backup_path_of(const std::filesystem::path& path) { return with_suffix(path, ".bak"); }

std::ofstream open_temp_for_writing(const std::filesystem::path& path, std::ios_base::openmode mode) {
    return std::ofstream(temp_path_of(path), mode | std::ios_base::out | std::ios_base::trunc);
}

bool finalize_temp_file(const std::filesystem::path& path) {
    const std::filesystem::path temp = temp_path_of(path);
    if (!step_allowed(SafeWriteStep::SyncTemp) || !platform::sync_file(temp)) return false;

    // The file is never rewritten in place: a copy interrupted here can only tear the
    // ".bak" file while the file itself still holds the last good content.
    if (file_exists(path)) {
        if (!step_allowed(SafeWriteStep::CopyBackup)) return false;
        std::error_code error;
        std::filesystem::copy_file(path, backup_path_of(path),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) return false;
    }

    if (!step_allowed(SafeWriteStep::Replace)) return false;
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) return false;

    return step_allowed(SafeWriteStep::SyncFolder) && platform::sync_folder(path.parent_path());
}

bool finalize_temp_file(const std::filesystem::path& path, std::ofstream& written) {
    if (written.is_open()) {
        written.flush();
        written.close();
    }
    if (written.fail()) return false;
    return finalize_temp_file(path);
}

std::ifstream open_backup_for_reading(const std::filesystem::path& path, std::ios_base::openmode mode) {
    return std::ifstream(backup_path_of(path), mode | std::ios_base::in);
}

std::ifstream open_for_reading_with_backup(const std::filesystem::path& path, std::ios_base::openmode mode) {
    std::ifstream stream(path, mode | std::ios_base::in);
    if (stream.is_open() && stream.good()) return stream;
    return open_backup_for_reading(path, mode);
}

}  // namespace vexo
