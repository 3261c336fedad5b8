#pragma once
// UI frames drawn on lavapipe and read back: one device for a whole suite (pipelines are slow
// to build under the sanitizers), a target of the swap-chain format, and a frame recorded
// between the holder's start and end, as the renderer's present side records it.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "lavapipe_fixture.hpp"
#include "tessel/render_interface.hpp"
#include "vexoui/engine/rgba_image.hpp"
#include "vexoui/renderer/ui_render_interface.hpp"

namespace vexoui::testing {

class UiLavapipeSuite : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // A new render interface on the suite's device.
    static std::unique_ptr<RmlRenderInterface_Lumora_impl> make_interface();
    // Clears a width × height target to `clear` (RGBA, 0-255), records `draw` between start and end
    // and reads the target back as RGBA.
    static engine::RgbaImage frame(RmlRenderInterface_Lumora_impl& ui, int width, int height,
                                   std::array<std::uint8_t, 4> clear,
                                   const std::function<void(RmlRenderInterface_Lumora_impl&)>& draw);

    static tessel::test_support::ValidationLog* validation;
    static std::unique_ptr<tessel::RenderInterface> render_interface;
    static std::unique_ptr<tessel::RenderDevice> device;
    static std::unique_ptr<tessel::RenderCommandQueue> queue;
    static std::unique_ptr<tessel::RenderCommandList> list;
    static std::unique_ptr<tessel::RenderCommandFence> fence;

private:
    static std::size_t errors_before_;
};

}  // namespace vexoui::testing
