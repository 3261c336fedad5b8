#include <algorithm>

#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/textures/preset_library.hpp"

namespace Lumora {
namespace {

constexpr std::uint32_t attributeBits = 0xFFFFFF;

// The material words each attribute bit of a preset selects: [first, first + count).
struct AttributeWords {
    std::uint32_t first;
    std::uint32_t count;
};

constexpr AttributeWords attributeWords[24] = {
    {2, 1}, {3, 1},  {4, 1},  {5, 1},  {6, 1},  {7, 1}, {8, 1},  {9, 3}, {12, 1}, {13, 1}, {14, 1}, {15, 1},
    {0, 0}, {17, 1}, {18, 3}, {21, 1}, {22, 4}, {0, 1}, {16, 1}, {0, 0}, {0, 0},  {0, 0},  {0, 0},  {0, 0},
};

void copyAttributes(const Material& preset, Material& material) {
    const std::uint32_t mask = preset.mask & attributeBits;
    for (std::uint32_t bit = 0; bit < 24; ++bit) {
        if ((mask & (1u << bit)) == 0) continue;
        const AttributeWords words = attributeWords[bit];
        std::copy_n(&preset.attributes[words.first], words.count, &material.attributes[words.first]);
    }
}

// 1 + weight × (channel − 1) when the weight is above 0, else 1.
float tinted(float weight, float channel) { return weight > 0.0f ? 1.0f + weight * (channel - 1.0f) : 1.0f; }

// The light placed around the draw: scaled about the draw's world position and tinted by its
// primitive and environment colours.
SceneLight placeLight(const SceneLight& light, const PresetMaterial& preset, const DrawCall& call,
                      const float translation[3]) {
    SceneLight placed = light;
    const float s = preset.lightScale;
    for (int i = 0; i < 3; ++i) {
        placed.position[i] = light.position[i] * s + translation[i];
        const float tint =
            tinted(preset.lightPrimColorTint, call.primColor[i]) * tinted(preset.lightEnvColorTint, call.envColor[i]);
        placed.diffuseColor[i] = light.diffuseColor[i] * tint;
        placed.specularColor[i] = light.specularColor[i] * tint;
    }
    placed.attenuationRadius = light.attenuationRadius * s *
                               tinted(preset.lightPrimAlphaAttenuation, call.primColor[3]) *
                               tinted(preset.lightEnvAlphaAttenuation, call.envColor[3]);
    return placed;
}

}  // namespace

void State::appendLightPresets(Workload& workload) const {
    if (ext_.presetLibrary == nullptr) return;
    for (const auto& [name, preset] : ext_.presetLibrary->lightPresets) {
        if (!preset.enabled) continue;
        for (const auto& [lightName, light] : preset.lights) {
            if (light.enabled) workload.sceneLights.push_back(light.light);
        }
    }
}

void State::applyDrawCallPresets(Workload& workload, DrawCall& call) const {
    const PresetLibrary* library = ext_.presetLibrary;
    if (library == nullptr) return;
    const DrawCallPresetKey key = DrawCallPresetKey::of(call, workload.drawData.callTiles);
    for (const PresetMaterial* preset : library->findDrawCallPreset(library->drawCallPresets, key)) {
        copyAttributes(preset->material, call.material);
        call.interpolationEnabled = preset->interpolationEnabled;
        if (preset->lightPresetName.empty()) continue;
        const auto lights = library->lightPresets.find(preset->lightPresetName);
        if (lights == library->lightPresets.end()) continue;
        const std::vector<Matrix4>& world = workload.drawData.worldTransforms;
        const float origin[3] = {};
        const float* translation = call.maxWorldMatrix < world.size() ? world[call.maxWorldMatrix][3].data() : origin;
        for (const auto& [lightName, light] : lights->second.lights) {
            if (light.enabled) workload.sceneLights.push_back(placeLight(light.light, *preset, call, translation));
        }
    }
}

}  // namespace Lumora
