#include "modifiers/stretch_modifier.h"

#include <cmath>

#include "math/shaping.h"

namespace brumo {

StretchModifier::StretchModifier()
    : TQVComponent<StretchModifier, LaneDeformer<StretchModifier>>(&parameters, sizeof(StretchParameters)),
      parameters{0.5f, 0.0f, 0.0f, 1.0f, kAxisZ},
      s0(0.0f),
      s1(0.0f),
      b(0.5f),
      m(0.0f),
      h0(0.0f),
      h1(0.0f) {}

float StretchModifier::H(float t) const { return stretchCurve(*this, t); }

void StretchModifier::updateCache() {
    updateAxis(parameters.axis);
    s0 = parameters.start;
    s1 = parameters.end;
    b = 1.0f - parameters.curve;
    if (b < kSmallestFactor) b = kSmallestFactor;
    if (!(b < kBiasCeiling)) b = kBiasCeiling;
    m = std::exp(parameters.amount) - 1.0f;
    h0 = H(0.0f);
    h1 = H(1.0f);
    needsUpdate = false;
}

}  // namespace brumo
