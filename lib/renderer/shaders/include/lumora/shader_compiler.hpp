#pragma once
// The renderer's shader compiler: HLSL text generated at run time to a compiled shader.
// Here it compiles to SPIR-V with shaderc; DXIL cannot be produced on this platform, so a
// DXIL compile and every link report that and leave their output as it was.

#include "tessel/render_device_types.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Lumora {

struct ShaderBlob {
    std::vector<std::uint8_t> bytes;
};

// The compiler options a compile passes for the format and target profile, in order; empty
// for a format that compiles nothing.
std::vector<const wchar_t*> shaderCompileArguments(tessel::RenderShaderFormat format, std::wstring_view targetProfile);

class ShaderCompiler {
public:
    ShaderCompiler();
    ~ShaderCompiler();
    ShaderCompiler(const ShaderCompiler&) = delete;
    ShaderCompiler& operator=(const ShaderCompiler&) = delete;

    // On success `output` receives the compiled shader. A compile error raises
    // std::runtime_error("Shader compilation error: " + the compiler's text). Safe to call
    // from several threads at once.
    void compile(const std::string& source, const std::wstring& entryPoint, const std::wstring& targetProfile,
                 tessel::RenderShaderFormat format, std::unique_ptr<ShaderBlob>& output) const;

    void link(const std::wstring& entryPoint, const std::wstring& targetProfile, const ShaderBlob* const* libraries,
              const wchar_t* const* libraryNames, std::uint32_t libraryCount,
              std::unique_ptr<ShaderBlob>& output) const;

private:
    struct Instances;
    std::unique_ptr<Instances> instances_;
};

}  // namespace Lumora
