#include "lumora/interpreter/gbi_manager.hpp"

namespace Lumora::GBIHandlers {

// The table of each family beside the RDP commands. A family without an entry runs with the
// RDP commands alone, like family None.
Setup familySetup(GBIFamily family) {
    switch (family) {
        default:
            return nullptr;
    }
}

}  // namespace Lumora::GBIHandlers
