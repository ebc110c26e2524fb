#include "modifiers/shift_modifier.h"

namespace brumo {

ShiftModifier::ShiftModifier()
    : TQVComponent<ShiftModifier, LaneDeformer<ShiftModifier>>(&parameters, sizeof(ShiftParameters)),
      parameters{1.0f, 1.0f, 0.0f, 1.0f, kAxisZ},
      g1(0.0f),
      g2(0.0f) {}

void ShiftModifier::updateCache() {
    updateAxis(parameters.axis);
    range.set(parameters.start, parameters.end);
    g1 = parameters.shiftFirst + 1.0f;
    g2 = parameters.shiftSecond + 1.0f;
    needsUpdate = false;
}

}  // namespace brumo
