/*
 * Reads a SPIR-V file as 32-bit words in host byte order, giving nothing when the file cannot be
 * opened, reading fails, or its length is not a multiple of four.
 */
#include "module_file.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

std::optional<std::vector<std::uint32_t>> readModuleWords(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad() || bytes.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}
