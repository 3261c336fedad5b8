// A folder pack. Every pack path is checked before it touches the disk: it must be relative,
// hold no ".." component, and still lie inside the pack folder once links are resolved.
#include "lumora/textures/file_system_directory.hpp"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace Lumora {

namespace fs = std::filesystem;

namespace {

// Whether `path` is `folder` or lies below it; both must be canonical.
bool liesInside(const fs::path& folder, const fs::path& path) {
    // Paths are compared component by component, not as strings. /a/b holds /a/b/c.dds because all
    // of the folder matches, but not /a/bc, because "b" and "bc" differ.
    const auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    // A canonical folder may end in an empty component (a trailing slash).
    return folderEnd == folder.end() || (std::next(folderEnd) == folder.end() && folderEnd->empty());
}

}  // namespace

// Walks every regular file under the pack folder and yields paths relative to it with forward
// slashes. A default-constructed iterator wraps the end walk and serves as the end.
class FileSystemDirectoryIterator final : public FileSystemIteratorImplementation {
public:
    FileSystemDirectoryIterator() = default;
    // A folder that cannot be opened makes this recursive_directory_iterator constructor throw
    // filesystem_error.
    explicit FileSystemDirectoryIterator(const fs::path& basePath)
        : walk_(basePath), basePath_(basePath), canonicalBase_(fs::weakly_canonical(basePath)) {
        // The walk's first entry may be a folder, so the iterator advances to a file before
        // value() can be called.
        skipToFile();
    }

    // The string is built once per position and rebuilt after increment. For base "packs/a" and
    // entry "packs/a/ui/x.dds" the value is "ui/x.dds".
    const std::string& value() override {
        if (!valueValid_) {
            value_ = walk_->path().lexically_relative(basePath_).generic_string();
            valueValid_ = true;
        }
        return value_;
    }

    void increment() override {
        valueValid_ = false;
        ++walk_;
        skipToFile();
    }

    bool equals(const FileSystemIteratorImplementation& other) const override {
        const auto* directory = dynamic_cast<const FileSystemDirectoryIterator*>(&other);
        // Any two finished walks compare equal, so a begin() that has run out matches end_.
        return directory != nullptr && walk_ == directory->walk_;
    }

private:
    // Folders are never positions of the walk; nor are links to files outside the pack.
    void skipToFile() {
        while (walk_ != fs::recursive_directory_iterator() && !isPackFile(*walk_)) ++walk_;
    }

    bool isPackFile(const fs::directory_entry& entry) const {
        if (!entry.is_regular_file()) return false;
        // is_regular_file follows links, so a link to a file gets here. It counts only if its
        // resolved target stays under the canonical folder.
        if (!entry.is_symlink()) return true;
        std::error_code error;
        const fs::path target = fs::canonical(entry.path(), error);
        return !error && liesInside(canonicalBase_, target);
    }

    fs::recursive_directory_iterator walk_;
    fs::path basePath_;
    fs::path canonicalBase_;
    std::string value_;
    bool valueValid_ = false;
};

// The end iterator is made once and shared by every end() call.
FileSystemDirectory::FileSystemDirectory(fs::path basePath)
    : basePath_(std::move(basePath)), end_(std::make_shared<FileSystemDirectoryIterator>()) {}

std::shared_ptr<FileSystemIteratorImplementation> FileSystemDirectory::begin() {
    return std::make_shared<FileSystemDirectoryIterator>(basePath_);
}

std::shared_ptr<FileSystemIteratorImplementation> FileSystemDirectory::end() { return end_; }

// Rejects empty, rooted and ".." paths before touching the disk. The weakly canonical result must
// still lie inside the folder, so a link such as tex pointing elsewhere makes "tex/a.dds" fail.
std::optional<fs::path> FileSystemDirectory::insidePath(const std::string& path) const {
    if (path.empty()) return std::nullopt;
    const fs::path relative(path);
    if (relative.has_root_path()) return std::nullopt;
    for (const fs::path& component : relative) {
        if (component == "..") return std::nullopt;
    }
    std::error_code error;
    const fs::path canonicalBase = fs::weakly_canonical(basePath_, error);
    if (error) return std::nullopt;
    fs::path resolved = fs::weakly_canonical(basePath_ / relative, error);
    if (error || !liesInside(canonicalBase, resolved)) return std::nullopt;
    return resolved;
}

bool FileSystemDirectory::load(const std::string& path, std::uint8_t* buffer, std::uint64_t size) {
    const std::optional<fs::path> file = insidePath(path);
    if (!file) return false;
    std::FILE* stream = std::fopen(file->c_str(), "rb");
    if (stream == nullptr) return false;
    std::uint64_t done = 0;
    // fread may return fewer bytes than asked, so reading repeats until `size` bytes arrive or the
    // file ends short. A longer file still loads its first `size` bytes.
    while (done < size) {
        const std::size_t read = std::fread(buffer + done, 1, static_cast<std::size_t>(size - done), stream);
        if (read == 0) break;
        done += read;
    }
    std::fclose(stream);
    return done == size;
}

std::uint64_t FileSystemDirectory::getSize(const std::string& path) {
    const std::optional<fs::path> file = insidePath(path);
    if (!file) return 0;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(*file, error);
    // A missing, unreadable or oversized file all report 0, the same as an empty file.
    if (error || size > maxPackFileSize) return 0;
    return size;
}

bool FileSystemDirectory::exists(const std::string& path) {
    const std::optional<fs::path> file = insidePath(path);
    return file && fs::exists(*file);
}

// Returns the existing file's resolved path relative to the resolved folder, so "ui/./x.dds"
// becomes "ui/x.dds". Any failure gives an empty string.
std::string FileSystemDirectory::makeCanonical(const std::string& path) {
    const std::optional<fs::path> file = insidePath(path);
    if (!file) return {};
    std::error_code error;
    const fs::path canonical = fs::canonical(*file, error);
    if (error) return {};
    const fs::path canonicalBase = fs::weakly_canonical(basePath_, error);
    if (error) return {};
    return canonical.lexically_relative(canonicalBase).generic_string();
}

}  // namespace Lumora
