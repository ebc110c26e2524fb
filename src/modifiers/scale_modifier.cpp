#include "modifiers/scale_modifier.h"

namespace brumo {

ScaleModifier::ScaleModifier()
    : TQVComponent<ScaleModifier, LaneDeformer<ScaleModifier>>(&parameters, sizeof(ScaleParameters)),
      parameters{1.0f, 1.0f, 1.0f} {}

void ScaleModifier::updateCache() { needsUpdate = false; }

}  // namespace brumo
