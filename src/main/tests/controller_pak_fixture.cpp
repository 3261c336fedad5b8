/*
 * Gives each pak test its own data folder and wraps the pak natives in small helpers. SetUp makes
 * a folder per process and per test, makes it the data folder, and resets the four port records
 * under the pak mutex. Each call helper first writes its inputs (name key, data, a sentinel) to
 * fixed RDRAM addresses. It then calls the native with those addresses and returns v0. file_number
 * and read_back read back what the last call left there, so they belong after allocate/find and
 * read_file respectively. TearDown clears the safe-write hook and deletes the folder.
 */
#include "controller_pak_fixture.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "controller_pak_store.hpp"
#include "game/functions.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/memory.hpp"
#include "vexo/safe_file_steps.hpp"

namespace pak_test {

namespace fs = std::filesystem;

void PakTest::SetUp() {
    GameTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps concurrent runs apart, and the suite and test names keep tests apart.
    data_folder_ = fs::temp_directory_path() /
                   ("pak_test_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    // Anything already under the same name is dropped so the test starts from an empty folder.
    fs::remove_all(data_folder_);
    fs::create_directories(data_folder_);
    vexo::set_data_folder(data_folder_);
    // The port reads each pak image once per run: every test starts from its own folder.
    std::lock_guard lock(varkon::pak::pak_mutex());
    // Channels 0 to 3 each go back to a default record, so no image loaded by an earlier test is
    // reused.
    for (std::int32_t channel = 0; channel < 4; ++channel) varkon::pak::port_record(channel) = {};
}

void PakTest::TearDown() {
    // A hook installed by a test is cleared before the next test runs.
    vexo::set_safe_write_hook(nullptr);
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(data_folder_, ignored);
    GameTest::TearDown();
}

fs::path PakTest::pak_path(int port) const {
    return saves_folder() / ("controllerpak_" + std::to_string(port) + ".mpk");
}

std::uint32_t PakTest::init(std::int32_t channel) {
    call(game::varkon_pak_init, {queue, pfs, channel});
    return v0();
}

std::uint32_t PakTest::free_bytes() {
    call(game::varkon_pak_free_blocks, {pfs, number_out});
    // A nonzero v0 fails the test here; the count is read from number_out only after that check.
    EXPECT_EQ(v0(), 0u);
    return u32_at(number_out);
}

void PakTest::put_key(const std::string& name) {
    // The name is zero-padded to 16 bytes and the extension is 'A' and three zeros, so every
    // helper passes the same key layout.
    Bytes name_bytes(16, 0);
    std::copy(name.begin(), name.end(), name_bytes.begin());
    put_bytes(name_addr, name_bytes);
    const std::uint8_t extension[4] = {'A', 0, 0, 0};
    put_bytes(extension_addr, extension);
}

std::uint32_t PakTest::allocate(const std::string& name, std::int32_t length) {
    put_key(name);
    // The all-ones sentinel shows whether the native wrote a file number.
    put_u32(number_out, 0xFFFFFFFF);
    call(game::varkon_pak_allocate_file, {pfs, company, game_code, name_addr, extension_addr, length, number_out});
    return v0();
}

std::uint32_t PakTest::find(const std::string& name) {
    put_key(name);
    put_u32(number_out, 0xFFFFFFFF);
    call(game::varkon_pak_find_file, {pfs, company, game_code, name_addr, extension_addr, number_out});
    return v0();
}

std::uint32_t PakTest::remove(const std::string& name) {
    put_key(name);
    call(game::varkon_pak_delete_file, {pfs, company, game_code, name_addr, extension_addr});
    return v0();
}

std::uint32_t PakTest::file_state(std::int32_t file) {
    call(game::varkon_pak_file_state, {pfs, file, state_out});
    return v0();
}

std::uint32_t PakTest::write_file(std::int32_t file, std::int32_t offset, const Bytes& data) {
    vexo::copy_to_rdram(rdram, buffer, data.data(), data.size());
    // Mode 1 writes the data just copied into buffer; read_file passes 0 for a read.
    call(game::varkon_pak_read_write_file, {pfs, file, 1, offset, static_cast<std::int64_t>(data.size()), buffer});
    return v0();
}

std::uint32_t PakTest::read_file(std::int32_t file, std::int32_t offset, std::int32_t size) {
    // Filling with 0xEE marks bytes the read did not touch; the clamp keeps bad sizes in range,
    // e.g. -32 fills nothing and 0x7FFFFFE0 fills 64 KiB.
    vexo::fill_rdram(rdram, buffer, 0xEE, static_cast<std::size_t>(std::clamp(size, 0, 0x10000)));
    call(game::varkon_pak_read_write_file, {pfs, file, 0, offset, size, buffer});
    return v0();
}

// The stored word is reinterpreted as signed.
std::int32_t PakTest::file_number() const { return static_cast<std::int32_t>(u32_at(number_out)); }

Bytes PakTest::read_back(std::int32_t size) const {
    Bytes bytes(static_cast<std::size_t>(size));
    vexo::copy_from_rdram(bytes.data(), rdram, buffer, bytes.size());
    return bytes;
}

Bytes read_file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file_bytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    // Byte i is seed + 7i modulo 256, e.g. seed 5 gives 5, 12, 19; 7 is odd, so any 256
    // consecutive bytes differ.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

}  // namespace pak_test
