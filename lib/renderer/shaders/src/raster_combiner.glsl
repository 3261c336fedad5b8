// The RDP colour combiner in one or two cycles, with the console's nine-bit overflow wrap.

const float WRAP_LOW = -128.5 / 255.0;
const float WRAP_HIGH = 383.5 / 255.0;
const float WRAP_C_LIMIT = 256.0 / 255.0;
const float WRAP_STEP = 512.0 / 255.0;

float wrapValue(float x, float low, float high) {
    if (x <= low) x += WRAP_STEP;
    if (x >= high) x -= WRAP_STEP;
    return x;
}

vec4 wrapW(vec4 v) {
    return vec4(wrapValue(v.r, WRAP_LOW, WRAP_HIGH), wrapValue(v.g, WRAP_LOW, WRAP_HIGH),
                wrapValue(v.b, WRAP_LOW, WRAP_HIGH), wrapValue(v.a, WRAP_LOW, WRAP_HIGH));
}

vec3 wrapWc(vec3 v) {
    return vec3(wrapValue(v.r, -WRAP_C_LIMIT, WRAP_C_LIMIT), wrapValue(v.g, -WRAP_C_LIMIT, WRAP_C_LIMIT),
                wrapValue(v.b, -WRAP_C_LIMIT, WRAP_C_LIMIT));
}

struct CombinerInputs {
    vec4 combined;
    vec4 texel0;
    vec4 texel1;
    vec4 prim;
    vec4 shade;
    vec4 env;
    vec3 keyCenter;
    vec3 keyScale;
    float lodFraction;
    float primLodFraction;
    float noise;
    float k4;
    float k5;
};

vec3 colourInput(CombinerInputs in_, uint number) {
    switch (number) {
    case 0u: return in_.combined.rgb;
    case 1u: return in_.texel0.rgb;
    case 2u: return in_.texel1.rgb;
    case 3u: return in_.prim.rgb;
    case 4u: return in_.shade.rgb;
    case 5u: return in_.env.rgb;
    case 6u: return in_.keyCenter;
    case 7u: return in_.keyScale;
    case 8u: return vec3(in_.combined.a);
    case 9u: return vec3(in_.texel0.a);
    case 10u: return vec3(in_.texel1.a);
    case 11u: return vec3(in_.prim.a);
    case 12u: return vec3(in_.shade.a);
    case 13u: return vec3(in_.env.a);
    case 14u: return vec3(in_.lodFraction);
    case 15u: return vec3(in_.primLodFraction);
    case 16u: return vec3(in_.noise);
    case 17u: return vec3(in_.k4);
    case 18u: return vec3(in_.k5);
    case 19u: return vec3(1.0);
    default: return vec3(0.0);
    }
}

float alphaInput(CombinerInputs in_, uint number) {
    switch (number) {
    case 0u: return in_.combined.a;
    case 1u: return in_.texel0.a;
    case 2u: return in_.texel1.a;
    case 3u: return in_.prim.a;
    case 4u: return in_.shade.a;
    case 5u: return in_.env.a;
    case 6u: return in_.lodFraction;
    case 7u: return in_.primLodFraction;
    case 8u: return 1.0;
    default: return 0.0;
    }
}

uint colourANumber(uint v) {
    return v <= 5u ? v : v == 6u ? 19u : v == 7u ? 16u : 20u;
}

uint colourBNumber(uint v) {
    return v <= 5u ? v : v == 6u ? 6u : v == 7u ? 17u : 20u;
}

uint colourCNumber(uint v) {
    return v <= 5u ? v : v <= 14u ? v + 1u : v == 15u ? 18u : 20u;
}

uint colourDNumber(uint v) {
    return v <= 5u ? v : v == 6u ? 19u : 20u;
}

uint alphaABDNumber(uint v) {
    return v <= 5u ? v : v == 6u ? 8u : 9u;
}

uint alphaCNumber(uint v) {
    return v == 0u ? 6u : v <= 5u ? v : v == 6u ? 7u : 9u;
}

// The field values of one cycle: colour A, B, C, D, then alpha A, B, C, D.
struct CycleFields {
    uint colourA, colourB, colourC, colourD;
    uint alphaA, alphaB, alphaC, alphaD;
};

CycleFields firstCycleFields(uint ccL, uint ccH) {
    return CycleFields((ccL >> 20) & 15u, (ccH >> 28) & 15u, (ccL >> 15) & 31u, (ccH >> 15) & 7u, (ccL >> 12) & 7u,
                       (ccH >> 12) & 7u, (ccL >> 9) & 7u, (ccH >> 9) & 7u);
}

CycleFields secondCycleFields(uint ccL, uint ccH) {
    return CycleFields((ccL >> 5) & 15u, (ccH >> 24) & 15u, ccL & 31u, (ccH >> 6) & 7u, (ccH >> 21) & 7u,
                       (ccH >> 3) & 7u, (ccH >> 18) & 7u, ccH & 7u);
}

vec4 evaluateCycle(CombinerInputs in_, CycleFields f) {
    const vec3 a = colourInput(in_, colourANumber(f.colourA));
    const vec3 b = colourInput(in_, colourBNumber(f.colourB));
    const vec3 c = colourInput(in_, colourCNumber(f.colourC));
    const vec3 d = colourInput(in_, colourDNumber(f.colourD));
    const float aa = alphaInput(in_, alphaABDNumber(f.alphaA));
    const float ab = alphaInput(in_, alphaABDNumber(f.alphaB));
    const float ac = alphaInput(in_, alphaCNumber(f.alphaC));
    const float ad = alphaInput(in_, alphaABDNumber(f.alphaD));
    return vec4(fma(a - b, c, d), fma(aa - ab, ac, ad));
}

struct CombinerResult {
    vec4 colour;
    // The alpha the alpha compare tests: the first evaluation's.
    float compareAlpha;
};

CombinerResult combine(CombinerInputs in_, uint cycle, uint ccL, uint ccH) {
    if (cycle == CYCLE_TYPE_COPY) {
        const vec4 texel = clamp(wrapW(in_.texel0), 0.0, 1.0);
        return CombinerResult(texel, texel.a);
    }
    in_.combined = vec4(0.0);
    if (cycle != CYCLE_TYPE_TWO) {
        const vec4 only = clamp(wrapW(evaluateCycle(in_, secondCycleFields(ccL, ccH))), 0.0, 1.0);
        return CombinerResult(only, only.a);
    }
    const vec4 first = evaluateCycle(in_, firstCycleFields(ccL, ccH));
    const CycleFields second = secondCycleFields(ccL, ccH);
    const vec4 wrapped = wrapW(first);
    in_.combined = vec4(second.colourC == 0u ? wrapWc(first.rgb) : wrapped.rgb, wrapped.a);
    const vec4 texel0 = in_.texel0;
    in_.texel0 = in_.texel1;
    in_.texel1 = texel0;
    const vec4 last = clamp(wrapW(evaluateCycle(in_, second)), 0.0, 1.0);
    return CombinerResult(last, clamp(wrapped.a, 0.0, 1.0));
}
