#pragma once
// The level data of a cartridge image laid into RDRAM as the world set-up and the scene
// set-up of one level leave it (the layout of the test kit's level installer): loaded
// copies of the master directory's entries and of the level's entries in an arena (the
// master entries loaded whole behind the header of a heap block, as the heap lays them), the
// level data header of the world record pointing at them, the geometry block's vertex
// words and the path nodes' triangle words made addresses.
//
// The image is outside input: a directory or offset table that does not lie inside it is
// refused, as the set-up's loads of it would fail. What the tables inside the entries say
// (counts, element sizes, indices) is copied as it is, for the readers to meet.

#include <cstdint>
#include <span>

namespace loader_fuzz {

struct LevelImagePlacement {
    std::uint32_t world_record = 0x8013DC70;
    std::uint32_t arena = 0x80400000;
    std::uint32_t arena_end = 0x80800000;  // first byte the copies may not reach
    std::uint32_t cartridge = 0x00800000;  // cartridge address of the image's first byte
};

struct InstalledLevelImage {
    std::uint32_t geometry = 0;
    std::uint32_t paths = 0;
    std::uint32_t triangle_count = 0;  // as the geometry's triangle table says
    std::uint32_t path_count = 0;
    std::uint32_t arena_end = 0;  // first byte after the copies, of a refused image too
};

// False, with nothing to read, when the image's directories cannot be installed.
bool install_level_image(std::uint8_t* rdram, std::span<const std::uint8_t> image, std::uint32_t level,
                         const LevelImagePlacement& at, InstalledLevelImage& out);

}  // namespace loader_fuzz
