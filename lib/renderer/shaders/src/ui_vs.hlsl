// The UI's vertex stage: the engine's vertex (pixel position, RGBA8 colour, texture
// coordinate) moved by the draw's translation, then through the transform and the frame's
// projection, both held in one row-major matrix applied to row vectors. The pragma, not a member
// qualifier, is what the SPIR-V compiler honours for a push-constant block.
#pragma pack_matrix(row_major)
struct Transform {
    float4x4 transform;
    float2 translation;
};
// On Direct3D 12 the same block is register b0 in space 0.
[[vk::push_constant]] ConstantBuffer<Transform> gInput;

struct VertexInput {
    [[vk::location(0)]] float2 position : POSITION;
    [[vk::location(1)]] float4 color : COLOR;
    [[vk::location(2)]] float2 texcoord : TEXCOORD;
};

struct VertexOutput {
    float4 position : SV_Position;
    [[vk::location(0)]] float4 color : COLOR;
    [[vk::location(1)]] float2 texcoord : TEXCOORD;
};

VertexOutput VSMain(VertexInput input) {
    VertexOutput output;
    output.position = mul(float4(input.position + gInput.translation, 0.0, 1.0), gInput.transform);
    // The projection puts the top of the frame at +1; Vulkan's clip space has it at -1.
    output.position.y = -output.position.y;
    output.color = input.color;
    output.texcoord = input.texcoord;
    return output;
}
