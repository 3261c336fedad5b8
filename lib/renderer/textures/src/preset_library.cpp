#include "lumora/textures/preset_library.hpp"

namespace Lumora {

DrawCallPresetKey DrawCallPresetKey::of(const DrawCall& call, const std::vector<DrawTile>& callTiles) {
    DrawCallPresetKey key{call.ccL, call.ccH, call.omL, call.omH, call.geometryMode, {}};
    if (call.tileIndex > callTiles.size() || call.tileCount > callTiles.size() - call.tileIndex) return key;
    for (std::uint32_t t = 0; t < call.tileCount; ++t) {
        const DrawTile& tile = callTiles[call.tileIndex + t];
        key.textureHashes.push_back(tile.usesTileCopy != 0 ? 0 : tile.texture);
    }
    return key;
}

std::vector<const PresetMaterial*> PresetLibrary::findDrawCallPreset(const DrawCallPresetMap& presets,
                                                                     const DrawCallPresetKey& key) const {
    std::vector<const PresetMaterial*> found;
    for (const auto& [name, preset] : presets) {
        if (!(preset.key == key)) continue;
        const auto material = materialPresets.find(preset.materialName);
        if (material != materialPresets.end()) found.push_back(&material->second);
    }
    return found;
}

}  // namespace Lumora
