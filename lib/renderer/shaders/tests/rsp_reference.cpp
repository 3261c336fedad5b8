/*
 * Computes on the CPU, one vertex at a time, the results the RSP vertex passes should give, so
 * tests can compare shader output against them. processReference blends the position by the frame
 * weight and moves it through the world matrix, then the view-projection matrix. It then picks
 * texture coordinates, lit or vertex colour and fog alpha, and maps the divided clip position
 * through the viewport. worldReference blends the position for the current and for the previous
 * frame weight, transforms each by its own world matrix, and returns their difference as velocity,
 * beside a normal taken through the inverse transpose. Both functions only read their inputs and
 * share the small vector helpers defined before them.
 */
#include "rsp_reference.hpp"

#include <algorithm>
#include <cmath>

namespace Lumora::Testing {

namespace {

// Maps the signed integer normal components onto roughly -1..1: a component of 127 becomes 1.0.
constexpr float normalScale = 1.0f / 127.0f;
constexpr float acosScale = 325.94931f;
constexpr float attenuationWrap = 1.0000009536743164f;
// Substituted for a clip w of exactly zero, so the perspective divide stays finite.
constexpr float smallestW = 1e-6f;

// Treats p as the row vector (x, y, z, 1) times a row-major matrix: component c sums column c, and
// the fourth row adds translation. With the identity matrix, (1, 2, 3) becomes (1, 2, 3, 1).
Vec4 transformPoint(const Vec3& p, const Matrix& m) {
    Vec4 result{};
    for (int c = 0; c < 4; ++c) result[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
    return result;
}

// Multiplies the upper 3x3 block by d as a column, so result r is row r dotted with d. The fourth
// row and column, and with them translation, take no part; this is the transpose of
// transformPoint's convention.
Vec3 transformDirection(const Vec3& d, const Matrix& m) {
    Vec3 result{};
    for (int r = 0; r < 3; ++r) result[r] = m[4 * r] * d[0] + m[4 * r + 1] * d[1] + m[4 * r + 2] * d[2];
    return result;
}

// Row-major product a·b. With transformPoint's row vectors, p·(a·b) applies a first, so
// multiply(world, viewProj) moves a point into world space before projecting it.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
            product[4 * r + c] = sum;
        }
    }
    return product;
}

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The negated test also catches a NaN length, returning v unchanged instead of dividing by zero or
// NaN.
Vec3 normalizeOrKeep(const Vec3& v) {
    const float length = std::sqrt(dot(v, v));
    if (!(length > 0.0f)) return v;
    return {v[0] / length, v[1] / length, v[2] / length};
}

// Moves value back along velocity by (1 - weight). Weight 1 gives value, weight 0 gives value -
// velocity, and weight 0.25 with velocity (4, 0, 0) subtracts (3, 0, 0).
Vec3 blend(const Vec3& value, const Vec3& velocity, float weight) {
    const float k = 1.0f - weight;
    return {value[0] - velocity[0] * k, value[1] - velocity[1] * k, value[2] - velocity[2] * k};
}

Vec3 vec3Of(const float (&v)[3]) { return {v[0], v[1], v[2]}; }

Vec3 scaledNormal(const RspVertex& vertex) {
    return {static_cast<float>(vertex.normal[0]) * normalScale, static_cast<float>(vertex.normal[1]) * normalScale,
            static_cast<float>(vertex.normal[2]) * normalScale};
}

