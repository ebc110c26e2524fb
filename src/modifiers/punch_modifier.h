// PunchModifier: dents the positive half of the main axis (the negative half when inverted)
// around the axis, most strongly on it and fading with the distance in units of radius.
#pragma once

#include "brumo/parameter_blocks.h"
#include "frame/component.h"
#include "modifiers/deformer_lanes.h"

namespace brumo {

class PunchModifier final : public TQVComponent<PunchModifier, LaneDeformer<PunchModifier>> {
public:
    PunchModifier();

    void updateCache();

    PunchParameters parameters;
};

}  // namespace brumo
