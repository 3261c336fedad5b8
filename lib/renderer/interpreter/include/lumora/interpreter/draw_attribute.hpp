#pragma once
// The draw attributes whose changes the State tracks (bit numbers of its change mask), the
// reasons for closing a framebuffer pair, and their display names.

#include <cstdint>
#include <string_view>

namespace Lumora {

namespace DrawAttribute {

enum : std::uint32_t {
    Zero = 0,
    UID = 1,
    Tris = 2,
    Scissor = 5,
    Combine = 7,
    Texture = 8,
    OtherMode = 9,
    GeometryMode = 11,
    PrimColor = 12,
    EnvColor = 13,
    FogColor = 14,
    FillColor = 15,
    BlendColor = 16,
    Lights = 18,
    FramebufferPairChange = 21,
    PrimDepth = 22,
    Convert = 23,
    Key = 24,
    MicrocodeWord = 25,
    Extended = 26,
    ExtendedRDPFlags = 27,
};

// The inspector's name of a bit; "Unknown" for bits without one.
std::string_view name(std::uint32_t bit);

}  // namespace DrawAttribute

class DrawAttributeMask {
public:
    DrawAttributeMask() = default;
    explicit DrawAttributeMask(std::uint32_t value) : value_(value) {}

    void clear() { value_ = 0; }
    void assign(std::uint32_t value) { value_ = value; }
    void set(std::uint32_t bit) { value_ |= 1u << (bit & 31); }
    bool test(std::uint32_t bit) const { return (value_ >> (bit & 31) & 1u) != 0; }
    bool any() const { return value_ != 0; }
    std::uint32_t value() const { return value_; }

private:
    std::uint32_t value_ = 0;
};

enum class FlushReason : std::uint32_t {
    None = 0,
    SamplesColorImage = 1,
    SamplesDepthImage = 2,
    ColorImageChanged = 3,
    DepthImageChanged = 4,
    ProcessedAllDisplayLists = 5,
};

// The inspector's text for a stored reason code.
std::string_view flushReasonText(std::uint32_t reason);

}  // namespace Lumora
