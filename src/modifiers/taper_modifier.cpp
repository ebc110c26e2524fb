#include "modifiers/taper_modifier.h"

namespace brumo {

TaperModifier::TaperModifier()
    : TQVComponent<TaperModifier, LaneDeformer<TaperModifier>>(&parameters, sizeof(TaperParameters)),
      parameters{0.5f, 0.0f, 1.0f, kAxisZ, 0, 1, 1} {}

void TaperModifier::updateCache() {
    updateAxis(parameters.axis);
    range.set(parameters.start, parameters.end);
    needsUpdate = false;
}

}  // namespace brumo
