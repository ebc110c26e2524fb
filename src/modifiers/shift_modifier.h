// ShiftModifier: slides the cross-section along both cross axes in proportion to the fraction
// along the main axis, and draws it at 1 / (1 + shift) of its size so the slid shape stays in
// the box.
#pragma once

#include "brumo/parameter_blocks.h"
#include "frame/component.h"
#include "modifiers/deformer_lanes.h"

namespace brumo {

class ShiftModifier final : public TQVComponent<ShiftModifier, LaneDeformer<ShiftModifier>> {
public:
    ShiftModifier();

    void updateCache();

    ShiftParameters parameters;

    FractionRange range;
    float g1;  // shiftFirst + 1
    float g2;   // shiftSecond + 1
};

}  // namespace brumo
