#pragma once
// The presets the full sync applies: scene lights added to every workload, and materials
// (with lights of their own) matched to draw calls by what the draw call renders.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lumora/frame/framebuffer_pair.hpp"
#include "lumora/interpreter/draw_call.hpp"

namespace Lumora {

struct PresetBase {
    PresetBase() = default;
    PresetBase(const PresetBase&) = default;
    PresetBase& operator=(const PresetBase&) = default;
    virtual ~PresetBase() = default;

    std::string name;
};

struct PresetLight {
    bool enabled = true;
    SceneLight light;
};

// A named set of lights, kept in name order.
struct PresetLights : PresetBase {
    bool enabled = true;
    std::map<std::string, PresetLight> lights;
};

struct PresetMaterial : PresetBase {
    // The attribute words to copy, and which attributes the mask's low 24 bits select.
    Material material;
    std::uint8_t interpolationEnabled = 1;
    // Lights placed around the draw call's world position; none when empty.
    std::string lightPresetName;
    float lightScale = 1.0f;
    float lightPrimColorTint = 0.0f;
    float lightEnvColorTint = 0.0f;
    float lightPrimAlphaAttenuation = 0.0f;
    float lightEnvAlphaAttenuation = 0.0f;
};

// What identifies a draw call to a preset: its combiner and other-mode words, its geometry
// mode and the texture hashes of its tiles (0 for a tile that samples a framebuffer copy).
struct DrawCallPresetKey {
    static DrawCallPresetKey of(const DrawCall& call, const std::vector<DrawTile>& callTiles);
    bool operator==(const DrawCallPresetKey&) const = default;

    std::uint32_t ccL = 0;
    std::uint32_t ccH = 0;
    std::uint32_t omL = 0;
    std::uint32_t omH = 0;
    std::uint32_t geometryMode = 0;
    std::vector<std::uint64_t> textureHashes;
};

struct PresetDrawCall : PresetBase {
    DrawCallPresetKey key;
    std::string materialName;
};

using LightPresetMap = std::map<std::string, PresetLights>;
using MaterialPresetMap = std::map<std::string, PresetMaterial>;
using DrawCallPresetMap = std::map<std::string, PresetDrawCall>;

class PresetLibrary {
public:
    // The materials of the draw-call presets whose key is this one, in the presets' name order;
    // a preset naming no known material is left out.
    std::vector<const PresetMaterial*> findDrawCallPreset(const DrawCallPresetMap& presets,
                                                          const DrawCallPresetKey& key) const;

    LightPresetMap lightPresets;
    MaterialPresetMap materialPresets;
    DrawCallPresetMap drawCallPresets;
};

}  // namespace Lumora