// Lights the vertex from a light whose posDir is a position, compared against the vertex's world
// position.
Vec3 pointLight(const RSPLight& light, const Vec3& position, const Vec3& normal, const Matrix& world) {
    const Vec4 worldPosition = transformPoint(position, world);
    const Vec3 delta{light.posDir[0] - worldPosition[0], light.posDir[1] - worldPosition[1],
                     light.posDir[2] - worldPosition[2]};
    const float distance = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + 2.0f * delta[2] * delta[2]);
    // A zero distance leaves delta itself, the zero vector, as the direction, so intensity comes
    // out 0.
    const Vec3 towards = distance > 0.0f ? Vec3{delta[0] / distance, delta[1] / distance, delta[2] / distance} : delta;
    const Vec3 direction = transformDirection(towards, world);
    // The cosine is scaled by 4 before clamping, so any cosine of 0.25 or more gives full
    // intensity.
    const float intensity = std::clamp(4.0f * dot(normal, direction), 0.0f, 1.0f);
    // Attenuation denominator built from kc, kl and kq. With kc 8 and kl, kq 0, x = 0.5 + 0.5 = 1
    // and 1 / x = 1, which fmod leaves as 1 because it is below attenuationWrap.
    const float x = 0.5f + static_cast<float>(light.kc) / 16.0f + static_cast<float>(light.kl) / 32768.0f * distance +
                    static_cast<float>(light.kq) / 524288.0f * distance * distance;
    const float attenuation = std::fmod(1.0f / x, attenuationWrap);
    const float scale = intensity * attenuation;
    return {light.col[0] * scale, light.col[1] * scale, light.col[2] * scale};
}

// Expects lightCount of at least 1, which processReference checks before calling.
Vec3 litColour(const RspState& state, const RspVertex& vertex, const Vec3& normal, const Matrix& world) {
    const std::uint32_t last = vertex.lightStart + vertex.lightCount - 1;
    // The last light of the vertex's range is not lit by direction: its colour seeds the sum, and
    // the loop stops before it.
    Vec3 sum = vec3Of(state.lights[last].col);
    for (std::uint32_t i = vertex.lightStart; i < last; ++i) {
        const RSPLight& light = state.lights[i];
        Vec3 added{};
        // A kc of 0 marks a directional light: posDir is taken as a direction, turned into world
        // orientation and normalized, and gives a plain clamped cosine with no attenuation. Any
        // other kc takes the point-light path.
        if (light.kc == 0) {
            const Vec3 direction = normalizeOrKeep(transformDirection(vec3Of(light.posDir), world));
            const float amount = std::max(dot(normal, direction), 0.0f);
            added = {light.col[0] * amount, light.col[1] * amount, light.col[2] * amount};
        } else {
            added = pointLight(light, vertex.position, normal, world);
        }
        for (int c = 0; c < 3; ++c) sum[c] += added[c];
    }
    // Channels are capped at 1 only; no lower bound is applied here.
    for (float& channel : sum) channel = std::min(channel, 1.0f);
    return sum;
}

// lookAtIndex packs three fields: bits 2 and up select the look-at entry, bit 1 picks the mapping
// below, and bit 0, tested in processReference, turns generation on.
Vec2 generatedCoordinate(const RspState& state, const RspVertex& vertex, const Vec3& normal, const Matrix& world) {
    const RSPLookAt& lookAt = state.lookAts[vertex.lookAtIndex >> 2];
    const Vec3 x = normalizeOrKeep(transformDirection(vec3Of(lookAt.x), world));
    const Vec3 y = normalizeOrKeep(transformDirection(vec3Of(lookAt.y), world));
    const float d[2] = {std::clamp(dot(normal, x), -1.0f, 1.0f), std::clamp(dot(normal, y), -1.0f, 1.0f)};
    Vec2 result{};
    for (int i = 0; i < 2; ++i) {
        // Both mappings send the cosine range -1..1 onto 0..1024 with the same ends and midpoint.
        // For d = 0 the linear form gives 512, and acos(0) × 325.94931 ≈ 512. For d = 1 the linear
        // form gives 1024, and π × 325.94931 ≈ 1024.
        const float g = (vertex.lookAtIndex & 2) == 0 ? (d[i] + 1.0f) * 512.0f : std::acos(-d[i]) * acosScale;
        // texCoord scales g in units of 1/65536: 65536 keeps g as it is, and 32768 halves it.
        result[i] = vertex.texCoord[i] * (1.0f / 65536.0f) * g;
    }
    return result;
}

}  // namespace

