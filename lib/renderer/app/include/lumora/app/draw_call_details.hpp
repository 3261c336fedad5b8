#pragma once
// The content of one recorded draw call in the debugger's tree: its geometry with vertices and
// matrices, the texture loads and tiles it used (with tile copies, replacements and a TMEM
// dump), the combiner, the other-mode words, the geometry mode and the constants, decoded into
// the GBI's names; with the exports of its shader sources and the start of a draw-call preset.

#include <cstdint>
#include <string>
#include <string_view>

#include "lumora/app/debugger_selection.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora {

class FramebufferManager;
class TextureCache;
struct DrawCallKey;
struct MatrixGroup;

struct DrawCallInspection {
    DebuggerInspector& inspector;
    Workload& workload;
    const FramebufferManager& framebufferManager;
    TextureCache& textureCache;
    // Filled by "Create draw call mod", which then sets the flag.
    DrawCallKey& presetKey;
    bool& createMod;

    // Draws the content of the call (indented under its header by the caller). Indices the
    // workload does not hold draw nothing.
    void draw(const CallIndices& call) const;
};

namespace GbiText {

// "Unknown (n)" for values without a name.
std::string imageFormat(std::uint32_t value);
std::string pixelSize(std::uint32_t value);
std::string clampMirror(std::uint32_t value);

}  // namespace GbiText

// "0x%08X (POS %u ROT %u ...)": the group's identifier and its twelve interpolation flags.
std::string transformGroupLine(const MatrixGroup& group);
// The matrix as four indented lines "%f %f %f %f", one per row.
void matrixRowLines(const Matrix4& matrix);

}  // namespace Lumora
