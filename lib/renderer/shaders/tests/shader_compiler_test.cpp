/*
 * Tests how the shader compiler builds its arguments and how it compiles HLSL, checked against
 * shaderc itself. One table checks which command-line switches each format and target profile
 * receives. The compile tests build the same source with shaderc directly and compare bytes, and
 * check that shaderc's error text is raised behind a fixed prefix. They also check that
 * unsupported formats, profiles and linking print one stderr line, or none, while leaving the
 * caller's output as it was.
 */
#include "lumora/shader_compiler.hpp"

#include <gtest/gtest.h>
#include <shaderc/shaderc.hpp>

#include <stdexcept>

namespace Lumora {
namespace {

using tessel::RenderShaderFormat;

// A vertex shader whose only input is SV_VertexID: bits 0 and 1 of the id put each corner at -1 or
// 3. Ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), a triangle covering the screen.
constexpr const char* vertexSource = R"(
struct Output { float4 position : SV_Position; };
Output main(uint vertexId : SV_VertexID) {
    Output output;
    output.position = float4(float(vertexId & 1) * 4 - 1, float(vertexId >> 1) * 4 - 1, 0, 1);
    return output;
}
)";

// Copies the pointed-to strings so EXPECT_EQ compares text, not pointer values.
std::vector<std::wstring> asStrings(const std::vector<const wchar_t*>& arguments) {
    return {arguments.begin(), arguments.end()};
}

TEST(ShaderCompileArguments, FollowTheFormatAndTheProfile) {
    struct Case {
        RenderShaderFormat format;
        const wchar_t* profile;
        std::vector<std::wstring> arguments;
    };
    const std::wstring strip = L"-Qstrip_debug";
    // DXIL gets the two strip switches for any profile. SPIR-V always gets -Qstrip_debug, -spirv
    // and -fvk-use-dx-layout. A profile containing "vs" adds -fvk-invert-y; failing that, one
    // containing "lib" adds the Vulkan 1.1 / SPIR-V 1.4 target and the ray-tracing extension. "v"
    // and "li" match neither, and UNKNOWN and the unlisted value 3 get no arguments.
    const std::vector<Case> cases = {
        {RenderShaderFormat::DXIL, L"lib_6_3", {strip, L"-Qstrip_reflect"}},
        {RenderShaderFormat::DXIL, L"vs_6_3", {strip, L"-Qstrip_reflect"}},
        {RenderShaderFormat::SPIRV, L"vs_6_3", {strip, L"-spirv", L"-fvk-use-dx-layout", L"-fvk-invert-y"}},
        // "vs" anywhere wins over "lib".
        {RenderShaderFormat::SPIRV, L"lib_vs", {strip, L"-spirv", L"-fvk-use-dx-layout", L"-fvk-invert-y"}},
        {RenderShaderFormat::SPIRV,
         L"xlib_6_3",
         {strip, L"-spirv", L"-fvk-use-dx-layout", L"-fspv-target-env=vulkan1.1spirv1.4",
          L"-fspv-extension=SPV_KHR_ray_tracing"}},
        {RenderShaderFormat::SPIRV, L"ps_6_3", {strip, L"-spirv", L"-fvk-use-dx-layout"}},
        {RenderShaderFormat::SPIRV, L"v", {strip, L"-spirv", L"-fvk-use-dx-layout"}},
        {RenderShaderFormat::SPIRV, L"li", {strip, L"-spirv", L"-fvk-use-dx-layout"}},
        {RenderShaderFormat::UNKNOWN, L"vs_6_3", {}},
        {static_cast<RenderShaderFormat>(3), L"vs_6_3", {}},
    };
    for (const Case& testCase : cases) {
        // The trace names each case by its format number and its profile length.
        SCOPED_TRACE(testing::Message() << static_cast<int>(testCase.format) << " "
                                        << std::wstring(testCase.profile).size());
        EXPECT_EQ(asStrings(shaderCompileArguments(testCase.format, testCase.profile)), testCase.arguments);
    }
}

// Compiles the shared vertex source with shaderc directly, with HLSL offsets on and Y inversion as
// asked. Returns the module as bytes for comparison with the compiler's output.
std::vector<std::uint8_t> referenceVertexModule(bool invertY) {
    shaderc::CompileOptions options;
    options.SetSourceLanguage(shaderc_source_language_hlsl);
    options.SetHlslOffsets(true);
    options.SetInvertY(invertY);
    const shaderc::Compiler reference;
    const auto result = reference.CompileGlslToSpv(vertexSource, shaderc_vertex_shader, "shader", "main", options);
    EXPECT_EQ(result.GetCompilationStatus(), shaderc_compilation_status_success);
    // The result is read as raw bytes from its begin to its end pointer.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(result.cbegin());
    return {bytes, reinterpret_cast<const std::uint8_t*>(result.cend())};
}

// The vertex profile's arguments reach shaderc: the DirectX layout and the inverted Y.
TEST(ShaderCompiler, CompilesHlslToSpirvWithTheProfilesOptions) {
    // The output must equal the inverted build and differ from the plain one, so the vs_6_0
    // profile must have carried Y inversion through to shaderc.
    const ShaderCompiler compiler;
    std::unique_ptr<ShaderBlob> output;
    compiler.compile(vertexSource, L"main", L"vs_6_0", RenderShaderFormat::SPIRV, output);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->bytes, referenceVertexModule(true));
    EXPECT_NE(output->bytes, referenceVertexModule(false));
}

