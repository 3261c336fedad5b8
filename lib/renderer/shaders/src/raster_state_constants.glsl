// The RDP state of a specialised raster pipeline: the five description words as
// specialisation constants 0 to 4. They are copied into a variable, so every use is an
// ordinary operand of the constant that the specialiser can fold.

layout(constant_id = 0) const uint rpOtherModeL = 0u;
layout(constant_id = 1) const uint rpOtherModeH = 0u;
layout(constant_id = 2) const uint rpColorCombinerL = 0u;
layout(constant_id = 3) const uint rpColorCombinerH = 0u;
layout(constant_id = 4) const uint rpFlagsValue = 0u;

RenderParams specializedRenderParams() {
    RenderParams params;
    params.ccL = rpColorCombinerL;
    params.ccH = rpColorCombinerH;
    params.omL = rpOtherModeL;
    params.omH = rpOtherModeH;
    params.flags = rpFlagsValue;
    return params;
}
