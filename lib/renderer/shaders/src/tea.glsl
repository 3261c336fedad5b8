// 16 rounds of the TEA cipher over a pair of words with a fixed key: the same pair always
// gives the same result, and neighbouring pairs give unrelated ones.

#ifndef RASTER_UNROLL
#define RASTER_UNROLL
#endif

uvec2 teaRounds(uint first, uint second) {
    uint v0 = first;
    uint v1 = second;
    uint sum = 0u;
    RASTER_UNROLL for (int round = 0; round < 16; ++round) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + 0xA341316Cu) ^ (v1 + sum) ^ ((v1 >> 5) + 0xC8013EA4u);
        v1 += ((v0 << 4) + 0xAD90777Du) ^ (v0 + sum) ^ ((v0 >> 5) + 0x7E95761Eu);
    }
    return uvec2(v0, v1);
}
