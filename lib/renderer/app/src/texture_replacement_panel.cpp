/*
 * Draws the panel for one texture hash. It shows the hash, lets the user pick an image to register
 * as that hash's replacement, and edits the shift and operation of a replacement that already
 * exists. Each draw first copies what it needs from the cache under the cache's lock into a
 * LoadedPackState. It then works from that copy and calls the cache's addReplacement and setter
 * methods outside the lock. Replacing needs an editable single-directory pack with a current hash
 * version; otherwise one of three modal popups says why.
 */
#include "lumora/app/texture_replacement_panel.hpp"

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "lumora/app/file_dialog.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {
namespace {

// Each name is both the popup's title and the source of its ImGui ID. The constructor hashes it
// for OpenPopup, and replacementMessagePopup opens by the same string, so the two must stay equal.
constexpr const char* replaceDirectoryOnlyName = "Replace directory only";
constexpr const char* replaceOutdatedName = "Replace outdated";
constexpr const char* replaceErrorName = "Replace error";

// Databases up to this hash version name textures by hashes the cache no longer computes.
constexpr std::uint32_t lastOutdatedHashVersion = 4;

// The combos index these arrays by the enum's integer value, so their order must match
// ReplacementShift and ReplacementOperation.
constexpr const char* panelShiftNames[] = {"None", "Half", "Auto"};
constexpr const char* panelOperationNames[] = {"Preload", "Stream", "Stall", "Auto"};

// What the panel needs of the loaded packs, copied under the cache's lock so that the cache's
// own operations can take it again.
struct LoadedPackState {
    // True only when the database is editable and at least one directory is loaded.
    bool singleDirectory = false;
    std::uint32_t hashVersion = 0;
    // The first loaded directory, against which chosen images are made relative.
    std::filesystem::path packFolder;
    // Empty when no loaded pack maps the hash.
    std::optional<ReplacementResolvedPath> entry;
};

// The lock is held only while the values are copied and is released on return.
LoadedPackState readPackState(TextureCache& cache, std::uint64_t hash) {
    LoadedPackState state;
    const std::lock_guard lock(cache.textureMapMutex);
    const ReplacementMap& packs = cache.textureMap.replacementMap;
    state.singleDirectory = packs.databaseEditable && !packs.replacementDirectories.empty();
    state.hashVersion = packs.replacementDatabase.configuration.hashVersion;
    if (!packs.replacementDirectories.empty()) state.packFolder = packs.replacementDirectories.front().dirOrZipPath;
    // A later pack overrides an earlier one.
    for (auto map = packs.resolvedPathMaps.rbegin(); map != packs.resolvedPathMaps.rend(); ++map) {
        const auto found = map->find(hash);
        if (found != map->end()) {
            state.entry = found->second;
            break;
        }
    }
    return state;
}

// Draws the popup's body only while the popup is open, so it must run on every frame for an opened
// popup to appear.
void replacementMessagePopup(const char* name, const char* message, const char* button) {
    if (!ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted(message);
    if (ImGui::Button(button)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace

TextureReplacementPanel::TextureReplacementPanel(TextureCache& cache)
    : textureCache(&cache),
      replaceDirectoryOnlyPopup(ImGui::GetID(replaceDirectoryOnlyName)),
      replaceOutdatedPopup(ImGui::GetID(replaceOutdatedName)),
      replaceErrorPopup(ImGui::GetID(replaceErrorName)) {}

// Gives 16 zero-padded lowercase hex digits; for example, 0x1A becomes "000000000000001a". The
// buffer holds the 16 digits plus the terminator.
std::string TextureReplacementPanel::hashText(std::uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, hash);
    return text;
}

// Returns an empty string on any failure, and callers treat empty as rejection.
std::string TextureReplacementPanel::packRelativePath(const std::filesystem::path& image,
                                                      const std::filesystem::path& packFolder) {
    std::error_code error;
    // weakly_canonical resolves symlinks and dot segments for the part of the path that exists, so
    // the image and the folder are compared in the same form.
    const std::filesystem::path canonicalImage = std::filesystem::weakly_canonical(image, error);
    if (error) return {};
    const std::filesystem::path canonicalFolder = std::filesystem::weakly_canonical(packFolder, error);
    if (error) return {};
    const std::filesystem::path relative = canonicalImage.lexically_relative(canonicalFolder);
    // Every path shares the root here, so an image outside the folder gives a path that
    // climbs out of it: the database would point out of the pack.
    if (relative.empty() || *relative.begin() == "..") return {};
    // Forward slashes on every platform. For example, /packs/a/tex/x.png under /packs/a gives
    // "tex/x.png", while /other/x.png gives "../../other/x.png" and is refused above.
    return relative.generic_string();
}

// newShift is the shift stored with a newly added replacement. Editing an existing entry uses the
// Shift combo instead.
void TextureReplacementPanel::draw(std::uint64_t hash, ReplacementShift newShift) const {
    const std::string text = hashText(hash);
    const LoadedPackState state = readPackState(*textureCache, hash);

    ImGui::Text("Hash: 0x%s", text.c_str());
    ImGui::SameLine();
    if (ImGui::Button("Replace")) {
        // The checks run in this order: the pack must be a single editable directory, then its
        // database must use a hash version above the outdated range.
        if (!state.singleDirectory) {
            ImGui::OpenPopup(replaceDirectoryOnlyPopup);
        } else if (state.hashVersion > lastOutdatedHashVersion) {
            const std::filesystem::path chosen = FileDialog::getOpenFilename({FileFilter("Image Files", "dds,png")});
            if (!chosen.empty()) {
                const std::string relative = packRelativePath(chosen, state.packFolder);
                if (relative.empty()) {
                    // The chosen file lies outside the pack folder or its path could not be
                    // resolved.
                    ImGui::OpenPopup(replaceErrorPopup);
                } else {
                    textureCache->addReplacement(hash, relative, newShift);
                }
            }
        } else {
            ImGui::OpenPopup(replaceOutdatedPopup);
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Copy hash")) ImGui::SetClipboardText(text.c_str());

    // The popups are drawn after the button so that one opened this frame shows on the same frame.
    replacementMessagePopup(replaceErrorName, "The texture must be relative to the current texture pack's directory.",
                            "Close##replaceError");
    replacementMessagePopup(
        replaceOutdatedName,
        "The texture database must be upgraded before being able to do manual replacements (use the "
        "texture hasher tool).",
        "Close##replaceOutdated");
    replacementMessagePopup(replaceDirectoryOnlyName,
                            "Textures can only be replaced when loading a texture pack as a single directory.",
                            "Close##replaceDirectoryOnly");

    // An entry whose hash is 0 is treated as having no replacement, and the properties section is
    // skipped.
    if (!state.entry.has_value() || state.entry->hash == 0) return;
    const ReplacementResolvedPath& entry = *state.entry;
    // For multi-pack or non-editable setups the properties stay visible but cannot be changed.
    ImGui::BeginDisabled(!state.singleDirectory);
    ImGui::Text("Replacement: %s", entry.relativePath.c_str());
    int shift = static_cast<int>(entry.originalShift);
    // The combo starts from the values in this frame's copy. A change is written to the cache with
    // the selected index cast back to the enum.
    if (ImGui::Combo("Shift", &shift, panelShiftNames, IM_ARRAYSIZE(panelShiftNames))) {
        textureCache->setReplacementShift(hash, static_cast<ReplacementShift>(shift));
    }
    int operation = static_cast<int>(entry.originalOperation);
    if (ImGui::Combo("Operation", &operation, panelOperationNames, IM_ARRAYSIZE(panelOperationNames))) {
        textureCache->setReplacementOperation(hash, static_cast<ReplacementOperation>(operation));
    }
    ImGui::EndDisabled();
    if (!state.singleDirectory) {
        ImGui::TextUnformatted("Properties can only be edited when loading a texture pack as a single directory.");
    }
}

}  // namespace Lumora
