// Folder packages. Names come from manifests and packages, so they are walked one part at
// a time without following links: a package cannot read through a link to elsewhere.
#include <fstream>
#include <optional>
#include <string_view>

#include "vexo/mods/file_handle.hpp"

namespace vexo::mods {

namespace {

namespace fs = std::filesystem;

// The regular file the name leads to inside the root, or none.
std::optional<fs::path> regular_file_in(const fs::path& root, std::string_view name) {
    // Walks the name one slash-separated part at a time from the root. For example, "a/b.txt"
    // first requires root/a to be a directory, then requires root/a/b.txt to be a regular file.
    fs::path current = root;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        // An empty part rejects leading, trailing or doubled slashes. Rejecting "." and ".." means
        // the walk only ever descends below the root.
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        current /= fs::path(part);
        std::error_code error;
        // symlink_status describes a link itself, not its target, so a link part fails both the
        // directory test and the regular-file test below.
        const fs::file_status status = fs::symlink_status(current, error);
        if (error) return std::nullopt;
        if (slash == std::string_view::npos) {
            if (!fs::is_regular_file(status)) return std::nullopt;
            return current;
        }
        if (!fs::is_directory(status)) return std::nullopt;
        start = slash + 1;
    }
}

}  // namespace

// The root is checked with status, which follows links. The object is built in every case; only
// the error out-parameter reports whether the root is a usable folder.
LooseModFileHandle::LooseModFileHandle(const fs::path& root, ModOpenError& error) : root_(root) {
    std::error_code status_error;
    const fs::file_status status = fs::status(root_, status_error);
    if (status_error) {
        error = ModOpenError::FileReadError;
    } else if (!fs::is_directory(status)) {
        error = ModOpenError::NotFileOrFolder;
    } else {
        error = ModOpenError::Good;
    }
}

FileRead LooseModFileHandle::read_whole_file(const std::string& name, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const std::optional<fs::path> file = regular_file_in(root_, name);
    if (!file) return FileRead::Missing;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(*file, error);
    // The size is checked before any allocation, so a file over max_package_file_size never gets a
    // buffer.
    if (error || size > max_package_file_size) return FileRead::Unreadable;
    std::ifstream stream(*file, std::ios::binary);
    if (!stream.is_open()) return FileRead::Unreadable;
    bytes.resize(size);
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A short read, such as a file shrinking after file_size, clears the bytes and reports
    // Unreadable rather than handing back partial data.
    if (static_cast<std::uintmax_t>(stream.gcount()) == size) return FileRead::Read;
    bytes.clear();
    return FileRead::Unreadable;
}

bool LooseModFileHandle::file_exists(const std::string& name) { return regular_file_in(root_, name).has_value(); }

}  // namespace vexo::mods
