#pragma once
// The debugger's panel for one texture hash: shows and copies the hash, replaces the texture
// with an image of the loaded pack, and edits the shift and operation of a loaded
// replacement. Every change goes to the texture cache and its replacement database.

#include <cstdint>
#include <filesystem>
#include <string>

#include <imgui.h>

#include "lumora/textures/replacement_database.hpp"

namespace Lumora {

class TextureCache;

struct TextureReplacementPanel {
    // The panel's context in the current ImGui id scope: the cache and its popups' ids.
    explicit TextureReplacementPanel(TextureCache& textureCache);

    // Draws the panel at the current position; a replacement made with "Replace" gets
    // `newShift` (None or Auto).
    void draw(std::uint64_t hash, ReplacementShift newShift) const;

    // The hash as 16 lower-case hexadecimal digits, without prefix.
    static std::string hashText(std::uint64_t hash);
    // The chosen image's path relative to the pack folder (both made weakly canonical), in
    // the generic form; empty when the image does not lie inside the folder.
    static std::string packRelativePath(const std::filesystem::path& image, const std::filesystem::path& packFolder);

    TextureCache* textureCache;
    ImGuiID replaceDirectoryOnlyPopup;
    ImGuiID replaceOutdatedPopup;
    ImGuiID replaceErrorPopup;
};

}  // namespace Lumora
