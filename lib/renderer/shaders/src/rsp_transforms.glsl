// The RSP's 4 x 4 transforms, stored row by row: element (r, c) is float 4r + c.

struct Transform {
    vec4 rows[4];
};

// A point as a row vector on the left: p'c = sum over r of pr * M[r][c], with p3 = 1.
vec4 transformPoint(vec3 p, Transform m) {
    return p.x * m.rows[0] + p.y * m.rows[1] + p.z * m.rows[2] + m.rows[3];
}

// A direction as a column vector on the right: d'r = sum over c < 3 of M[r][c] * dc.
vec3 transformDirection(vec3 d, Transform m) {
    return vec3(dot(m.rows[0].xyz, d), dot(m.rows[1].xyz, d), dot(m.rows[2].xyz, d));
}

// The product a * b, each row of a times the rows of b.
Transform multiply(Transform a, Transform b) {
    Transform product;
    for (int r = 0; r < 4; ++r) {
        product.rows[r] =
            a.rows[r].x * b.rows[0] + a.rows[r].y * b.rows[1] + a.rows[r].z * b.rows[2] + a.rows[r].w * b.rows[3];
    }
    return product;
}

// Normalised when its length is above 0, unchanged when it is 0.
vec3 normalizeOrKeep(vec3 v) {
    const float length = length(v);
    return length > 0.0 ? v / length : v;
}

// Blends a stored value back toward the previous frame: weight 1 gives the stored value.
vec3 blendFrames(vec3 value, vec3 velocity, float weight) {
    return value - velocity * (1.0 - weight);
}
