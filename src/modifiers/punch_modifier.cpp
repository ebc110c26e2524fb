#include "modifiers/punch_modifier.h"

namespace brumo {

PunchModifier::PunchModifier()
    : TQVComponent<PunchModifier, LaneDeformer<PunchModifier>>(&parameters, sizeof(PunchParameters)),
      parameters{0.5f, 0.5f, kAxisZ, 0} {}

void PunchModifier::updateCache() {
    updateAxis(parameters.axis);
    needsUpdate = false;
}

}  // namespace brumo
