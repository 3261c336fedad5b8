/*
 * Checks how the Vulkan interface picks a GPU, describes the device, enables extensions and
 * features, chooses queue families and reports failures, all against FakeVulkan. Each test fills
 * or edits fake.gpus, builds an interface from fake.options() and calls createDevice. It then
 * compares what the device reports with what the fake recorded about the creation it was asked
 * for: the physical device, feature chain, extensions and queue requests. Tests that edit gpus[0]
 * rely on the fake starting with at least one GPU. Expected stderr text is matched exactly, so the
 * printed messages are part of the tested behaviour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "fake_vulkan.hpp"
#include "vulkan_buffer.hpp"
#include "vulkan_device.hpp"
#include "vulkan_queue_families.hpp"

namespace tessel {
namespace {

using test_support::FakeGpu;
using test_support::FakeVulkan;

// Only name and type are set; every other field keeps FakeGpu's default, which is where the
// vendor, driver and memory values checked later come from.
FakeGpu gpu(const std::string& name, VkPhysicalDeviceType type) {
    FakeGpu made;
    made.name = name;
    made.type = type;
    return made;
}

// One row of the ranking table: chosen indexes into gpus, and message is the exact stderr output
// expected from createDevice, empty when nothing is printed.
struct RankingCase {
    std::string label;
    std::vector<FakeGpu> gpus;
    std::string preferredName;
    std::optional<std::size_t> chosen;  // none: no device
    std::string message;
};

// The rows pin the rules: discrete ranks above integrated and virtual above CPU, and equal ranks
// keep the earlier GPU. A preferred name wins over rank, and an OTHER-type GPU is taken only when
// named. A type value outside the known ones is never taken, even by name, and an empty list gives
// its own message.
TEST(VulkanDeviceFake, ChoosesGpuByRankOrPreferredName) {
    constexpr auto discrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    constexpr auto integrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    constexpr auto other = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    const std::vector<RankingCase> cases = {
        {"discrete beats integrated", {gpu("iGPU", integrated), gpu("dGPU", discrete)}, "", 1, ""},
        {"first of equals", {gpu("dGPU A", discrete), gpu("dGPU B", discrete)}, "", 0, ""},
        {"named beats rank", {gpu("dGPU", discrete), gpu("iGPU", integrated)}, "iGPU", 1, ""},
        {"named lower-ranked", {gpu("dGPU", discrete), gpu("CPU", VK_PHYSICAL_DEVICE_TYPE_CPU)}, "CPU", 1, ""},
        {"virtual beats cpu",
         {gpu("CPU", VK_PHYSICAL_DEVICE_TYPE_CPU), gpu("vGPU", VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU)},
         "",
         1,
         ""},
        {"other alone",
         {gpu("Other", other)},
         "",
         std::nullopt,
         "Unable to find a device with the required features.\n"},
        {"other named", {gpu("Other", other)}, "Other", 0, ""},
        {"unknown type skipped even by name",
         {gpu("Odd", VkPhysicalDeviceType(9))},
         "Odd",
         std::nullopt,
         "Unable to find a device with the required features.\n"},
        {"no GPU", {}, "", std::nullopt, "Unable to find devices that support Vulkan.\n"},
    };
    for (const RankingCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh fake per row, so fake.devices.back() can only be the device this row created.
        FakeVulkan fake;
        fake.gpus = c.gpus;
        auto renderInterface = CreateVulkanInterface(fake.options());
        ASSERT_NE(renderInterface, nullptr);
        ::testing::internal::CaptureStderr();
        auto device = renderInterface->createDevice(c.preferredName);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        if (!c.chosen) {
            EXPECT_EQ(device, nullptr);
            continue;
        }
        ASSERT_NE(device, nullptr);
        // physicalDeviceHandle(i) is the handle the fake gives its i-th GPU, so this checks which
        // GPU the device was created on, not just the reported name.
        EXPECT_EQ(fake.devices.back().physicalDevice, FakeVulkan::physicalDeviceHandle(*c.chosen));
        EXPECT_EQ(device->getDescription().name, c.gpus[*c.chosen].name);
    }
}

// Vendor, driver version and memory size are not set by gpu(), so these expectations follow
// FakeGpu's defaults; 256 << 20 bytes is 256 MiB.
TEST(VulkanDeviceFake, DescriptionFollowsTheChosenGpu) {
    FakeVulkan fake;
    fake.gpus = {gpu("iGPU", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU)};
    auto renderInterface = CreateVulkanInterface(fake.options());
    auto device = renderInterface->createDevice("");
    ASSERT_NE(device, nullptr);
    const RenderDeviceDescription& description = device->getDescription();
    EXPECT_EQ(description.type, RenderDeviceType::INTEGRATED);
    EXPECT_EQ(description.vendorId, 0x10DEu);
    EXPECT_EQ(description.driverVersion, 0x1234u);
    EXPECT_EQ(description.dedicatedVideoMemory, 256ull << 20);
    EXPECT_FALSE(device->getCapabilities().preferHDR);  // not above 512 MiB
    EXPECT_FALSE(device->getCapabilities().uma);        // no type is both device-local and host-visible
    // Both depth formats, with and without stencil, share mask 0x5, while the float colour format
    // reports 0xD, one bit more.
    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::D16_UNORM), 0x5u);
    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::D32_FLOAT_S8_UINT), 0x5u);
    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::R16G16B16A16_FLOAT), 0xDu);
}

// Type 7 is not one of the known values, so getDeviceNames drops it while still listing the OTHER
// GPU.
TEST(VulkanDeviceFake, UnknownDeviceTypesAreNotListed) {
    FakeVulkan fake;
    fake.gpus = {gpu("Odd", VkPhysicalDeviceType(7)), gpu("Other", VK_PHYSICAL_DEVICE_TYPE_OTHER)};
    auto renderInterface = CreateVulkanInterface(fake.options());
    EXPECT_EQ(renderInterface->getDeviceNames(), std::vector<std::string>{"Other"});
}

// The replaced extension list leaves out VK_KHR_swapchain. Each missing required extension gets
// its own line before the summary, and the empty fake.devices shows the check runs before any
// device creation is attempted.
TEST(VulkanDeviceFake, MissingSwapchainGivesNoDevice) {
    FakeVulkan fake;
    fake.gpus[0].extensions = {VK_EXT_ROBUSTNESS_2_EXTENSION_NAME};
    auto renderInterface = CreateVulkanInterface(fake.options());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(renderInterface->createDevice(""), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Missing required extension: VK_KHR_swapchain.\n"
              "Unable to create device. Required extensions are missing.\n");
    EXPECT_TRUE(fake.devices.empty());
}

// What one device creation produced: two capability flags, the structure types the fake saw
// chained into creation, and the ray tracing shader group alignment.
struct FeatureOutcome {
    bool presentWait;
    bool raytracing;
    std::vector<VkStructureType> chain;
    std::uint32_t shaderGroupBaseAlignment;
};

// Swapchain is appended to every list so the required-extension check passes and only optional
// ones vary; featuresSupported sets all four feature bits together. The device is dereferenced
// unchecked, so creation must succeed.
FeatureOutcome deviceFeaturesWith(std::vector<std::string> extensions, bool featuresSupported = true) {
    FakeVulkan fake;
    fake.gpus[0].extensions = std::move(extensions);
    fake.gpus[0].extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    fake.gpus[0].presentId = fake.gpus[0].presentWait = featuresSupported;
    fake.gpus[0].rayTracingPipeline = fake.gpus[0].accelerationStructure = featuresSupported;
    auto renderInterface = CreateVulkanInterface(fake.options());
    auto device = renderInterface->createDevice("");
    const auto* vulkanDevice = static_cast<const VulkanDevice*>(device.get());
    return {device->getCapabilities().presentWait, device->getCapabilities().raytracing,
            fake.devices.back().featureChain, vulkanDevice->rayTracingPipelineProperties().shaderGroupBaseAlignment};
}

// Present wait turns on only when both extensions and their features are present; then both
// feature structures are chained, id first, and otherwise neither is.
TEST(VulkanDeviceFake, PresentWaitNeedsBothExtensionsAndFeatures) {
    const FeatureOutcome idOnly = deviceFeaturesWith({VK_KHR_PRESENT_ID_EXTENSION_NAME});
    EXPECT_FALSE(idOnly.presentWait);
    EXPECT_TRUE(idOnly.chain.empty());

    const FeatureOutcome both =
        deviceFeaturesWith({VK_KHR_PRESENT_ID_EXTENSION_NAME, VK_KHR_PRESENT_WAIT_EXTENSION_NAME});
    EXPECT_TRUE(both.presentWait);
    EXPECT_EQ(both.chain, (std::vector<VkStructureType>{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR,
                                                        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR}));

    const FeatureOutcome unsupported =
        deviceFeaturesWith({VK_KHR_PRESENT_ID_EXTENSION_NAME, VK_KHR_PRESENT_WAIT_EXTENSION_NAME}, false);
    EXPECT_FALSE(unsupported.presentWait);
    EXPECT_TRUE(unsupported.chain.empty());
}

// Either ray tracing extension alone enables nothing: no structure is chained and the alignment
// reads 0. With both, two structures are chained and the fake's alignment of 64 reaches the
// device.
TEST(VulkanDeviceFake, RaytracingNeedsBothExtensions) {
    for (const char* alone :
         {VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME, VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME}) {
        SCOPED_TRACE(alone);
        const FeatureOutcome outcome = deviceFeaturesWith({alone});
        EXPECT_FALSE(outcome.raytracing);
        EXPECT_EQ(outcome.shaderGroupBaseAlignment, 0u);
        EXPECT_TRUE(outcome.chain.empty());
    }
    const FeatureOutcome both =
        deviceFeaturesWith({VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME, VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME});
    EXPECT_TRUE(both.raytracing);
    EXPECT_EQ(both.shaderGroupBaseAlignment, 64u);
    EXPECT_EQ(both.chain.size(), 2u);
}

// The fake lists swapchain third, yet it is enabled first. After it come only optional extensions
// the GPU offers, here load-store-op-none and display timing, three in all, while the unrelated
// one is not passed on.
TEST(VulkanDeviceFake, EnablesEveryPresentOptionalExtensionAfterTheRequiredOne) {
    FakeVulkan fake;
    fake.gpus[0].extensions = {"VK_EXT_unrelated", VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME,
                               VK_KHR_SWAPCHAIN_EXTENSION_NAME, VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME};
    auto renderInterface = CreateVulkanInterface(fake.options());
    auto device = renderInterface->createDevice("");
    const std::vector<std::string>& enabled = fake.devices.back().extensions;
    ASSERT_EQ(enabled.size(), 3u);
    EXPECT_EQ(enabled[0], VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "VK_EXT_unrelated"), 0);
    EXPECT_TRUE(device->getCapabilities().displayTiming);
    EXPECT_TRUE(static_cast<const VulkanDevice*>(device.get())->loadStoreOpNone());
}

// QueueFamilyChoice holds the graphics, compute and copy family indices in that order. For each
// kind, the family with that flag and the fewest flags set wins. Ties go to more queues, then to a
// family no earlier kind took, and a kind with no candidate gets 0.
TEST(VulkanQueueFamilies, MostSpecialisedFamilyPerKind) {
    constexpr VkQueueFlags G = VK_QUEUE_GRAPHICS_BIT, C = VK_QUEUE_COMPUTE_BIT, T = VK_QUEUE_TRANSFER_BIT,
                           S = VK_QUEUE_SPARSE_BINDING_BIT;
    struct Case {
        std::vector<VkQueueFamilyProperties> families;
        QueueFamilyChoice expected;
    };
    // Row six traced: compute takes family 1, the first C|T family. For copy, families 1 and 2 tie
    // on two flags and one queue, and 2 wins because compute already took 1.
    const std::vector<Case> cases = {
        {{{G | C | T | S, 1}, {C | T, 1}, {T, 1}}, {0, 1, 2}},
        {{{G | C | T, 1}}, {0, 0, 0}},
        {{{T, 2}, {G | C | T, 1}}, {1, 1, 0}},
        {{{G | C | T | S, 1}, {G | C | T, 1}}, {1, 1, 1}},      // fewer flags wins
        {{{C | T, 1}, {C | T, 4}}, {0, 1, 1}},                  // more queues at an equal count
        {{{G | C | T, 1}, {C | T, 1}, {C | T, 1}}, {0, 1, 2}},  // a tie goes to a family not taken yet
        {{{G, 1}}, {0, 0, 0}},                                  // nothing qualifies
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chooseQueueFamilies(cases[i].families), cases[i].expected);
    }
}

// Family 0 offers 16 queues but is asked for 4, and the sparse-only family 1 is chosen for nothing
// and not requested. Transfer-only family 2 gets its full 2. Graphics and compute share family 0,
// so there is one request per distinct chosen family.
TEST(VulkanDeviceFake, RequestsAtMostFourQueuesPerChosenFamily) {
    FakeVulkan fake;
    constexpr VkQueueFlags all = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
    fake.gpus[0].queueFamilies = {{all, 16}, {VK_QUEUE_SPARSE_BINDING_BIT, 2}, {VK_QUEUE_TRANSFER_BIT, 2}};
    auto renderInterface = CreateVulkanInterface(fake.options());
    auto device = renderInterface->createDevice("");
    ASSERT_NE(device, nullptr);
    using Request = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(fake.devices.back().queueRequests, (std::vector<Request>{{0, 4}, {2, 2}}));
    auto* vulkanDevice = static_cast<VulkanDevice*>(device.get());
    EXPECT_EQ(vulkanDevice->queueFamilyIndices(), (QueueFamilyChoice{0, 0, 2}));
    ASSERT_EQ(vulkanDevice->queuesOfFamily(0).size(), 4u);
    EXPECT_EQ(vulkanDevice->queuesOfFamily(0)[3].queue, FakeVulkan::queueHandle(0, 3));
    EXPECT_TRUE(vulkanDevice->queuesOfFamily(1).empty());
    EXPECT_EQ(vulkanDevice->queuesOfFamily(2)[1].queue, FakeVulkan::queueHandle(2, 1));
}

// With robustness2 present, the nullDescriptor feature decides the null vertex buffer. When the
// feature is absent, the device builds a 16-byte default-heap vertex buffer, the one memory
// allocation the fake sees; when present, neither exists.
TEST(VulkanDeviceFake, NullVertexBufferOnlyWithoutNullDescriptor) {
    for (const bool nullDescriptor : {false, true}) {
        SCOPED_TRACE(nullDescriptor);
        FakeVulkan fake;
        fake.gpus[0].extensions.push_back(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME);
        fake.gpus[0].nullDescriptor = nullDescriptor;
        auto renderInterface = CreateVulkanInterface(fake.options());
        auto device = renderInterface->createDevice("");
        const auto* vulkanDevice = static_cast<const VulkanDevice*>(device.get());
        EXPECT_EQ(vulkanDevice->nullDescriptor(), nullDescriptor);
        if (nullDescriptor) {
            EXPECT_EQ(vulkanDevice->nullVertexBuffer(), nullptr);
            EXPECT_TRUE(fake.memories.empty());
        } else {
            ASSERT_NE(vulkanDevice->nullVertexBuffer(), nullptr);
            const RenderBufferDesc& desc = static_cast<const VulkanBuffer*>(vulkanDevice->nullVertexBuffer())->desc();
            EXPECT_EQ(desc.size, 16u);
            EXPECT_EQ(desc.heapType, RenderHeapType::DEFAULT);
            EXPECT_EQ(desc.flags, RenderBufferFlag::VERTEX);
            EXPECT_EQ(fake.memories.size(), 1u);
        }
    }
}

// fake.failures makes the named entry point return the given VkResult. A failing vkCreateInstance
// gives no interface, and a failing vkCreateDevice gives no device from an otherwise working
// interface.
TEST(VulkanInterfaceFake, FailedInstanceOrDeviceCreationGivesNone) {
    {
        FakeVulkan fake;
        fake.failures["vkCreateInstance"] = VK_ERROR_INCOMPATIBLE_DRIVER;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(CreateVulkanInterface(fake.options()), nullptr);
        // The code prints as 32-bit hex: VK_ERROR_INCOMPATIBLE_DRIVER is -9, which is 0xFFFFFFF7,
        // and VK_ERROR_DEVICE_LOST below is -4, which is 0xFFFFFFFC.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vkCreateInstance failed with error code 0xFFFFFFF7.\n");
    }
    FakeVulkan fake;
    fake.failures["vkCreateDevice"] = VK_ERROR_DEVICE_LOST;
    auto renderInterface = CreateVulkanInterface(fake.options());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(renderInterface->createDevice(""), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vkCreateDevice failed with error code 0xFFFFFFFC.\n");
}

}  // namespace
}  // namespace tessel
