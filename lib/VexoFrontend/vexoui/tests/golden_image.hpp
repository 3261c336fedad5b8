#pragma once
// Comparison of a drawn image with its golden image in tests/golden/. VEXO_UPDATE_GOLDENS=1
// writes the drawn image as the new golden instead; a missing golden or any pixel further than
// 2 from it fails, and the drawn image is left in the temporary folder for a look.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "vexoui/engine/rgba_image.hpp"

namespace vexoui::golden_image {

inline void expect_matches_golden(const engine::RgbaImage& drawn, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path golden = fs::path(__FILE__).parent_path() / "golden" / (name + ".png");
    if (const char* update = std::getenv("VEXO_UPDATE_GOLDENS"); update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(engine::write_png(drawn, golden.string()));
        return;
    }
    const auto expected = engine::read_png(golden.string());
    const fs::path actual = fs::temp_directory_path() / (name + "_actual.png");
    if (!expected) {
        engine::write_png(drawn, actual.string());
        FAIL() << "no golden image " << golden << "; drawn image left at " << actual;
    }
    const auto difference = engine::compare_images(drawn, *expected, 2);
    ASSERT_TRUE(difference.same_size);
    if (difference.pixels_over_tolerance != 0) engine::write_png(drawn, actual.string());
    EXPECT_EQ(difference.pixels_over_tolerance, 0u)
        << "largest channel difference " << difference.max_channel_difference << "; see " << actual;
}

}  // namespace vexoui::golden_image
