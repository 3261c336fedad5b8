/*
 * Implements `NewFile`, a stdio stream opened with exclusive creation, and a copy into such a
 * file. `copy_to_new_file` streams the source in 64 KiB chunks and deletes the destination only
 * when it created it and the copy failed. A file already standing at the destination is therefore
 * never removed. `close` both reports failure and resets the stream, and the destructor calls it,
 * so each stream is closed once.
 */
#include "new_file.hpp"

#include <array>
#include <system_error>

namespace vexo::mods {

// "x": exclusive creation, which also refuses a symbolic link standing at the path.
NewFile::NewFile(const std::filesystem::path& path) : stream_(std::fopen(path.c_str(), "wbx")) {}

NewFile::~NewFile() { close(); }

// Returns false when the file was never created or is already closed, so a second call is always
// false. `fclose` flushes the buffer, so a write error that only shows at the flush is still
// reported.
bool NewFile::close() {
    if (stream_ == nullptr) return false;
    const bool written = std::ferror(stream_) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return written && closed;
}

void remove_quietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

bool copy_to_new_file(const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) return false;
    NewFile out(destination);
    bool copied = out.created();
    // The loop stops on the first short read, which is either the end or an error. The
    // `ferror(in)` check after the loop tells the two apart.
    std::array<char, 64 * 1024> chunk;
    while (copied) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
        if (got > 0) copied = std::fwrite(chunk.data(), 1, got, out.stream()) == got;
        if (got < chunk.size()) break;
    }
    copied = copied && std::ferror(in) == 0;
    std::fclose(in);
    // Taken before `close`, because `close` clears the stream and `created()` is false afterwards.
    const bool made = out.created();
    // `close` comes first in the `&&`, so it runs even when the copy already failed.
    copied = out.close() && copied;
    // `made` is false when creation failed because something stood at the path, so that file is
    // left in place.
    if (!copied && made) remove_quietly(destination);
    return copied;
}

}  // namespace vexo::mods
