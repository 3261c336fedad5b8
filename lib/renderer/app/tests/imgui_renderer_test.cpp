// The inspector renderer's mapping of ImGui's display coordinates: clip space through the
// push constants and scissors from clip rectangles.

#include <gtest/gtest.h>

#include "../src/imgui_renderer.hpp"

namespace Lumora {
namespace {

// Display origin (100, 50) and size 800×600. The three points fix the map in x as scale 2/800 =
// 0.0025 with translate −1.25, so 500 × 0.0025 − 1.25 = 0. In y they fix scale 2/600 with
// translate −1 − 50 × 2/600.
TEST(InspectorRendererTest, PushConstantsMapTheDisplayOntoClipSpace) {
    const InspectorPushConstants constants = inspectorPushConstants(100.0f, 50.0f, 800.0f, 600.0f);
    const auto expectClip = [&](float x, float y, float clipX, float clipY) {
        EXPECT_NEAR(x * constants.scale[0] + constants.translate[0], clipX, 1e-6f) << x;
        EXPECT_NEAR(y * constants.scale[1] + constants.translate[1], clipY, 1e-6f) << y;
    };
    expectClip(100.0f, 50.0f, -1.0f, -1.0f);  // the display's top left
    expectClip(900.0f, 650.0f, 1.0f, 1.0f);   // its bottom right
    expectClip(500.0f, 350.0f, 0.0f, 0.0f);
}

TEST(InspectorRendererTest, ScissorsAreClipRectanglesInFramebufferPixelsClampedToTheFramebuffer) {
    struct Case {
        const char* name;
        float clip[4];
        float origin[2];
        float scale[2];
        tessel::RenderRect expected;
    };
    // Each clip rectangle has the origin subtracted and is multiplied by the scale, so 10 × 2 = 20
    // and 110 × 2 = 220. Left and top then round down and right and bottom round up, and the
    // result is clamped to 640×480. A rectangle wholly outside collapses to (640, 480, 640, 480),
    // and an inverted one to an empty rectangle at its left and top.
    const Case cases[] = {
        {"inside", {10.0f, 20.0f, 110.0f, 70.0f}, {0, 0}, {1, 1}, {10, 20, 110, 70}},
        {"fractions widen outwards", {10.5f, 20.5f, 109.5f, 69.5f}, {0, 0}, {1, 1}, {10, 20, 110, 70}},
        {"display origin moved", {110.0f, 70.0f, 210.0f, 120.0f}, {100, 50}, {1, 1}, {10, 20, 110, 70}},
        {"framebuffer scale", {10.0f, 20.0f, 110.0f, 70.0f}, {0, 0}, {2, 2}, {20, 40, 220, 140}},
        {"partly off the top left", {-30.0f, -5.0f, 40.0f, 30.0f}, {0, 0}, {1, 1}, {0, 0, 40, 30}},
        {"up to the bottom right edge", {600.0f, 400.0f, 640.0f, 480.0f}, {0, 0}, {1, 1}, {600, 400, 640, 480}},
        {"beyond the bottom right", {600.0f, 400.0f, 900.0f, 700.0f}, {0, 0}, {1, 1}, {600, 400, 640, 480}},
        {"wholly outside", {700.0f, 500.0f, 800.0f, 600.0f}, {0, 0}, {1, 1}, {640, 480, 640, 480}},
        {"inverted", {50.0f, 50.0f, 20.0f, 20.0f}, {0, 0}, {1, 1}, {50, 50, 50, 50}},
    };
    for (const Case& c : cases) {
        const tessel::RenderRect rect = inspectorScissor(c.clip, c.origin, c.scale, 640, 480);
        EXPECT_EQ(rect.left, c.expected.left) << c.name;
        EXPECT_EQ(rect.top, c.expected.top) << c.name;
        EXPECT_EQ(rect.right, c.expected.right) << c.name;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.name;
    }
}

}  // namespace
}  // namespace Lumora
