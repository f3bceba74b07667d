/*
 * Displaces each child along one axis by a sine of its position, scaled by a curve that spans the
 * group. onStart records the children's positions and extents; SineWave computes from those
 * records, not from where the children are now, and writes the results to them. Only the phase and
 * the settings change the wave from step to step. A world shift has to move positions, extents and
 * phase together, because the next wave is computed from all of them.
 */
#include "game/freeplay/ObjectsSine.h"

#include <cmath>

#include "engine/scene/Engine.h"

using tovrel::Vec3;

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;

int index(Axis a) { return static_cast<int>(a); }
}  // namespace

void ObjectsSine::describe(tovrel::Describer& d) {
    d.field("DeformAxis", DeformAxis);
    d.field("Refinecurve", Refinecurve);
    d.field("CurveInfluence", CurveInfluence);
    d.field("Frequency", Frequency);
    d.field("Phaze", Phaze);
    d.field("PeakMultiplier", PeakMultiplier);
    d.field("AnimatePhaze", AnimatePhaze);
    d.field("AnimationSpeed", AnimationSpeed);
    d.field("IsStaic", IsStaic);
    d.field("moveX", moveX);
    d.field("moveY", moveY);
    d.field("moveZ", moveZ);
    d.method("animateSine", this, &ObjectsSine::animateSine);
}

void ObjectsSine::onStart() {
    if (Refinecurve.keys().empty()) Refinecurve = tovrel::Curve({{0, 1, 0, 0}, {1, 1, 0, 0}});
    const size_t n = object().childCount();
    originalObjects.assign(n, {});
    displacedObjects.assign(n, Vec3(0));
    originalPositions.assign(n, Vec3(0));
    for (size_t i = 0; i < n; ++i) {
        tovrel::Object* child = object().child(i);
        originalObjects[i] = child;
        displacedObjects[i] = originalPositions[i] = child->transform().position();
    }
    movedObjects = &originalObjects;
    if (n > 0) {
        const Vec3 p0 = originalPositions[0];
        smallestX = largestX = p0.x;
        smallestY = largestY = p0.y;
        smallestZ = largestZ = p0.z;
        for (const Vec3& p : originalPositions) {
            smallestX = std::min(smallestX, p.x);
            largestX = std::max(largestX, p.x);
            smallestY = std::min(smallestY, p.y);
            largestY = std::max(largestY, p.y);
            smallestZ = std::min(smallestZ, p.z);
            largestZ = std::max(largestZ, p.z);
        }
    }
    if (IsStaic) SineWave();
}

void ObjectsSine::onPhysicsStep() {
    if (IsStaic) return;
    SineWave();
    // Advanced after the wave is placed, so the first step shows the starting phase.
    if (AnimatePhaze) advancePhaze(engine().time().physicsStep * AnimationSpeed);
}

void ObjectsSine::animateSine() { advancePhaze(engine().time().deltaTime() * AnimationSpeed); }

// Wrapped, so the phase keeps its precision however long the wave has run.
void ObjectsSine::advancePhaze(float radians) {
    Phaze = std::fmod(Phaze + radians, kTwoPi);
    // fmod keeps the sign of its first argument: a phase of 1 moved by -2 gives -1, which becomes
    // about 5.28 here.
    if (Phaze < 0) Phaze += kTwoPi;
    // A tiny negative remainder such as -1e-9 plus a full turn rounds to the full turn itself,
    // which would fall outside the half-open range.
    if (Phaze >= kTwoPi) Phaze = 0;
}

void ObjectsSine::SineWave() {
    switch (CurveInfluence) {
        case Axis::X: offsetMin = smallestX, offsetMax = largestX; break;
        case Axis::Y: offsetMin = smallestY, offsetMax = largestY; break;
        case Axis::Z: offsetMin = smallestZ, offsetMax = largestZ; break;
    }
    // A single child, or a group flat along this axis, would divide by zero below; with 0 and 1
    // the curve is read at the coordinate itself.
    if (offsetMin == offsetMax) {
        offsetMin = 0;
        offsetMax = 1;
    }
    const Vec3 move(moveX, moveY, moveZ);
    for (size_t i = 0; i < originalPositions.size(); ++i) {
        // The move is added before the curve is read, so it also slides the piece along the curve:
        // with x extents 0 to 10 and moveX 5, a piece at 5 is read at 1.
        Vec3 p = originalPositions[i] + move;
        normalized = (p[index(CurveInfluence)] - offsetMin) / (offsetMax - offsetMin);
        curveValue = Refinecurve.evaluate(normalized);
        // The sine runs along x, or along z when x is the axis being displaced, so a piece's
        // offset doesn't depend on its coordinate along the displaced axis.
        const float a = DeformAxis == Axis::X ? p.z : p.x;
        p[index(DeformAxis)] += std::sin(a * Frequency + Phaze) * PeakMultiplier * curveValue;
        displacedObjects[i] = p;
    }
    // A child whose handle has gone empty is skipped but keeps its slot, so the other indices
    // still match.
    for (size_t i = 0; i < movedObjects->size() && i < displacedObjects.size(); ++i)
        if (tovrel::Object* o = (*movedObjects)[i].get()) o->transform().setPosition(displacedObjects[i]);
}

// The wave stays where it was on the pieces: the phase takes back what the argument gained.
void ObjectsSine::onWorldShift(const Vec3& offset) {
    for (Vec3& p : originalPositions) p += offset;
    for (Vec3& p : displacedObjects) p += offset;
    smallestX += offset.x, largestX += offset.x;
    smallestY += offset.y, largestY += offset.y;
    smallestZ += offset.z, largestZ += offset.z;
    // With Frequency 0.5, a shift of -1024 lowers the sine's argument by 512 radians, so the phase
    // gains 512 before wrapping.
    advancePhaze(-(DeformAxis == Axis::X ? offset.z : offset.x) * Frequency);
}
