// TwistModifier: rotates the cross-section about the main axis by an angle that grows from 0 at
// start to angle at end, and draws it at 1/√2 of its size so a square section fits at every angle.
#pragma once

#include "brumo/parameter_blocks.h"
#include "frame/component.h"
#include "modifiers/deformer_lanes.h"

namespace brumo {

class TwistModifier final : public TQVComponent<TwistModifier, LaneDeformer<TwistModifier>> {
public:
    TwistModifier();

    void updateCache();

    TwistParameters parameters;

    FractionRange range;
    float k;  // 1.4142135
};

}  // namespace brumo
