// One triangle that covers the whole viewport: vertices 0, 1 and 2 land on (-1, -1),
// (3, -1) and (-1, 3), so a draw of three vertices needs no vertex buffer.
float4 main(uint vertexId : SV_VertexID) : SV_Position {
    const float2 corner = float2((vertexId << 1) & 2, vertexId & 2);
    return float4(corner * 2.0 - 1.0, 0.0, 1.0);
}
