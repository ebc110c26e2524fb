// TaperModifier: narrows the cross-section toward one end of the main axis. Between lo and hi
// the cross coordinates are divided by a factor that rises smoothly from 1 - amount to 1.
#pragma once

#include "brumo/parameter_blocks.h"
#include "frame/component.h"
#include "modifiers/deformer_lanes.h"

namespace brumo {

class TaperModifier final : public TQVComponent<TaperModifier, LaneDeformer<TaperModifier>> {
public:
    TaperModifier();

    void updateCache();

    TaperParameters parameters;

    CubeRange range;
};

}  // namespace brumo
