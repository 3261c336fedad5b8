#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The words of a SPIR-V file; nothing when it cannot be read or is not whole words.
std::optional<std::vector<std::uint32_t>> readModuleWords(const std::filesystem::path& path);
