// BulgeModifier: a parabola along the main axis, 0 at lo and hi and amount midway, scales the
// cross-section; a positive amount keeps the middle and shrinks the ends, a negative one the
// opposite.
#pragma once

#include "brumo/parameter_blocks.h"
#include "frame/component.h"
#include "modifiers/deformer_lanes.h"

namespace brumo {

class BulgeModifier final : public TQVComponent<BulgeModifier, LaneDeformer<BulgeModifier>> {
public:
    BulgeModifier();

    void updateCache();

    BulgeParameters parameters;

    CubeRange range;
    // g(u) = u (u A + B) + C.
    float A;
    float B;
    float C;
};

}  // namespace brumo
