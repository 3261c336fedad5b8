/*
 * Runs the Vulkan interface on lavapipe, whose llvmpipe device renders on the CPU, with the
 * validation layer feeding a ValidationLog. Tests either build their own interface from
 * lavapipeOptions or use the device that the LavapipeTest fixture provides, and several end by
 * requiring an empty error list. The last two tests check the log itself, so that an empty list
 * means the layer found nothing rather than that nothing was reported.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "lavapipe_fixture.hpp"
#include "vulkan_device.hpp"

namespace tessel {
namespace {

using test_support::LavapipeTest;

TEST(VulkanInterfaceLavapipe, ReportsSpirvAndListsLlvmpipe) {
    test_support::ValidationLog validation;
    {
        // The enclosing scope destroys the interface before the check, so messages raised during
        // teardown are counted too.
        auto renderInterface = CreateVulkanInterface(test_support::lavapipeOptions(validation));
        ASSERT_NE(renderInterface, nullptr);
        EXPECT_EQ(renderInterface->getCapabilities().shaderFormat, RenderShaderFormat::SPIRV);
        const auto& names = renderInterface->getDeviceNames();
        // Only a prefix match: find returning 0 means the name begins with llvmpipe.
        EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                [](const std::string& name) { return name.find("llvmpipe") == 0; }));
    }
    EXPECT_TRUE(validation.errors().empty());
}

TEST(VulkanInterfaceLavapipe, MissingSurfaceExtensionGivesNoInterface) {
    test_support::ValidationLog validation;
    VulkanInterfaceOptions options = test_support::lavapipeOptions(validation);
    // The surface extension is required at instance creation, so an unknown name makes creation
    // fail with the two lines below.
    options.surfaceExtension = "VK_KHR_no_such_surface";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CreateVulkanInterface(options), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Missing required extension: VK_KHR_no_such_surface.\n"
              "Unable to create instance. Required extensions are missing.\n");
}

TEST_F(LavapipeTest, PicksLlvmpipeAndFillsItsRecords) {
    const RenderDeviceDescription& description = device->getDescription();
    EXPECT_EQ(description.name.find("llvmpipe"), 0u) << description.name;
    EXPECT_EQ(description.type, RenderDeviceType::CPU);
    EXPECT_GT(description.dedicatedVideoMemory, 0u);

    const RenderDeviceCapabilities& capabilities = device->getCapabilities();
    EXPECT_EQ(capabilities.swapChainFormat, RenderFormat::B8G8R8A8_UNORM);
    EXPECT_FALSE(capabilities.raytracing);
    EXPECT_FALSE(capabilities.raytracingStateUpdate);
    EXPECT_TRUE(capabilities.dualSourceBlending);
    EXPECT_TRUE(capabilities.specializedShaders);
    EXPECT_TRUE(capabilities.resolveModes);
    EXPECT_FALSE(capabilities.uma);  // a CPU device, not an integrated GPU
    EXPECT_GE(capabilities.maxTextureSize, 4096u);

    auto* vulkanDevice = static_cast<VulkanDevice*>(device.get());
    // Lavapipe offers the null descriptor feature, so no null vertex buffer is made.
    EXPECT_TRUE(vulkanDevice->nullDescriptor());
    EXPECT_EQ(vulkanDevice->nullVertexBuffer(), nullptr);
}

TEST_F(LavapipeTest, SampleCountsAreOneAndFour) {
    // Depth and colour formats alike report exactly one and four samples.
    constexpr RenderSampleCounts expected = RenderSampleCount::COUNT_1 | RenderSampleCount::COUNT_4;
    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM), expected);
    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::D32_FLOAT), expected);
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

// The harness itself: a misuse must reach the validation log, or the other tests prove nothing.
TEST(VulkanInterfaceLavapipe, ValidationLayerReportsMisuse) {
    test_support::ValidationLog validation;
    {
        auto renderInterface = CreateVulkanInterface(test_support::lavapipeOptions(validation));
        ASSERT_NE(renderInterface, nullptr);
        auto device = renderInterface->createDevice("");
        ASSERT_NE(device, nullptr);
        ::testing::internal::CaptureStderr();
        // A zero-size buffer, which Vulkan forbids and the layer reports; the interface's own
        // stderr is captured and dropped.
        device->createBuffer(RenderBufferDesc{0, RenderHeapType::DEFAULT, RenderBufferFlag::VERTEX, false});
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(validation.errors().empty());
}

// Errors fail the test that caused them; warnings are kept apart and printed; the layer's
// information is not asked for and is dropped.
TEST(VulkanInterfaceLavapipe, ValidationLogSortsMessagesBySeverity) {
    test_support::ValidationLog validation;
    const auto report = [&](VkDebugUtilsMessageSeverityFlagBitsEXT severity, const char* message) {
        VkDebugUtilsMessengerCallbackDataEXT data{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT};
        data.pMessage = message;
        // The callback is called directly with the log as user data, and it must return VK_FALSE
        // so the Vulkan call that raised the message is not aborted.
        EXPECT_EQ(test_support::ValidationLog::callback(severity, VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, &data,
                                                        &validation),
                  VK_FALSE);
    };
    ::testing::internal::CaptureStderr();
    report(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, "broken");
    report(VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, "slow");
    report(VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT, "chatter");
    // Only the warning is printed, with its prefix; the error is kept in errors() without
    // printing, and the info message is kept nowhere.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Validation warning: slow\n");
    EXPECT_EQ(validation.errors(), std::vector<std::string>{"broken"});
    EXPECT_EQ(validation.warnings(), std::vector<std::string>{"slow"});
}

}  // namespace
}  // namespace tessel