TEST(ShaderCompiler, RaisesShadercTextUnchanged) {
    // undeclared is declared nowhere, so shaderc fails with a non-empty message.
    const std::string broken = "float4 main() : SV_Target { return undeclared; }";
    const shaderc::Compiler reference;
    shaderc::CompileOptions options;
    options.SetSourceLanguage(shaderc_source_language_hlsl);
    // The expected text comes from shaderc on the same source and stage.
    const std::string shadercText =
        reference.CompileGlslToSpv(broken, shaderc_fragment_shader, "shader", "main", options).GetErrorMessage();
    ASSERT_FALSE(shadercText.empty());

    const ShaderCompiler compiler;
    std::unique_ptr<ShaderBlob> output;
    try {
        compiler.compile(broken, L"main", L"ps_6_0", RenderShaderFormat::SPIRV, output);
        // Reached only if compile returns instead of throwing.
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Shader compilation error: " + shadercText);
    }
    // A failed compile leaves the null output null.
    EXPECT_EQ(output, nullptr);
}

// What cannot be compiled leaves the caller's output as it was.
TEST(ShaderCompiler, LeavesTheOutputAloneWhereItCannotCompile) {
    struct Case {
        const char* name;
        RenderShaderFormat format;
        const wchar_t* profile;
        std::string message;
    };
    // An unknown format (7) fails silently, while DXIL and a library profile each print one line.
    // In every case the blob pointer and its bytes {1, 2, 3} must survive.
    const Case cases[] = {
        {"DXIL", RenderShaderFormat::DXIL, L"vs_6_0", "DXIL shaders cannot be compiled on this platform.\n"},
        {"other format", static_cast<RenderShaderFormat>(7), L"vs_6_0", ""},
        {"library profile", RenderShaderFormat::SPIRV, L"lib_6_3",
         "The target profile lib_6_3 cannot be compiled to SPIR-V here.\n"},
    };
    const ShaderCompiler compiler;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto output = std::make_unique<ShaderBlob>(ShaderBlob{{1, 2, 3}});
        const ShaderBlob* before = output.get();
        // stderr is captured around each call so the printed message can be compared exactly.
        testing::internal::CaptureStderr();
        compiler.compile(vertexSource, L"main", testCase.profile, testCase.format, output);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), testCase.message);
        EXPECT_EQ(output.get(), before);
        EXPECT_EQ(output->bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

TEST(ShaderCompiler, LinkingReportsOneLineAndLeavesTheOutputAlone) {
    const ShaderCompiler compiler;
    auto output = std::make_unique<ShaderBlob>(ShaderBlob{{9}});
    const ShaderBlob* before = output.get();
    testing::internal::CaptureStderr();
    // Called with null inputs and a count of 0; the preset blob {9} must stay in place.
    compiler.link(L"VSMain", L"vs_6_3", nullptr, nullptr, 0, output);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DXIL libraries cannot be linked on this platform.\n");
    EXPECT_EQ(output.get(), before);
}

}  // namespace
}  // namespace Lumora
