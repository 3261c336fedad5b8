#pragma once
// The command tables of the 2D microcodes, S2DEX (F3D numbering) and S2DEX2 (F3DEX2
// numbering): texture loads described by object records, and backgrounds larger than texture
// memory drawn in strips. Sprites themselves have no command here; only their loads run.

#include <cstdint>

#include "lumora/interpreter/gbi.hpp"

namespace Lumora {

class RDRAMView;
class State;

// A background record in RDRAM (console offsets); coordinates are 10.2, image positions 10.5.
struct BackgroundRecord {
    std::uint16_t imageX = 0;
    std::uint16_t imageWidth = 0;
    std::int16_t frameX = 0;
    std::uint16_t frameWidth = 0;
    std::uint16_t imageY = 0;
    std::uint16_t imageHeight = 0;
    std::int16_t frameY = 0;
    std::uint16_t frameHeight = 0;
    std::uint32_t imageAddress = 0;  // segmented
    std::uint16_t loadKind = 0;
    std::uint8_t format = 0;
    std::uint8_t pixelSize = 0;
    std::uint16_t palette = 0;
    std::uint16_t flip = 0;
    std::uint16_t scaleX = 0;  // 5.10
    std::uint16_t scaleY = 0;  // 5.10; the strip height (10.2) in the copy form
    std::int32_t imageYOrigin = 0;

    static BackgroundRecord read(const RDRAMView& rdram, std::uint32_t address);
};

// An object texture record, as the object-load commands copy it into the RSP.
struct ObjectTextureRecord {
    static constexpr std::uint32_t paletteLoad = 0x30;
    static constexpr std::uint32_t blockLoad = 0x33;
    static constexpr std::uint32_t tileLoad = 0x34;

    std::uint32_t kind = 0;
    std::uint32_t imageAddress = 0;  // segmented
    std::uint32_t tmemAndSize = 0;   // TMEM address in bits 31:16, size in 15:0
    std::uint32_t lineAndTag = 0;    // line in bits 31:16, tag index in 15:0
    std::uint32_t flag = 0;
    std::uint32_t mask = 0;
};

namespace GBIHandlers {

void setupS2DEX(GBI& gbi);
void setupS2DEX2(GBI& gbi);

// Loads the texture of the record in the RSP's object scratch area unless its tag says it is
// loaded already. Tag indices above 3 name no tag slot: they load without the test.
void s2dLoadObject(State& state);
// The backgrounds at the segmented record address; a background whose sizes come out empty
// draws nothing.
void s2dBgCopy(State& state, std::uint32_t recordAddress);
void s2dBg1Cycle(State& state, std::uint32_t recordAddress);

}  // namespace GBIHandlers
}  // namespace Lumora
