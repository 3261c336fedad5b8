// The UI's pixel stage: the draw's texture, sampled with the UI sampler, times the vertex colour.
[[vk::binding(1, 0)]] SamplerState gSampler : register(s1, space0);
[[vk::binding(2, 1)]] Texture2D<float4> gTexture : register(t2, space1);

struct PixelInput {
    float4 position : SV_Position;
    [[vk::location(0)]] float4 color : COLOR;
    [[vk::location(1)]] float2 texcoord : TEXCOORD;
};

float4 PSMain(PixelInput input) : SV_Target0 {
    return gTexture.Sample(gSampler, input.texcoord) * input.color;
}
