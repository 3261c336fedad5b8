/*
 * Compiles HLSL source to SPIR-V with shaderc. compile first asks shaderCompileArguments for the
 * flags of the format. An empty list, DXIL, an unusable compiler or a profile with no single stage
 * each end the call without touching output. Otherwise the flags become shaderc options, the entry
 * point is converted to UTF-8, and the SPIR-V words are copied into a new ShaderBlob that replaces
 * output; a failed compile throws instead. link never produces output and only reports that
 * linking is unavailable.
 */
#include "lumora/shader_compiler.hpp"

#include <shaderc/shaderc.hpp>

#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace Lumora {

namespace {

// Wide text as UTF-8 (wchar_t holds UTF-32 code points here).
std::string utf8Text(std::wstring_view text) {
    std::string result;
    for (const wchar_t character : text) {
        const auto code = static_cast<std::uint32_t>(character);
        if (code < 0x80) {
            result += static_cast<char>(code);
        } else if (code < 0x800) {
            result += static_cast<char>(0xC0 | (code >> 6));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            result += static_cast<char>(0xE0 | (code >> 12));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (code >> 18));
            result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return result;
}

// The stage of a profile written as "<stage>_<major>_<minor>". Library profiles hold many
// entry points, which shaderc cannot compile into one SPIR-V module.
std::optional<shaderc_shader_kind> shaderKindOf(std::wstring_view targetProfile) {
    struct Stage {
        const wchar_t* prefix;
        shaderc_shader_kind kind;
    };
    // Only these six prefixes map to a stage, so "lib_" and any other profile yield nullopt, which
    // compile reports and skips.
    static constexpr Stage stages[] = {
        {L"vs_", shaderc_vertex_shader},       {L"ps_", shaderc_fragment_shader},
        {L"cs_", shaderc_compute_shader},      {L"gs_", shaderc_geometry_shader},
        {L"hs_", shaderc_tess_control_shader}, {L"ds_", shaderc_tess_evaluation_shader},
    };
    for (const Stage& stage : stages) {
        if (targetProfile.starts_with(stage.prefix)) {
            return stage.kind;
        }
    }
    return std::nullopt;
}

// The shaderc options that stand for the compile arguments. Debug information is off in
// shaderc unless asked for, and it adds the extensions a module needs by itself.
shaderc::CompileOptions optionsFor(const std::vector<const wchar_t*>& arguments) {
    shaderc::CompileOptions options;
    options.SetSourceLanguage(shaderc_source_language_hlsl);
    // Vulkan 1.0 is the starting target, and only the ray-tracing environment flag raises it.
    options.SetTargetEnvironment(shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_0);
    // Flags with no shaderc setting, such as -Qstrip_debug, -spirv and the extension flag, match
    // nothing here and are dropped.
    for (const std::wstring_view argument : arguments) {
        if (argument == L"-fvk-use-dx-layout") {
            options.SetHlslOffsets(true);
        } else if (argument == L"-fvk-invert-y") {
            options.SetInvertY(true);
        } else if (argument == L"-fspv-target-env=vulkan1.1spirv1.4") {
            options.SetTargetEnvironment(shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_1);
            options.SetTargetSpirv(shaderc_spirv_version_1_4);
        }
    }
    return options;
}

}  // namespace

struct ShaderCompiler::Instances {
    shaderc::Compiler compiler;
};

// A compiler that fails to initialise is only reported here; compile checks IsValid again on every
// call and returns without output.
ShaderCompiler::ShaderCompiler() : instances_(std::make_unique<Instances>()) {
    if (!instances_->compiler.IsValid()) {
        std::fputs("shaderc_compiler_initialize failed.\n", stderr);
    }
}

ShaderCompiler::~ShaderCompiler() = default;

void ShaderCompiler::compile(const std::string& source, const std::wstring& entryPoint,
                             const std::wstring& targetProfile, tessel::RenderShaderFormat format,
                             std::unique_ptr<ShaderBlob>& output) const {
    const std::vector<const wchar_t*> arguments = shaderCompileArguments(format, targetProfile);
    if (arguments.empty()) {
        return;
    }
    // DXIL still gets a non-empty argument list, so it has to be rejected explicitly after the
    // empty check.
    if (format == tessel::RenderShaderFormat::DXIL) {
        std::fputs("DXIL shaders cannot be compiled on this platform.\n", stderr);
        return;
    }
    if (!instances_->compiler.IsValid()) {
        std::fputs("The shader compiler is unavailable.\n", stderr);
        return;
    }
    const std::optional<shaderc_shader_kind> kind = shaderKindOf(targetProfile);
    if (!kind) {
        std::fprintf(stderr, "The target profile %ls cannot be compiled to SPIR-V here.\n", targetProfile.c_str());
        return;
    }
    // shaderc needs a source name to format its errors.
    const shaderc::SpvCompilationResult result = instances_->compiler.CompileGlslToSpv(
        source.data(), source.size(), *kind, "shader", utf8Text(entryPoint).c_str(), optionsFor(arguments));
    if (result.GetCompilationStatus() != shaderc_compilation_status_success) {
        throw std::runtime_error("Shader compilation error: " + result.GetErrorMessage());
    }
    auto blob = std::make_unique<ShaderBlob>();
    // The difference of the iterators counts 32-bit words; for example, 250 words become 1000
    // bytes.
    const std::size_t byteCount = (result.cend() - result.cbegin()) * sizeof(std::uint32_t);
    blob->bytes.resize(byteCount);
    std::memcpy(blob->bytes.data(), result.cbegin(), byteCount);
    // output is replaced only here, after a successful compile; every earlier return leaves the
    // caller's blob as it was.
    output = std::move(blob);
}

// Every parameter is ignored and output is left untouched.
void ShaderCompiler::link(const std::wstring&, const std::wstring&, const ShaderBlob* const*, const wchar_t* const*,
                          std::uint32_t, std::unique_ptr<ShaderBlob>&) const {
    std::fputs("DXIL libraries cannot be linked on this platform.\n", stderr);
}

}  // namespace Lumora
