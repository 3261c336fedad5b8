#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <new>
#include <optional>
#include <system_error>
#include <span>
#include <utility>
#include <vector>

#include "vexo/data_folder.hpp"
#include "vexo/games.hpp"
#include "vexo/rom.hpp"

namespace vexo {

namespace {

constexpr std::size_t rom_title_offset = 0x20;

// The size of a regular file that can hold an image; 0 for anything else (no file, an
// empty one, or one larger than any image).
std::uintmax_t image_file_size(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return 0;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error || size > max_cartridge_image_size ? 0 : size;
}

// The whole file, or nothing when it cannot hold an image or cannot be read to its end.
// With `to_whole_words`, zeros after the file's end make its size a multiple of four.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path, bool to_whole_words = false) {
    const std::uintmax_t size = image_file_size(path);
    if (size == 0) return {};
    std::ifstream stream(path, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(to_whole_words ? (size + 3) / 4 * 4 : size));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Not enough memory to read %s\n", path.string().c_str());
        return {};
    }
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!stream || static_cast<std::uintmax_t>(stream.gcount()) != size) return {};
    return bytes;
}

// The file's first word, padded with zeros when the file is shorter; none when the file
// cannot be opened or its read fails.
std::optional<std::array<std::uint8_t, 4>> first_word(const std::filesystem::path& path) {
    std::array<std::uint8_t, 4> word{};
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) return std::nullopt;
    stream.read(reinterpret_cast<char*>(word.data()), static_cast<std::streamsize>(word.size()));
    if (stream.bad()) return std::nullopt;
    return word;
}

std::uint64_t digest(std::span<const std::uint8_t> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

bool starts_with(std::span<const std::uint8_t> bytes, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                 std::uint8_t b3) {
    return bytes[0] == b0 && bytes[1] == b1 && bytes[2] == b2 && bytes[3] == b3;
}

bool in_big_endian_order(std::span<const std::uint8_t> word) { return starts_with(word, 0x80, 0x37, 0x12, 0x40); }
bool in_byte_swapped_order(std::span<const std::uint8_t> word) { return starts_with(word, 0x37, 0x80, 0x40, 0x12); }
bool in_little_endian_order(std::span<const std::uint8_t> word) { return starts_with(word, 0x40, 0x12, 0x37, 0x80); }

bool in_a_known_byte_order(std::span<const std::uint8_t> word) {
    return in_big_endian_order(word) || in_byte_swapped_order(word) || in_little_endian_order(word);
}

// Brings an image (a whole number of words whose first word is in one of the three
// orders) into the big-endian order that starts 80 37 12 40.
void normalize_byte_order(std::vector<std::uint8_t>& image) {
    if (in_byte_swapped_order(image)) {
        for (std::size_t i = 0; i < image.size(); i += 2) std::swap(image[i], image[i + 1]);
    } else if (in_little_endian_order(image)) {
        for (std::size_t i = 0; i < image.size(); i += 4) std::reverse(image.begin() + i, image.begin() + i + 4);
    }
}

bool has_internal_name(std::span<const std::uint8_t> image, const std::string& title) {
    if (image.size() < rom_title_offset + title.size()) return false;
    return std::equal(title.begin(), title.end(), image.begin() + rom_title_offset,
                      [](char c, std::uint8_t byte) { return static_cast<std::uint8_t>(c) == byte; });
}

// A stored image that no longer matches goes; when it cannot be removed the game is
// still treated as having no image.
void discard_stored_rom(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) {
        std::fprintf(stderr, "Could not remove the invalid stored ROM %s: %s\n", path.string().c_str(),
                     error.message().c_str());
    }
}

}  // namespace

std::filesystem::path stored_rom_path(const std::string& game_id) { return get_data_folder() / (game_id + ".z64"); }

bool write_rom_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::filesystem::path temp = path;
    temp += ".temp";
    {
        std::ofstream stream(temp, std::ios::binary | std::ios::trunc);
        if (stream) stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (stream) stream.close();
        if (!stream) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::filesystem::remove(temp, error);
        return false;
    }
    return true;
}

RomCheckResult select_rom(const std::filesystem::path& path, const std::string& game_id) {
    const GameRegistration* game = find_game(game_id);
    if (game == nullptr) return RomCheckResult::unknown_game;

    // The size and the first word decide before the whole file is read.
    if (image_file_size(path) == 0) return RomCheckResult::unreadable;
    const std::optional<std::array<std::uint8_t, 4>> word = first_word(path);
    if (!word) return RomCheckResult::unreadable;
    if (!in_a_known_byte_order(*word)) return RomCheckResult::not_a_cartridge_image;

    std::vector<std::uint8_t> image = read_file(path, true);
    if (image.empty()) return RomCheckResult::unreadable;
    if (!in_a_known_byte_order(image)) return RomCheckResult::not_a_cartridge_image;
    normalize_byte_order(image);

    if (digest(image) != game->rom_hash) {
        if (game->rom_title.empty() || has_internal_name(image, game->rom_title)) return RomCheckResult::wrong_version;
        return RomCheckResult::wrong_game;
    }
    const std::filesystem::path stored = stored_rom_path(game_id);
    if (!write_rom_file(stored, image)) {
        std::fprintf(stderr, "Could not write the stored ROM %s\n", stored.string().c_str());
        return RomCheckResult::store_failed;
    }
    return RomCheckResult::ok;
}

bool check_stored_rom(const GameRegistration& game) {
    const std::filesystem::path path = stored_rom_path(game.game_id);
    const std::vector<std::uint8_t> image = read_file(path);
    if (!image.empty() && digest(image) == game.rom_hash) return true;
    discard_stored_rom(path);
    return false;
}

bool load_stored_rom(const std::string& game_id) {
    const GameRegistration* game = find_game(game_id);
    if (game == nullptr) return false;
    const std::filesystem::path path = stored_rom_path(game_id);
    std::vector<std::uint8_t> image = read_file(path);
    if (image.empty() || digest(image) != game->rom_hash) {
        discard_stored_rom(path);
        return false;
    }
    set_rom_contents(std::move(image));
    return true;
}

}  // namespace vexo
