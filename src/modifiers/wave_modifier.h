// WaveModifier: a sine ripple. "Opt4" scales the cross-section along the main axis; "Opt1",
// "Opt2" and "Opt3" scale the main coordinate with a wave running along the second cross axis,
// the first cross axis or the distance from the main axis.
#pragma once

#include "brumo/parameter_blocks.h"
#include "frame/component.h"
#include "modifiers/deformer_lanes.h"

namespace brumo {

class WaveModifier final : public TQVComponent<WaveModifier, LaneDeformer<WaveModifier>> {
public:
    WaveModifier();

    void updateCache();

    WaveParameters parameters;

    CubeRange range;  // as given in the radial mode
    float k;          // angular frequency: cycles π over the half range
    float phi;        // phase × π
    float h;          // amplitude × 0.5
};

}  // namespace brumo
