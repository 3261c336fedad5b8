#pragma once
// A pack's low-mip cache: records of small mip chains already laid out for the GPU, uploaded
// from one buffer holding the whole file. A record that does not fit the file, or that
// the device cannot hold, makes the whole file invalid.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "tessel/render_interface.hpp"

namespace Lumora {

struct Texture;

// By replacement path (forward slashes): the texture and whether the upload thread has moved
// it to the sampling layout.
using LowMipTextureMap = std::unordered_map<std::string, std::pair<std::unique_ptr<Texture>, bool>>;

inline constexpr char lowMipCacheFileName[] = "lumora-low-mip-cache.bin";

// Adds a texture for each record whose path the map does not hold yet (the first record of a
// path wins within the file) and records their barriers and copies. False, with nothing
// created, inserted or recorded, when the file is invalid.
bool loadLowMipCache(tessel::RenderDevice* device, tessel::RenderCommandList* commandList, const std::uint8_t* bytes,
                     std::uint64_t size, std::unique_ptr<tessel::RenderBuffer>& uploadBuffer,
                     LowMipTextureMap& lowMipTextures, std::uint64_t& totalMemory);

}  // namespace Lumora