Matrix identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Every index of the vertex must be in range for its table in state.
RspProcessed processReference(const RspState& state, const RspVertex& vertex, const RSPProcessCB& cb) {
    const Matrix& world = state.worldTransforms[vertex.worldIndex];
    const Matrix& viewProj = state.viewProjTransforms[vertex.viewProjIndex];
    const Vec3 normal = scaledNormal(vertex);
    // k is the backward factor blend uses, reused for the texture-coordinate velocity so position
    // and coordinates move back by the same fraction.
    const float k = 1.0f - cb.curFrameWeight;
    const Vec4 clip = transformPoint(blend(vertex.position, vertex.velocity, cb.curFrameWeight), multiply(world, viewProj));

    float alpha = static_cast<float>(vertex.colour[3]) / 255.0f;
    // A fogIndex of 0 means no fog and keeps the vertex alpha. Any other n selects fogs[n - 1] and
    // replaces alpha with fog computed from depth over w, with negative depth counted as 0.
    if (vertex.fogIndex > 0) {
        const RSPFog& fog = state.fogs[vertex.fogIndex - 1];
        // With depth/w at 0.5, mul 200 and offset 50, the fog value is 150, giving alpha 150 / 255
        // ≈ 0.59.
        alpha = std::clamp(std::fma(std::max(clip[2], 0.0f) / clip[3], fog.mul, fog.offset) / 255.0f, 0.0f, 1.0f);
    }

    RspProcessed out{};
    // Bit 0 clear passes the coordinates through, moved back by their velocity like the position.
    if ((vertex.lookAtIndex & 1) == 0) {
        for (int i = 0; i < 2; ++i) out.texCoord[i] = vertex.texCoord[i] - vertex.texCoordVelocity[i] * k;
    } else {
        out.texCoord = generatedCoordinate(state, vertex, normal, world);
    }

    Vec3 rgb{};
    if (vertex.lightCount == 0) {
        for (int c = 0; c < 3; ++c) rgb[c] = static_cast<float>(vertex.colour[c]) / 255.0f;
    } else {
        rgb = litColour(state, vertex, normal, world);
    }

    // A clip w of exactly 0 is replaced before the divide, and out.position[3] keeps the replaced
    // value.
    const float w = clip[3] == 0.0f ? smallestW : clip[3];
    // The viewport shares the view-projection index: one viewport per projection.
    const RSPViewport& viewport = state.viewports[vertex.viewProjIndex];
    // Y is divided by -w, which flips it, before the viewport maps each axis as divided × scale +
    // translate.
    const float divided[3] = {clip[0] / w, clip[1] / -w, clip[2] / w};
    for (int c = 0; c < 3; ++c) out.position[c] = std::fma(divided[c], viewport.scale[c], viewport.translate[c]);
    out.position[3] = w;
    out.colour = {rgb[0], rgb[1], rgb[2], alpha};
    return out;
}

// Unlike processReference, this takes its matrices from the caller. It leaves the normal unscaled,
// because normalizing after the transform removes any uniform factor.
RspWorldOutput worldReference(const RspVertex& vertex, const Matrix& world, const Matrix& inverseTranspose,
                              const Matrix& previousWorld, const RSPWorldCB& cb) {
    RspWorldOutput out{};
    out.position = transformPoint(blend(vertex.position, vertex.velocity, cb.curFrameWeight), world);
    const Vec3 normal{static_cast<float>(vertex.normal[0]), static_cast<float>(vertex.normal[1]),
                      static_cast<float>(vertex.normal[2])};
    // An all-zero normal gives (0, 0, 0, 1) without going through the matrix.
    if (normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 0.0f) {
        out.normal = {0, 0, 0, 1};
    } else {
        Vec3 transformed{};
        for (int c = 0; c < 3; ++c) {
            // Row-vector product with the upper 3x3 of inverseTranspose; no translation is added.
            transformed[c] = normal[0] * inverseTranspose[c] + normal[1] * inverseTranspose[4 + c] +
                             normal[2] * inverseTranspose[8 + c];
        }
        const Vec3 unit = normalizeOrKeep(transformed);
        out.normal = {unit[0], unit[1], unit[2], 1.0f};
    }
    // The previous position blends with prevFrameWeight and goes through previousWorld. Velocity
    // thus holds the movement from that point to the current one, in all four components.
    const Vec4 previous = transformPoint(blend(vertex.position, vertex.velocity, cb.prevFrameWeight), previousWorld);
    for (int c = 0; c < 4; ++c) out.velocity[c] = out.position[c] - previous[c];
    return out;
}

}  // namespace Lumora::Testing
