/*
 * Maps a shader format and target profile to compiler flags: DXIL only strips debug and reflection
 * data, SPIR-V adds Vulkan layout flags plus a Y flip or a Vulkan 1.1/SPIR-V 1.4 ray-tracing
 * target, and any other format gets none.
 */
#include "lumora/shader_compiler.hpp"

namespace Lumora {

std::vector<const wchar_t*> shaderCompileArguments(tessel::RenderShaderFormat format, std::wstring_view targetProfile) {
    switch (format) {
        case tessel::RenderShaderFormat::DXIL:
            return {L"-Qstrip_debug", L"-Qstrip_reflect"};
        case tessel::RenderShaderFormat::SPIRV: {
            std::vector<const wchar_t*> arguments = {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout"};
            // find matches anywhere in the profile, and "vs" is tested before "lib", so a profile
            // containing both gets the Y flip.
            if (targetProfile.find(L"vs") != std::wstring_view::npos) {
                arguments.push_back(L"-fvk-invert-y");
            } else if (targetProfile.find(L"lib") != std::wstring_view::npos) {
                arguments.push_back(L"-fspv-target-env=vulkan1.1spirv1.4");
                arguments.push_back(L"-fspv-extension=SPV_KHR_ray_tracing");
            }
            return arguments;
        }
        default:
            // An empty list is the signal that ShaderCompiler::compile takes as nothing to
            // compile.
            return {};
    }
}

}  // namespace Lumora
