#pragma once
// A game test with its own data folder and helpers that call the pak natives the way the
// game's save layer does.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/game_test.hpp"

namespace pak_test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t pfs = 0x80100000;
inline constexpr std::uint32_t queue = 0x80100200;
inline constexpr std::uint32_t name_addr = 0x80100300;
inline constexpr std::uint32_t extension_addr = 0x80100320;
inline constexpr std::uint32_t number_out = 0x80100340;
inline constexpr std::uint32_t state_out = 0x80100360;
inline constexpr std::uint32_t buffer = 0x80200000;
inline constexpr std::uint16_t company = 0x3459;
inline constexpr std::uint32_t game_code = 0x4E564B45;

class PakTest : public testkit::GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path pak_path(int port = 1) const;
    std::filesystem::path saves_folder() const { return data_folder_ / "saves"; }

    // Calls; each returns v0.
    std::uint32_t init(std::int32_t channel = 0);
    std::uint32_t free_bytes();
    std::uint32_t allocate(const std::string& name, std::int32_t length);
    std::uint32_t find(const std::string& name);
    std::uint32_t remove(const std::string& name);
    std::uint32_t file_state(std::int32_t file);
    std::uint32_t write_file(std::int32_t file, std::int32_t offset, const Bytes& data);
    std::uint32_t read_file(std::int32_t file, std::int32_t offset, std::int32_t size);

    // The file number stored by allocate and find, and the bytes read_file left.
    std::int32_t file_number() const;
    Bytes read_back(std::int32_t size) const;

    std::filesystem::path data_folder_;

private:
    void put_key(const std::string& name);
};

Bytes read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes pattern(std::size_t size, std::uint8_t seed);

}  // namespace pak_test
