// ScaleModifier: divides each coordinate by its scale, so a scale above 1 draws the effect
// larger along that axis.
#pragma once

#include "brumo/parameter_blocks.h"
#include "frame/component.h"
#include "modifiers/deformer_lanes.h"

namespace brumo {

class ScaleModifier final : public TQVComponent<ScaleModifier, LaneDeformer<ScaleModifier>> {
public:
    ScaleModifier();

    void updateCache();

    ScaleParameters parameters;
};

}  // namespace brumo
