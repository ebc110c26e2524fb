#include "modifiers/twist_modifier.h"

namespace brumo {

TwistModifier::TwistModifier()
    : TQVComponent<TwistModifier, LaneDeformer<TwistModifier>>(&parameters, sizeof(TwistParameters)),
      parameters{3.1415927f, 0.0f, 1.0f, kAxisZ},
      k(0.0f) {}

void TwistModifier::updateCache() {
    updateAxis(parameters.axis);
    range.set(parameters.start, parameters.end);
    k = 1.4142135f;
    needsUpdate = false;
}

}  // namespace brumo
