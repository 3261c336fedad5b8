#pragma once
// A file that installing creates for itself: the create fails when anything already stands at
// the path (a file, a folder or a symbolic link), so nothing is written through a link and no
// file the installation did not create is ever truncated.

#include <cstdio>
#include <filesystem>

namespace vexo::mods {

class NewFile {
public:
    explicit NewFile(const std::filesystem::path& path);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool created() const { return stream_ != nullptr; }
    std::FILE* stream() const { return stream_; }
    // Flushes and closes; false when any write failed.
    bool close();

private:
    std::FILE* stream_ = nullptr;
};

// Deletes the file if it is there; a failure is not reported.
void remove_quietly(const std::filesystem::path& path);

// Copies `source` into a new file at `destination`; on failure the new file, if made, is deleted.
bool copy_to_new_file(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace vexo::mods
