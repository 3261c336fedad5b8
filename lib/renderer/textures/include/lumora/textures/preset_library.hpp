#pragma once
// The renderer's preset libraries: draw-call presets with the cache that resolves a draw call's
// key to the materials that apply to it, and the lights, material and scene presets by name.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/textures/presets.hpp"

namespace Lumora {

// Libraries are ordered by byte-wise comparison of the names.
using LightsLibrary = std::map<std::string, PresetLights>;
using MaterialLibrary = std::map<std::string, PresetMaterial>;
using SceneLibrary = std::map<std::string, PresetScene>;

class PresetLibrary {
public:
    // The indices into `materials` of the material presets that apply to a draw call with this
    // key, in the order they apply. The first call for a key hash matches it against the
    // enabled presets in name order and copies each material preset at its first use; later
    // calls give the same result, whatever the libraries hold by then. The range stays valid
    // as long as the library.
    std::span<const std::uint32_t> findDrawCallPreset(const DrawCallKey& key, const MaterialLibrary& materialLibrary);

    std::map<std::string, PresetDrawCall> presets;
    std::vector<PresetMaterial> materials;  // an index into it never changes
    std::unordered_map<std::string, std::uint32_t> materialIndices;
    // Per evaluated key hash, its materials' indices in the order they were found.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> keyMaterials;
    std::unordered_map<std::uint64_t, bool> evaluatedKeys;
};

// The draw-call library's editor state; the debugger hands it the draw call to make a preset of.
class PresetLibraryInspector {
public:
    static constexpr const char* windowTitle = "Draw call library";

    PresetLibraryInspector() { newPreset.enabled = true; }

    // The new preset takes the key and compares all of it; the library's window, when the
    // current UI context has one, is expanded and focused.
    void promptCreateDrawCallPreset(const DrawCallKey& key);

    PresetDrawCall newPreset;
    bool promptCreate = false;
};

// The presets the State applies at each full sync.
struct PresetLibraries {
    PresetLibrary drawCalls;
    LightsLibrary lights;
    MaterialLibrary materials;
    SceneLibrary scenes;  // held for the editors; nothing applies them yet
    PresetLibraryInspector drawCallEditor;
};

}  // namespace Lumora
