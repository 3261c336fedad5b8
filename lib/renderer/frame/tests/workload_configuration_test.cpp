/*
 * Checks how deriveWorkloadConfiguration turns the VI size, user settings, emulator settings and
 * display state into an aspect ratio, an extended-aspect fraction, a resolution scale and a target
 * rate. Each case fixes the same manual targets: aspect 2, extended aspect midway between 4/3 and
 * 2, resolution multiplier 3 and refresh rate 60. Only the modes, VI size and display change
 * between cases.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "lumora/frame/workload_configuration.hpp"

namespace {

using Lumora::UserConfiguration;

TEST(WorkloadConfiguration, AspectScaleAndRateFollowTheSettings) {
    using AR = UserConfiguration::AspectRatio;
    using Res = UserConfiguration::Resolution;
    using RR = UserConfiguration::RefreshRate;
    // Each case holds the inputs and expected outputs for one configuration. The display value is
    // given as width, height and refresh rate.
    struct Case {
        const char* name;
        std::array<std::uint32_t, 4> vi;
        AR aspect;
        AR extAspect;
        Res resolution;
        RR refresh;
        Lumora::DisplayState display;
        float viAspect, targetAspect, extendedFraction, scaleX, scaleY;
        std::uint32_t targetRate;
    };
    // Traces with a 320x240 VI (aspect 4/3): integer scale on a 720-line window gives 720 / 240 =
    // 3. Expanding to 16/9 widens x to 3 * (16/9) / (4/3) = 4. The manual target 2 gives 3 * 2 /
    // (4/3) = 4.5 in x. A blank VI still counts as 4/3.
    const Case cases[] = {
        {"original", {320, 240, 0, 0}, AR::Original, AR::Original, Res::Original, RR::Original, {1280, 720, 60},
         4.0f / 3.0f, 4.0f / 3.0f, 0.0f, 1.0f, 1.0f, 0},
        {"blank VI", {0, 0, 0, 0}, AR::Original, AR::Original, Res::WindowIntegerScale, RR::Display, {1280, 720, 144},
         4.0f / 3.0f, 4.0f / 3.0f, 0.0f, 3.0f, 3.0f, 144},
        {"expand to the window", {320, 240, 0, 0}, AR::Expand, AR::Expand, Res::WindowIntegerScale, RR::Manual,
         {1280, 720, 144}, 4.0f / 3.0f, 16.0f / 9.0f, 1.0f, 4.0f, 3.0f, 60},
        {"expand without a swap chain", {320, 240, 0, 0}, AR::Expand, AR::Manual, Res::WindowIntegerScale,
         RR::Manual, {0, 0, 50}, 4.0f / 3.0f, 4.0f / 3.0f, 0.0f, 1.0f, 1.0f, 50},
        {"manual", {320, 240, 0, 0}, AR::Manual, AR::Manual, Res::Manual, RR::Manual, {1280, 720, 0}, 4.0f / 3.0f,
         2.0f, 0.5f, 4.5f, 3.0f, 60},
        {"short VI counts 60 lines", {320, 40, 0, 0}, AR::Original, AR::Original, Res::WindowIntegerScale,
         RR::Original, {1280, 121, 60}, 8.0f, 8.0f, 0.0f, 3.0f, 3.0f, 0},
    };
    for (const Case& c : cases) {
        UserConfiguration user;
        user.aspectRatio = c.aspect;
        user.aspectTarget = 2.0;
        user.extAspectRatio = c.extAspect;
        // This value lies halfway between 4/3 and 2, so the manual case expects an extended
        // fraction of 0.5. Expand in both settings gives 1.
        user.extAspectTarget = 4.0 / 3.0 + (2.0 - 4.0 / 3.0) / 2.0;
        user.resolution = c.resolution;
        user.resolutionMultiplier = 3.0;
        user.refreshRate = c.refresh;
        user.refreshRateTarget = 60;
        Lumora::EmulatorConfiguration emulator;
        emulator.postBlendNoiseNegative = true;
        const Lumora::WorkloadConfiguration config =
            Lumora::deriveWorkloadConfiguration(c.vi, user, emulator, c.display);
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(config.viAspect, c.viAspect);
        EXPECT_FLOAT_EQ(config.targetAspect, c.targetAspect);
        // In every case aspectScale is checked as the target aspect divided by the VI aspect.
        EXPECT_FLOAT_EQ(config.aspectScale, c.targetAspect / c.viAspect);
        EXPECT_NEAR(config.extendedAspectFraction, c.extendedFraction, 1e-6);
        EXPECT_FLOAT_EQ(config.resolutionScale[0], c.scaleX);
        EXPECT_FLOAT_EQ(config.resolutionScale[1], c.scaleY);
        EXPECT_EQ(config.targetRate, c.targetRate);
        // The emulator sets postBlendNoiseNegative, and both noise flags are expected set in every
        // case.
        EXPECT_TRUE(config.postBlendNoise);
        EXPECT_TRUE(config.postBlendNoiseNegative);
    }
}

}  // namespace
