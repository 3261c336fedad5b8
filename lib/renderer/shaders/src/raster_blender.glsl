// The RDP blender resolved into a colour and a factor k: the pipeline's blending computes
// colour × k + memory × (1 − k). The alpha in memory is taken as 1.

const uint OTHER_MODE_L_FORCE_BLEND = 1u << 14;
const uint SEL_CURRENT = 0u;
const uint SEL_MEMORY = 1u;
const uint ALPHA_ZERO = 3u;
const uint B_ONE_MINUS_A = 0u;
const uint B_ZERO = 3u;

struct BlenderInputs {
    vec3 colour;
    float alpha;
    float shadeAlpha;
    vec4 blendColor;
    vec4 fogColor;
};

struct BlenderCycle {
    uint p, a, m, b;
};

struct Blend {
    vec3 res;
    float k;
};

BlenderCycle blenderCycle(uint omL, uint shift) {
    return BlenderCycle((omL >> (shift + 14u)) & 3u, (omL >> (shift + 10u)) & 3u, (omL >> (shift + 6u)) & 3u,
                        (omL >> (shift + 2u)) & 3u);
}

vec3 blenderColour(BlenderInputs in_, uint sel, vec3 base) {
    if (sel == SEL_CURRENT) return base;
    if (sel == 2u) return in_.blendColor.rgb;
    if (sel == 3u) return in_.fogColor.rgb;
    return vec3(1.0);
}

float blenderA(BlenderInputs in_, uint a) {
    if (a == 0u) return in_.alpha;
    if (a == 1u) return in_.fogColor.a;
    if (a == 2u) return in_.shadeAlpha;
    return 0.0;
}

float blenderB(uint b, float a) {
    if (b == B_ONE_MINUS_A) return 1.0 - a;
    if (b == B_ZERO) return 0.0;
    return 1.0;
}

bool isSimple(BlenderCycle c) {
    return c.a == ALPHA_ZERO || c.b == B_ZERO || (c.p == c.m && c.b == B_ONE_MINUS_A);
}

bool readsMemoryForced(BlenderCycle c) {
    return (c.p == SEL_MEMORY && c.a != ALPHA_ZERO) || (c.m == SEL_MEMORY && c.b != B_ZERO);
}

Blend mixedBlend(BlenderInputs in_, BlenderCycle c, vec3 base) {
    const float a = blenderA(in_, c.a);
    const float b = blenderB(c.b, a);
    const vec3 sum = blenderColour(in_, c.p, base) * a + blenderColour(in_, c.m, base) * b;
    const float period = 263.0 / 255.0;
    return Blend((sum - period * trunc(sum / period)) / max(a + b, 1.0 / 255.0), 1.0);
}

Blend memoryBlend(BlenderInputs in_, BlenderCycle c, vec3 base, Blend otherwise) {
    if (c.p == SEL_MEMORY) return Blend(blenderColour(in_, c.m, base), 1.0 - blenderA(in_, c.a));
    if (c.m == SEL_MEMORY) return Blend(blenderColour(in_, c.p, base), blenderA(in_, c.a));
    return otherwise;
}

Blend resolveBlender(BlenderInputs in_, uint cycle, uint omL, uint outputMode) {
    const BlenderCycle first = blenderCycle(omL, 16u);
    BlenderCycle second = blenderCycle(omL, 14u);
    if (cycle == CYCLE_TYPE_COPY) return Blend(in_.colour, in_.alpha);
    if (outputMode == 1u) return Blend(in_.colour, in_.alpha * in_.alpha);
    if (outputMode == 2u) return Blend(blenderColour(in_, first.p, in_.colour), blenderA(in_, first.a) * blenderA(in_, second.a));
    if (outputMode == 3u) return Blend(vec3(0.0), 0.0);
    if (cycle == CYCLE_TYPE_FILL) return Blend(in_.colour, 1.0);

    const bool force = (omL & OTHER_MODE_L_FORCE_BLEND) != 0u;
    const bool twoCycles = cycle == CYCLE_TYPE_TWO;
    Blend result = Blend(vec3(0.0), 0.0);
    bool deferred = false;
    uint deferredSel = 0u;
    if (!twoCycles && !force) {
        result = first.p == SEL_MEMORY ? Blend(vec3(0.0), 0.0) : Blend(blenderColour(in_, first.p, in_.colour), 1.0);
    } else {
        const bool mem = first.p == SEL_MEMORY || first.m == SEL_MEMORY;
        if (isSimple(first)) {
            if (twoCycles) {
                deferred = true;
                deferredSel = first.a == ALPHA_ZERO ? first.m : first.p;
                result = Blend(vec3(0.0), 0.0);
            } else if (mem) {
                result = Blend(vec3(0.0), 0.0);
            } else {
                result = Blend(blenderColour(in_, first.a == ALPHA_ZERO ? first.m : first.p, in_.colour), 1.0);
            }
        } else if (!mem) {
            result = mixedBlend(in_, first, in_.colour);
        } else {
            result = memoryBlend(in_, first, in_.colour, result);
        }
    }
    if (!twoCycles) return result;

    const vec3 base = deferred ? in_.colour : result.res;
    if (!force) return second.p == SEL_MEMORY ? Blend(result.res, 0.0) : Blend(blenderColour(in_, second.p, base), 1.0);
    const bool simple = isSimple(second);
    bool mem = second.p == SEL_MEMORY || second.m == SEL_MEMORY;
    if (deferred) {
        if (second.p == SEL_CURRENT) {
            second.p = deferredSel;
            mem = mem || deferredSel == SEL_MEMORY;
        } else if (second.m == SEL_CURRENT) {
            second.m = deferredSel;
            mem = mem || deferredSel == SEL_MEMORY;
        }
    }
    if (simple) {
        if (mem) return Blend(result.res, 0.0);
        return Blend(blenderColour(in_, second.a == ALPHA_ZERO ? second.m : second.p, base), 1.0);
    }
    if (!mem) return mixedBlend(in_, second, base);
    return memoryBlend(in_, second, base, result);
}

// Whether the blender reads the colour in memory in a cycle in use, so that k must reach
// the pipeline's blending.
bool blenderReadsMemory(uint cycle, uint omL) {
    if (cycle == CYCLE_TYPE_COPY || cycle == CYCLE_TYPE_FILL) return false;
    const bool force = (omL & OTHER_MODE_L_FORCE_BLEND) != 0u;
    const BlenderCycle first = blenderCycle(omL, 16u);
    const BlenderCycle second = blenderCycle(omL, 14u);
    if (cycle == CYCLE_TYPE_TWO) {
        const bool secondReads = force ? readsMemoryForced(second) : second.p == SEL_MEMORY;
        if (secondReads) return true;
        return readsMemoryForced(first);
    }
    return force ? readsMemoryForced(first) : first.p == SEL_MEMORY;
}
