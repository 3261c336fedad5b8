/*
 * Fuzz harness bodies: each runs one load on a fresh RecordingDevice capped at 4096 texels and a
 * fresh RecordingCommandList, then checks what the load left recorded and traps on any mismatch.
 * The DDS and PNG entries share loadImage, since loadTextureFromBytes takes either kind of bytes;
 * the two entries differ only in the seeds they are paired with. The seed builders return whole
 * files made with texture_files, among them one whose header describes more texel data than it
 * carries.
 */
#include "texture_fuzz_entries.hpp"

#include "lumora/textures/low_mip_cache.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "recording_device.hpp"
#include "texture_files.hpp"

namespace lumora_textures_testing {
namespace {

constexpr std::uint64_t fuzzMaxTextureSize = 4096;

// __builtin_trap stops the process whatever NDEBUG says, and the fuzzer reports the trap as a
// crash along with the input that caused it.
void require(bool condition) {
    if (!condition) __builtin_trap();
}

void loadImage(const std::uint8_t* data, std::size_t size) {
    RecordingDevice device(fuzzMaxTextureSize);
    RecordingCommandList commands;
    std::unique_ptr<tessel::RenderBuffer> upload;
    const auto texture = Lumora::TextureCache::loadTextureFromBytes(&device, &commands, data, size, upload);
    // faults holds the commands the recording list judged invalid; none may appear whether the
    // load succeeds or is refused.
    require(commands.faults.empty());
    if (texture == nullptr) {
        // A refused load must leave no texture, no upload buffer and no copy behind.
        require(device.texturesCreated.empty() && upload == nullptr && commands.copies.empty());
        return;
    }
    require(device.texturesCreated.size() == 1 && upload != nullptr);
    // One copy per mip, and no texture may exceed the cap on either side.
    require(commands.copies.size() == texture->mipmaps);
    require(texture->width <= fuzzMaxTextureSize && texture->height <= fuzzMaxTextureSize);
}

}  // namespace

void fuzzDDSLoader(const std::uint8_t* data, std::size_t size) { loadImage(data, size); }

void fuzzPNGLoader(const std::uint8_t* data, std::size_t size) { loadImage(data, size); }

void fuzzLowMipCache(const std::uint8_t* data, std::size_t size) {
    RecordingDevice device(fuzzMaxTextureSize);
    RecordingCommandList commands;
    std::unique_ptr<tessel::RenderBuffer> upload;
    Lumora::LowMipTextureMap textures;
    std::uint64_t total = 0;
    const bool loaded = Lumora::loadLowMipCache(&device, &commands, data, size, upload, textures, total);
    require(commands.faults.empty());
    if (!loaded) {
        // On refusal the reported total must also stay 0, alongside the empty map.
        require(textures.empty() && device.texturesCreated.empty() && commands.copies.empty() && total == 0);
        return;
    }
    require(textures.size() == device.texturesCreated.size());
    std::uint64_t mips = 0;
    // entry.second.first is the entry's texture; the recorded copies must equal the summed mip
    // counts of every texture kept.
    for (const auto& entry : textures) mips += entry.second.first->mipmaps;
    require(commands.copies.size() == mips);
}

std::vector<Bytes> ddsSeeds() {
    DDSFile rgba = DDSFile::dx10Of(28, 4, 4, 3);
    // 84 bytes: mips of 4×4, 2×2 and 1×1 four-byte texels.
    rgba.data = patternBytes(84);
    DDSFile bc1;
    bc1.pixelFlags = 0x4;
    bc1.fourCC = fourCCOf("DXT1");
    bc1.width = 6;
    bc1.height = 9;
    bc1.mipCount = 2;
    // Two mips of 8-byte blocks over 6×9 texels need 48 + 8 bytes; only 40 are given.
    bc1.data = patternBytes(40);
    DDSFile volume = DDSFile::dx10Of(61, 4, 4, 2);
    // Dimension 4 with a depth of 3 makes it a volume, which the lavapipe tests expect the loader
    // to refuse.
    volume.resourceDimension = 4;
    volume.depth = 3;
    volume.data = patternBytes(60);
    DDSFile bc7 = DDSFile::dx10Of(97, 8, 8, 4);
    bc7.data = patternBytes(64 + 16 + 16 + 16);
    return {rgba.bytes(), bc1.bytes(), volume.bytes(), bc7.bytes()};
}

std::vector<Bytes> pngSeeds() { return {pngOf(3, 2, patternBytes(24)), pngOf(1, 1, patternBytes(4))}; }

std::vector<Bytes> lowMipCacheSeeds() {
    Bytes file;
    LowMipRecordFile rgba;
    rgba.width = 8;
    rgba.height = 2;
    // Rows of 8 four-byte texels take 32 bytes, padded to a 256-byte pitch: mip 0 has two rows
    // (512 bytes), mip 1 is 4×1, one row (256).
    rgba.mipSizes = {512, 256};
    rgba.rowPitches = {256, 256};
    appendLowMipRecord(file, rgba);
    LowMipRecordFile bc1;
    // This record starts at the next 512-byte boundary after the first record's last mip; the
    // lavapipe test finds a path like this under a forward-slash key.
    bc1.path = "b\\c.dds";
    bc1.dxgiFormat = 71;
    bc1.width = 6;
    bc1.height = 6;
    // 6×6 texels are 2×2 blocks of 4×4; each block row of 16 bytes takes a 256-byte pitch, so two
    // rows make 512.
    bc1.mipSizes = {512};
    bc1.rowPitches = {256};
    appendLowMipRecord(file, bc1);
    return {file};
}

}  // namespace lumora_textures_testing
