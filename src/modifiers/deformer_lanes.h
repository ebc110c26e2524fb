// The geometric deformers (taper, twist, wave, bulge, punch, shift, scale, stretch) for one point
// and for a run of points: one kernel each (deformer_kernels-inl.h), in one lane for a point, in
// vector lanes for the whole vectors of a run where they are on, the rest one point at a time. A
// point gives the same bits either way. The modifier's cache must be up to date; LaneDeformer,
// their base, sees to that.
#pragma once

#include <cstdint>

#include "math/vector3.h"
#include "modifiers/basic_volume_modifier.h"

namespace brumo {

class StretchModifier;

template <class Modifier>
void deformOnePoint(const Modifier& modifier, const Vector3& in, Vector3& out);
template <class Modifier>
void deformRun(const Modifier& modifier, int32_t count, const Vector3* in, Vector3* out);

// The base of the deformers above: deformPoint and deformPoints are their kernel's, each after
// Modifier's updateCache where the cache is stale.
template <class Modifier>
class LaneDeformer : public BasicVolumeModifier {
public:
    void QV_CALL deformPoint(const Vector3& in, Vector3& out) override {
        deformOnePoint(updated(), in, out);
    }
    // In vector lanes for the whole vectors of a run.
    void deformPoints(int32_t count, const Vector3* in, Vector3* out) override { deformRun(updated(), count, in, out); }

protected:
    LaneDeformer(void* block, int32_t blockSize) : BasicVolumeModifier(block, blockSize) {}
    ~LaneDeformer() = default;

private:
    Modifier& updated() {
        Modifier& self = static_cast<Modifier&>(*this);
        if (needsUpdate) self.updateCache();
        return self;
    }
};

// The stretch's H(t), as its kernel computes it.
float stretchCurve(const StretchModifier& modifier, float t);

}  // namespace brumo
