/*
 * Mirrors the game's save memory in an in-memory buffer and keeps it on disk. Game writes copy
 * into the buffer under save_mutex and count a request. A background thread gathers bursts of
 * requests and writes the whole buffer through the temp-and-rename helpers, while game reads come
 * straight from the buffer. Switching the save file is a handshake: the thread acknowledges only
 * between rounds, after which the path and buffer are replaced together. init_saving must run
 * first, since it sizes the buffer from the save kind and starts the thread.
 */
#include "vexo/save.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>
#include <vector>

#include "ostrel/errors.hpp"
#include "platform/signal_stack.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/file_names.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/memory.hpp"
#include "vexo/safe_file.hpp"

namespace vexo::save {

namespace {

// A burst of changes less than this apart becomes one write, ...
constexpr auto request_wait = std::chrono::milliseconds(10);
// ... but a long burst is still written every this many changes.
constexpr int max_requests_per_round = 129;

constexpr const char* write_failed_message =
    "Failed to write to the save file. Check your file permissions and whether the save folder has been moved to "
    "Dropbox or similar, as this can cause issues.";

std::mutex save_mutex;  // guards buffer and save_file_path
// Sized once by init_saving from the running save kind. Every offset is clipped against its size.
std::vector<std::uint8_t> buffer;
std::filesystem::path save_file_path;

// Counts game writes not yet written. The two switch semaphores form the handshake between
// change_save_file and the saving thread.
std::counting_semaphore<> write_requests{0};
std::counting_semaphore<> switch_requests{0};
std::counting_semaphore<> switch_acknowledgements{0};
std::thread saving_thread;

std::filesystem::path build_save_file_path(const std::string& sub_folder, const std::string& save_name) {
    std::filesystem::path path = get_data_folder() / "saves";
    if (!sub_folder.empty()) path /= sub_folder;
    return path / (save_name + ".bin");
}

// The part of [offset, offset + size) that lies inside the buffer.
std::uint64_t bytes_inside_buffer(std::uint32_t offset, std::uint32_t size) {
    // Computed in 64 bits so offset + size cannot wrap. With a 512-byte buffer, offset 500 and
    // size 32 give 12 bytes, and offset 600 gives 0.
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{offset} + size, buffer.size());
    return end > offset ? end - offset : 0;
}

// A save file is whole when it holds exactly the save buffer; anything else was cut
// short or written by something else.
FileCheck holds_bytes(std::uint64_t size) {
    // The same check chooses between the file and its ".bak" when loading, and decides whether the
    // old file is good when writing.
    return [size](const std::filesystem::path& path) {
        std::error_code error;
        const std::uintmax_t file_size = std::filesystem::file_size(path, error);
        return !error && file_size == size;
    };
}

// Makes `path` the save file and loads it into the buffer in one step, so the saving
// thread never writes one file's contents to the other.
void use_save_file(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::lock_guard lock(save_mutex);
    // Both the file and its ".bak" are tested against the buffer's size, so one of the wrong
    // length is only used when neither passes.
    std::ifstream stream = open_for_reading_with_backup(path, std::ios::binary, holds_bytes(buffer.size()));

    save_file_path = path;
    // A file shorter than the buffer must not leave the previous save's bytes behind it.
    std::fill(buffer.begin(), buffer.end(), 0);
    if (stream.is_open()) stream.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
}

void run_saving_thread() {
    const platform::AlternateSignalStack signal_stack;
    while (!exit_requested()) {
        int requests = 0;
        while (requests < max_requests_per_round && write_requests.try_acquire_for(request_wait)) ++requests;
        if (requests > 0) write_save_file();
        // The acknowledgement comes only after this round's write, so pending data reaches the old
        // file before the path changes.
        if (switch_requests.try_acquire()) switch_acknowledgements.release();
    }
}

}  // namespace

void init_saving(std::uint8_t*) {
    {
        std::lock_guard lock(save_mutex);
        // Sized under the lock before the file loads. A kind of none gives an empty buffer.
        buffer.assign(save_buffer_size(get_save_kind()), 0);
    }
    use_save_file(build_save_file_path("", get_current_game_id()));
    saving_thread = std::thread(run_saving_thread);
}

void write_save_data(std::uint8_t* rdram, std::int64_t game_address, std::uint32_t offset, std::uint32_t size) {
    {
        std::lock_guard lock(save_mutex);
        const std::uint64_t inside = bytes_inside_buffer(offset, size);
        // Only the part inside the buffer is copied, yet a write request is counted even when
        // nothing was copied.
        if (inside > 0) copy_from_rdram(buffer.data() + offset, rdram, static_cast<std::uint32_t>(game_address), inside);
    }
    write_requests.release();
}

void read_save_data(std::uint8_t* rdram, std::int64_t game_address, std::uint32_t offset, std::uint32_t size) {
    const auto address = static_cast<std::uint32_t>(game_address);
    std::lock_guard lock(save_mutex);
    const std::uint64_t inside = bytes_inside_buffer(offset, size);
    if (inside > 0) copy_to_rdram(rdram, address, buffer.data() + offset, inside);
    // Bytes past the buffer read as zero. With a 512-byte buffer, offset 500 and size 32 copy 12
    // bytes and zero 20.
    fill_rdram(rdram, static_cast<std::uint32_t>(address + inside), 0, size - inside);
}

void load_save_file() { use_save_file(get_save_file_path()); }

bool write_save_file() {
    std::filesystem::path path;
    std::vector<std::uint8_t> contents;
    {
        std::lock_guard lock(save_mutex);
        path = save_file_path;
        contents = buffer;
    }
    std::ofstream stream = open_temp_for_writing(path, std::ios::binary);
    bool written = stream.is_open();
    if (written) {
        stream.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
        written = finalize_temp_file(path, stream, holds_bytes(contents.size()));
    }
    if (!written) ostrel::show_error(write_failed_message);
    return written;
}

bool change_save_file(const std::string& sub_folder, const std::string& save_name) {
    // An empty sub_folder puts the save directly in the saves folder. Any non-empty name must pass
    // is_safe_file_component.
    if (!is_safe_file_component(save_name) || (!sub_folder.empty() && !is_safe_file_component(sub_folder))) {
        std::fprintf(stderr, "Refused to switch the save file: a save name or mod id is not a plain file name\n");
        return false;
    }
    switch_requests.release();
    // Blocks until the saving thread reaches the end of a round, so it cannot be writing while
    // use_save_file swaps the path and buffer.
    switch_acknowledgements.acquire();
    use_save_file(build_save_file_path(sub_folder, save_name));
    return true;
}

std::filesystem::path get_save_file_path() {
    std::lock_guard lock(save_mutex);
    return save_file_path;
}

void join_saving_thread() {
    if (!saving_thread.joinable()) return;
    saving_thread.join();
    // Requests made after the thread's last round are drained here and written once.
    bool pending = false;
    while (write_requests.try_acquire()) pending = true;
    if (pending) write_save_file();
}

}  // namespace vexo::save
