#pragma once
// The RSP vertex passes computed on the CPU, operation by operation as the shaders do
// them, as the references of the shader tests and the benchmark.

#include <array>
#include <cstdint>
#include <vector>

#include "lumora/frame/draw_records.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora::Testing {

// Stored row by row: element (r, c) is entry 4r + c.
using Matrix = std::array<float, 16>;
using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

Matrix identityMatrix();

struct RspVertex {
    Vec3 position{};
    Vec3 velocity{};
    Vec2 texCoord{};
    Vec2 texCoordVelocity{};
    std::array<std::uint32_t, 4> colour{};
    std::array<std::int32_t, 3> normal{};
    std::uint32_t viewProjIndex = 0;
    std::uint32_t worldIndex = 0;
    std::uint32_t fogIndex = 0;
    std::uint32_t lightStart = 0;
    std::uint32_t lightCount = 0;
    std::uint32_t lookAtIndex = 0;
};

// What rspProcess reads besides the vertices.
struct RspState {
    std::vector<RSPViewport> viewports;
    std::vector<RSPFog> fogs;
    std::vector<RSPLight> lights;
    std::vector<RSPLookAt> lookAts;
    std::vector<Matrix> viewProjTransforms;
    std::vector<Matrix> worldTransforms;
};

struct RspProcessed {
    Vec4 position;
    Vec2 texCoord;
    Vec4 colour;
};

RspProcessed processReference(const RspState& state, const RspVertex& vertex, const RSPProcessCB& cb);

struct RspWorldOutput {
    Vec4 position;
    Vec4 normal;
    Vec4 velocity;
};

// rspWorld for one vertex; the vertex's world index selects the three matrices.
RspWorldOutput worldReference(const RspVertex& vertex, const Matrix& world, const Matrix& inverseTranspose,
                              const Matrix& previousWorld, const RSPWorldCB& cb);

}  // namespace Lumora::Testing
