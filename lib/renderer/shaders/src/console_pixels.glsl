// The console's 16-bit pixel encodings: RGBA5551 colour with a coverage bit, and the
// floating-point depth value of 3 exponent and 11 mantissa bits.

uint channel8(float v) {
    return uint(roundEven(clamp(v * 255.0, 0.0, 255.0)));
}

uint packRGBA5551(vec4 colour, uint dither, bool usesHDR) {
    const float alphaScale = usesHDR ? 65535.0 : 255.0;
    const uint coverage = (uint(roundEven(colour.a * alphaScale)) & 7u) >> 2;
    const uint r = min(channel8(colour.r) + dither, 255u) >> 3;
    const uint g = min(channel8(colour.g) + dither, 255u) >> 3;
    const uint b = min(channel8(colour.b) + dither, 255u) >> 3;
    return (r << 11) | (g << 6) | (b << 1) | coverage;
}

float expand5(uint v) {
    return float((v << 3) | (v >> 2)) / 255.0;
}

vec4 unpackRGBA5551(uint w) {
    return vec4(expand5((w >> 11) & 31u), expand5((w >> 6) & 31u), expand5((w >> 1) & 31u), float(w & 1u));
}

float decodeDepth(uint z) {
    const uint e = (z & 0xE000u) >> 13;
    const uint m = (z & 0x1FFCu) >> 2;
    const uint d18 = (m << (6u - min(6u, e))) + (0x40000u - (0x40000u >> e));
    return float(d18) / 262143.0;
}

uint encodeDepth(float depth) {
    const uint d18 = uint(roundEven(depth * 262143.0)) & 0x3FFFFu;
    const uint leadingOnes = 17u - uint(findMSB(~d18 & 0x3FFFFu));
    const uint e = min(leadingOnes, 7u);
    const uint m = d18 >> (6u - min(6u, e));
    return (e << 13) | ((m << 2) & 0x1FFCu);
}
