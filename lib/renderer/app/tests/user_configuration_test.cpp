/*
 * Tests the JSON user configuration record: its defaults write to one fixed text with sorted keys,
 * a write followed by a read reproduces every field, read reports malformed or mistyped input
 * while validate brings numbers and enumerations back into range, and random mutations of seed
 * files never leave a record outside those ranges. Each read test runs in the same order: read
 * from a stream, then validate, then compare with a defaults record the case has edited. The
 * helper that writes to a string also checks that write reports success.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/user_configuration.hpp"

namespace {

using Config = Lumora::UserConfiguration;

// The defaults must write exactly this text, compared byte for byte, so any change to key order,
// indentation, number formatting or the trailing newline fails the first test.
constexpr const char* defaultFile = R"({
    "configuration": {
        "antialiasing": "None",
        "aspectRatio": "Original",
        "aspectTarget": 1.7777777910232544,
        "developerMode": false,
        "displayBuffering": 0,
        "downsampleMultiplier": 1,
        "extAspectRatio": "Original",
        "extAspectTarget": 1.7777777910232544,
        "filtering": "AntiAliasedPixelScaling",
        "graphicsAPI": "Automatic",
        "hardwareResolve": "Automatic",
        "idleWorkActive": true,
        "internalColorFormat": "Automatic",
        "refreshRate": "Original",
        "refreshRateTarget": 60,
        "resolution": "WindowIntegerScale",
        "resolutionMultiplier": 2.0,
        "threePointFiltering": true,
        "upscale2D": "ScaledOnly"
    }
}
)";

// EXPECT_TRUE records a failure without stopping the test, so a failed write still returns
// whatever text reached the stream.
std::string written(const Config& config) {
    std::ostringstream out;
    EXPECT_TRUE(config.write(out));
    return out.str();
}

TEST(UserConfiguration, DefaultsAreWrittenByteForByteWithSortedKeys) {
    const Config config;
    EXPECT_EQ(config.graphicsAPI, Config::GraphicsAPI::Automatic);
    EXPECT_EQ(config.resolution, Config::Resolution::WindowIntegerScale);
    EXPECT_EQ(config.aspectTarget, 1.7777777910232544);
    EXPECT_EQ(config.refreshRateTarget, 60);
    EXPECT_EQ(written(config), defaultFile);

    // developerMode is set first so the comparison proves read replaces a field with the file's
    // false rather than leaving the earlier value.
    Config again;
    again.developerMode = true;
    std::istringstream in(defaultFile);
    EXPECT_TRUE(again.read(in));
    EXPECT_EQ(again, config);
}

TEST(UserConfiguration, EveryFieldSurvivesAWriteAndARead) {
    // Every member is set away from its default, so a field that write drops or read ignores shows
    // up as an inequality.
    Config config;
    config.graphicsAPI = Config::GraphicsAPI::Vulkan;
    config.resolution = Config::Resolution::Manual;
    config.displayBuffering = 1;
    config.antialiasing = Config::Antialiasing::MSAA4X;
    // A non-integral double, so the comparison also needs the written digits to parse back to the
    // same value.
    config.resolutionMultiplier = 3.3;
    config.downsampleMultiplier = 4;
    config.filtering = Config::Filtering::Linear;
    config.aspectRatio = Config::AspectRatio::Expand;
    config.aspectTarget = 2.5;
    config.extAspectRatio = Config::AspectRatio::Manual;
    config.extAspectTarget = 0.1;
    config.upscale2D = Config::Upscale2D::All;
    config.threePointFiltering = false;
    config.refreshRate = Config::RefreshRate::Display;
    config.refreshRateTarget = 144;
    config.internalColorFormat = Config::InternalColorFormat::High;
    config.hardwareResolve = Config::HardwareResolve::Disabled;
    config.idleWorkActive = false;
    config.developerMode = true;
    Config read;
    std::istringstream in(written(config));
    EXPECT_TRUE(read.read(in));
    EXPECT_EQ(read, config);
}

// Out-of-range enumerators are written as the first name of their list: 9 gives D3D12 and -1 gives
// Disabled. Only the two substrings are checked, not the rest of the text.
TEST(UserConfiguration, UnknownEnumerationValuesAreWrittenAsTheFirstName) {
    Config config;
    config.graphicsAPI = static_cast<Config::GraphicsAPI>(9);
    config.hardwareResolve = static_cast<Config::HardwareResolve>(-1);
    const std::string text = written(config);
    EXPECT_NE(text.find("\"graphicsAPI\": \"D3D12\""), std::string::npos);
    EXPECT_NE(text.find("\"hardwareResolve\": \"Disabled\""), std::string::npos);
}

struct ReadCase {
    const char* name;
    const char* file;
    // What read must return; validate runs afterwards whether read succeeded or not.
    bool readSucceeds;
    std::function<void(Config&)> expected;  // applied to the defaults: the record after read and validate
};

TEST(UserConfiguration, ReadAndValidateEdgeCases) {
    // Wraps the given members in the configuration object, so each case spells out only the keys
    // it tests.
    const auto key = [](const std::string& member) { return "{\"configuration\": {" + member + "}}"; };
    // Kept as a std::string declared before the array, because the case stores only its c_str
    // pointer.
    const std::string developerAsNumber = key("\"developerMode\": 1, \"refreshRateTarget\": 100");
    // A missing or empty configuration reads successfully and leaves defaults, trailing text after
    // the value is accepted, and Metal read by name ends as Automatic after validate. A wrong JSON
    // type fails for some fields and not others: a number for a bool, a bool for displayBuffering,
    // a string for a number and null for an integer fail, while a bool for downsampleMultiplier or
    // refreshRateTarget reads and then takes the lower bound. The failing developerAsNumber case
    // expects plain defaults although its refreshRateTarget of 100 is in range, so a failed read
    // keeps none of the file's members.
    const ReadCase cases[] = {
        {"empty file", "", false, [](Config&) {}},
        {"array", "[]", false, [](Config&) {}},
        {"no configuration", "{\"other\": 1}", true, [](Config&) {}},
        {"empty configuration", "{\"configuration\": {}}", true, [](Config&) {}},
        {"configuration not an object", "{\"configuration\": 3}", false, [](Config&) {}},
        {"comments are not JSON", "// x\n{\"configuration\": {}}", false, [](Config&) {}},
        {"text after the value is ignored", "{\"configuration\": {\"developerMode\": true}} trailing", true,
         [](Config& c) { c.developerMode = true; }},
        {"third API by name", "{\"configuration\": {\"graphicsAPI\": \"Metal\"}}", true,
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::Automatic; }},
        {"lower-case name is unknown", "{\"configuration\": {\"graphicsAPI\": \"metal\"}}", true,
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::D3D12; }},
        {"enumeration as a number", "{\"configuration\": {\"filtering\": 1, \"upscale2D\": null}}", true,
         [](Config& c) {
             // A number or null where a name is expected still reads successfully, and validate
             // leaves filtering 1 as Nearest and upscale2D null as Original.
             c.filtering = Config::Filtering::Nearest;
             c.upscale2D = Config::Upscale2D::Original;
         }},
        {"refresh target below", "{\"configuration\": {\"refreshRateTarget\": 5}}", true,
         [](Config& c) { c.refreshRateTarget = 10; }},
        {"refresh target above", "{\"configuration\": {\"refreshRateTarget\": 5000}}", true,
         [](Config& c) { c.refreshRateTarget = 1000; }},
        {"refresh target fraction", "{\"configuration\": {\"refreshRateTarget\": 59.9}}", true,
         [](Config& c) { c.refreshRateTarget = 59; }},
        {"refresh target far out of range", "{\"configuration\": {\"refreshRateTarget\": -1e300}}", true,
         [](Config& c) { c.refreshRateTarget = 10; }},
        {"resolution multiplier", "{\"configuration\": {\"resolutionMultiplier\": 40}}", true,
         [](Config& c) { c.resolutionMultiplier = 32.0; }},
        {"resolution multiplier below", "{\"configuration\": {\"resolutionMultiplier\": -2}}", true,
         [](Config& c) { c.resolutionMultiplier = 0.0; }},
        {"downsample zero", "{\"configuration\": {\"downsampleMultiplier\": 0}}", true,
         [](Config& c) { c.downsampleMultiplier = 1; }},
        {"downsample huge", "{\"configuration\": {\"downsampleMultiplier\": 18446744073709551615}}", true,
         [](Config& c) { c.downsampleMultiplier = 32; }},
        {"aspect targets", "{\"configuration\": {\"aspectTarget\": 0, \"extAspectTarget\": 1000}}", true,
         [](Config& c) {
             // aspectTarget 0 rises to the lower bound, held as the double of the float 0.1f that
             // the fuzz test also compares against, and extAspectTarget 1000 falls to the upper
             // bound of 100.
             c.aspectTarget = 0.10000000149011612;
             c.extAspectTarget = 100.0;
         }},
        {"display buffering above", "{\"configuration\": {\"displayBuffering\": 7}}", true,
         [](Config& c) { c.displayBuffering = 1; }},
        {"display buffering below", "{\"configuration\": {\"displayBuffering\": -3}}", true,
         [](Config& c) { c.displayBuffering = 0; }},
        {"bool as a number", developerAsNumber.c_str(), false, [](Config&) {}},
        {"downsample as a bool", "{\"configuration\": {\"downsampleMultiplier\": true}}", true,
         [](Config& c) { c.downsampleMultiplier = 1; }},
        {"refresh target as false", "{\"configuration\": {\"refreshRateTarget\": false}}", true,
         [](Config& c) { c.refreshRateTarget = 10; }},
        {"display buffering as a bool", "{\"configuration\": {\"displayBuffering\": true}}", false, [](Config&) {}},
        {"number as a string", "{\"configuration\": {\"aspectTarget\": \"2\"}}", false, [](Config&) {}},
        {"integer as null", "{\"configuration\": {\"downsampleMultiplier\": null}}", false, [](Config&) {}},
    };
    for (const ReadCase& test : cases) {
        Config config;
        config.developerMode = true;  // read replaces every field, also on failure
        // 7.0 lies inside the multiplier's 0 to 32 range, so validate would keep it; only read can
        // bring it back to the default 2.0 that every case expects.
        config.resolutionMultiplier = 7.0;
        std::istringstream in(test.file);
        EXPECT_EQ(config.read(in), test.readSucceeds) << test.name;
        // validate runs after every read, failed or not, so expected describes the record after
        // both steps.
        config.validate();
        Config expected;
        test.expected(expected);
        EXPECT_EQ(config, expected) << test.name;
    }
}

// Write falls back to the first name, but validate also maps values past the end: -4 becomes the
// first GraphicsAPI, 12 and 3 become the Antialiasing and HardwareResolve values checked below,
// and a bool set to false is not reset to its default.
TEST(UserConfiguration, ValidateClampsEnumerationsAndKeepsBools) {
    Config config;
    config.graphicsAPI = static_cast<Config::GraphicsAPI>(-4);
    config.antialiasing = static_cast<Config::Antialiasing>(12);
    config.hardwareResolve = static_cast<Config::HardwareResolve>(3);
    config.threePointFiltering = false;
    config.validate();
    EXPECT_EQ(config.graphicsAPI, Config::GraphicsAPI::D3D12);
    EXPECT_EQ(config.antialiasing, Config::Antialiasing::MSAA8X);
    EXPECT_EQ(config.hardwareResolve, Config::HardwareResolve::Automatic);
    EXPECT_FALSE(config.threePointFiltering);
}

TEST(UserConfiguration, SampleCountsAndGraphicsAPIs) {
    // Antialiasing codes 0 to 3 give 1, 2, 4 and 8 samples; any other code, above the range or
    // negative, gives 1.
    const std::pair<int, std::uint32_t> counts[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 1}, {-1, 1}};
    for (const auto& [antialiasing, count] : counts) {
        EXPECT_EQ(Config::msaaSampleCountFor(static_cast<Config::Antialiasing>(antialiasing)), count) << antialiasing;
    }
    Config config;
    config.antialiasing = Config::Antialiasing::MSAA2X;
    EXPECT_EQ(config.msaaSampleCount(), 2u);

    // Only Vulkan and Automatic count as supported here. Resolving Automatic gives Vulkan and the
    // same result on each call, while an explicit choice resolves to itself even when it is not
    // supported, as D3D12 shows.
    EXPECT_FALSE(Config::isGraphicsAPISupported(Config::GraphicsAPI::Metal));
    EXPECT_FALSE(Config::isGraphicsAPISupported(Config::GraphicsAPI::D3D12)) << "no DXIL shaders can be made here";
    EXPECT_TRUE(Config::isGraphicsAPISupported(Config::GraphicsAPI::Vulkan));
    EXPECT_TRUE(Config::isGraphicsAPISupported(Config::GraphicsAPI::Automatic));
    EXPECT_EQ(Config::resolveGraphicsAPI(Config::GraphicsAPI::Automatic), Config::GraphicsAPI::Vulkan);
    EXPECT_EQ(Config::resolveGraphicsAPI(Config::GraphicsAPI::Automatic),
              Config::resolveGraphicsAPI(Config::GraphicsAPI::Automatic));
    EXPECT_EQ(Config::resolveGraphicsAPI(Config::GraphicsAPI::D3D12), Config::GraphicsAPI::D3D12);
}

TEST(OtherConfigurations, Defaults) {
    const Lumora::EmulatorConfiguration emulator;
    EXPECT_TRUE(emulator.postBlendNoise && emulator.renderToRAM && emulator.copyWithGPU);
    EXPECT_FALSE(emulator.postBlendNoiseNegative || emulator.notifyFullSync);
    const Lumora::EnhancementConfiguration enhancement;
    EXPECT_EQ(enhancement.presentationMode, Lumora::EnhancementConfiguration::PresentationMode::SkipBuffering);
    EXPECT_TRUE(enhancement.reinterpretationFixULS && enhancement.removeBlackBorders && enhancement.fixRectLR &&
                enhancement.fixBilerpMismatch && enhancement.framebufferFastPath);
    EXPECT_FALSE(enhancement.forceBranch || enhancement.scaleLOD);
}

// Mutated files never crash the reader, and validate always leaves a record in range that
// writes and reads back unchanged.
TEST(UserConfiguration, FuzzedFilesReadIntoAValidRecord) {
    // The second seed carries Metal and 144, so mutations also start from a value that validate
    // must replace.
    Config sample;
    sample.graphicsAPI = Config::GraphicsAPI::Metal;
    sample.refreshRateTarget = 144;
    const std::string seedFiles[] = {defaultFile, written(sample)};
    // Mutation alphabet: JSON punctuation, digits, the letters of true, false, null and exponents,
    // a space and two bytes outside ASCII. The sizeof minus one leaves out the terminating null.
    const char interesting[] = "{}[]\":,-.0123456789eEtfn \x80\xff";
    // A fixed seed makes all 3000 rounds repeat identically on every run, so a file printed by a
    // failed assertion reproduces.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::string file = seedFiles[round % 2];
        const int edits = 1 + static_cast<int>(random() % 6);
        // One to six edits; the loop stops once erasures empty the file, because the next position
        // is taken modulo the size.
        for (int edit = 0; edit < edits && !file.empty(); ++edit) {
            const std::size_t at = random() % file.size();
            switch (random() % 3) {
                case 0:
                    file[at] = interesting[random() % (sizeof interesting - 1)];
                    break;
                case 1:
                    // Removes up to eight characters; erase stops at the end of the string when
                    // fewer remain.
                    file.erase(at, 1 + random() % 8);
                    break;
                default:
                    file.insert(at, 1, interesting[random() % (sizeof interesting - 1)]);
                    break;
            }
        }
        Config config;
        std::istringstream in(file);
        // The read result is ignored because most mutated files fail to parse; only the record
        // after validate is checked.
        config.read(in);
        config.validate();
        // These bounds restate the ranges validate enforces: graphicsAPI stays within 0 to 3 and
        // is never Metal.
        ASSERT_GE(static_cast<int>(config.graphicsAPI), 0) << file;
        ASSERT_LE(static_cast<int>(config.graphicsAPI), 3) << file;
        ASSERT_NE(config.graphicsAPI, Config::GraphicsAPI::Metal) << file;
        ASSERT_TRUE(config.refreshRateTarget >= 10 && config.refreshRateTarget <= 1000) << file;
        ASSERT_TRUE(config.downsampleMultiplier >= 1 && config.downsampleMultiplier <= 32) << file;
        ASSERT_TRUE(config.resolutionMultiplier >= 0.0 && config.resolutionMultiplier <= 32.0) << file;
        ASSERT_TRUE(config.aspectTarget >= 0.1f && config.aspectTarget <= 100.0) << file;
        ASSERT_TRUE(config.displayBuffering == 0 || config.displayBuffering == 1) << file;
        // The validated record must write and read back equal, so validate never leaves a value
        // that the text form cannot carry.
        Config again;
        std::istringstream back(written(config));
        ASSERT_TRUE(again.read(back)) << file;
        ASSERT_EQ(again, config) << file;
    }
}

}  // namespace
