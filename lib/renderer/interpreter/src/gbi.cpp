/*
 * Maps each microcode family to the numeric values of its matrix, texture, shading and culling
 * flags; GBI::constant looks a key up and returns 0 when it is absent.
 */
#include "lumora/interpreter/gbi.hpp"

namespace Lumora {

std::uint32_t GBI::constant(GBIConstant key) const {
    const auto found = constants.find(key);
    return found == constants.end() ? 0 : found->second;
}

// None and RDP get an empty map, so constant returns 0 for every key. F3DEX2, F3DZEX2, L3DEX2 and
// S2DEX2 share one layout and every other family uses the other; for example, MatrixPush is 0x1 in
// the first and 0x4 in the second.
std::unordered_map<GBIConstant, std::uint32_t> gbiConstants(GBIFamily family) {
    using enum GBIConstant;
    switch (family) {
        case GBIFamily::None:
        case GBIFamily::RDP:
            return {};
        case GBIFamily::F3DEX2:
        case GBIFamily::F3DZEX2:
        case GBIFamily::L3DEX2:
        case GBIFamily::S2DEX2:
            return {{MatrixModelView, 0},   {MatrixProjection, 0x4},   {MatrixMul, 0},       {MatrixLoad, 0x2},
                    {MatrixNoPush, 0},      {MatrixPush, 0x1},         {TextureEnable, 0},   {ShadingSmooth, 0x200000},
                    {CullFront, 0x200},     {CullBack, 0x400},         {CullBoth, 0x600}};
        default:
            return {{MatrixModelView, 0},   {MatrixProjection, 0x1},   {MatrixMul, 0},       {MatrixLoad, 0x2},
                    {MatrixNoPush, 0},      {MatrixPush, 0x4},         {TextureEnable, 0x2}, {ShadingSmooth, 0x200},
                    {CullFront, 0x1000},    {CullBack, 0x2000},        {CullBoth, 0x3000}};
    }
}

}  // namespace Lumora
