#include "lumora/interpreter/gbi_f3d.hpp"
#include "lumora/interpreter/gbi_f3dex2.hpp"
#include "lumora/interpreter/gbi_manager.hpp"
#include "lumora/interpreter/gbi_s2dex.hpp"

namespace Lumora::GBIHandlers {

// The table of each family beside the RDP commands. A family without an entry runs with the
// RDP commands alone, like family None.
Setup familySetup(GBIFamily family) {
    switch (family) {
        case GBIFamily::F3D:
            return setupF3D;
        case GBIFamily::F3DGE007:
            return setupF3DGE007;
        case GBIFamily::F3DPD:
            return setupF3DPD;
        case GBIFamily::F3DWaveRace:
            return setupF3DWaveRace;
        case GBIFamily::F3DEX:
            return setupF3DEX;
        case GBIFamily::F3DEX2:
            return setupF3DEX2;
        case GBIFamily::F3DZEX2:
            return setupF3DZEX2;
        case GBIFamily::S2DEX:
            return setupS2DEX;
        case GBIFamily::S2DEX2:
            return setupS2DEX2;
        case GBIFamily::L3DEX:
            return setupL3DEX;
        case GBIFamily::L3DEX2:
            return setupL3DEX2;
        default:
            return nullptr;
    }
}

}  // namespace Lumora::GBIHandlers
