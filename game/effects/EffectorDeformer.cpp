/*
 * Moves or scales an object's children according to their distance from an effector object. Set-up
 * records the rest state of each child in parallel arrays that share one index. On each physics
 * step the base class finds every child's target through the fall-off curve and blends the child
 * towards it, or back to rest when the effector does not affect it. The subclasses supply only the
 * rest, target and current values and the way to apply them, one for local scale and one for world
 * position.
 */
#include "game/effects/EffectorDeformer.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/services/Log.h"

void EffectorDeformer::describe(tovrel::Describer& d) { d.field("Effector", Effector); }

void EffectorDeformer::onStart() {
    // An effector object without its settings is as good as none.
    if (auto* settings = Effector ? Effector->getComponent<EffectorVal>() : nullptr) {
        theEffector.reset(settings);
    } else {
        tovrel::log::info(
            "Please assign an effector to the effector Value, to create an effector go to: Mesh Deformer -> "
            "createEffector");
    }
    const tovrel::Object& self = object();
    // Cleared first so that a repeated set-up does not append a second set of entries and break
    // the shared index.
    originalObjects.clear();
    OriginalX.clear();
    OriginalY.clear();
    OriginalZ.clear();
    // Only the children present now are recorded; ones added later are left alone.
    for (size_t i = 0; i < self.childCount(); ++i) {
        tovrel::Object* child = self.child(i);
        originalObjects.emplace_back(child);
        const tovrel::Vec3 p = child->transform().position();
        OriginalX.push_back(p.x);
        OriginalY.push_back(p.y);
        OriginalZ.push_back(p.z);
        // Lets a subclass record its own rest values in the same order as the positions.
        recordRest(*child);
    }
    displacedObjects.assign(originalObjects.size(), tovrel::Vec3(0));
}

void EffectorDeformer::onPhysicsStep() {
    // Without an effector the children stay where they are; they do not return to rest.
    if (!Effector || !theEffector) return;
    const EffectorVal& settings = *theEffector;
    // The settings are copied on every step, so changes made while the game runs take effect at
    // once.
    InvertedEffector = settings.Inverted;
    Refinecurve = settings.FallOffCurve;
    EffectorDistance = settings.EffectorDistance;
    EffectorRecoverySpeed = settings.EffectorRecoverySpeed;
    // Written as a negation so that a value that is not a number is caught too.
    if (!(EffectorDistance > 0)) {
        // A radius of zero or less would divide by zero.
        if (!warned_)
            tovrel::log::info("The effector '" + Effector->name + "' has an EffectorDistance of " +
                              std::to_string(EffectorDistance) + "; it needs more than 0");
        warned_ = true;
        return;
    }
    const tovrel::Vec3 effectorAt = Effector->transform().position();
    const size_t n = originalObjects.size();
    for (size_t i = 0; i < n; ++i) {
        // Measured from the rest position, so a child's own displacement does not feed back into
        // its fall-off.
        const float d = glm::length(tovrel::Vec3(OriginalX[i], OriginalY[i], OriginalZ[i]) - effectorAt);
        displacedObjects[i] = targetOf(i, Refinecurve.evaluate(d / EffectorDistance));
    }
    // The share of the remaining gap closed per step: a speed of 5 with a step of 0.02 seconds
    // closes a tenth each time, so the movement slows as it nears the target. A product of 1 or
    // more jumps straight there.
    const float t = tovrel::clamp01(EffectorRecoverySpeed * engine().time().physicsStep);
    for (size_t i = 0; i < n; ++i) {
        tovrel::Object* child = originalObjects[i].get();
        // A child destroyed since set-up is skipped, but its entries stay so that the other
        // indices remain valid.
        if (!child) continue;
        const float d = glm::length(tovrel::Vec3(OriginalX[i], OriginalY[i], OriginalZ[i]) - effectorAt);
        const bool inside = d <= EffectorDistance;
        // Inverting swaps the sides: children outside the radius are then affected, with the curve
        // evaluated beyond 1, and those inside return to rest.
        const bool affected = inside != InvertedEffector;
        apply(*child, tovrel::lerp(currentOf(*child), affected ? displacedObjects[i] : restOf(i), t));
    }
}

void ObjectScaleEffectorDeformer::describe(tovrel::Describer& d) {
    d.field("ScaleX", ScaleX);
    d.field("ScaleY", ScaleY);
    d.field("ScaleZ", ScaleZ);
    d.field("UseAsMultiplier", UseAsMultiplier);
    EffectorDeformer::describe(d);
}

void ObjectScaleEffectorDeformer::onStart() {
    // These must be emptied before the base set-up, which fills them through recordRest.
    oriScaleX.clear();
    oriScaleY.clear();
    oriScaleZ.clear();
    EffectorDeformer::onStart();
}

void ObjectScaleEffectorDeformer::recordRest(const tovrel::Object& child) {
    const tovrel::Vec3 s = child.transform().localScale;
    oriScaleX.push_back(s.x);
    oriScaleY.push_back(s.y);
    oriScaleZ.push_back(s.z);
}

tovrel::Vec3 ObjectScaleEffectorDeformer::targetOf(size_t i, float c) const {
    // With a rest scale of 2, a curve value of 0.5 and ScaleX of 3, multiplying gives 3 and adding
    // gives 3.5. At a curve value of 0, multiplying shrinks the child to nothing while adding
    // leaves it at rest.
    if (UseAsMultiplier) return {c * oriScaleX[i] * ScaleX, c * oriScaleY[i] * ScaleY, c * oriScaleZ[i] * ScaleZ};
    return {oriScaleX[i] + c * ScaleX, oriScaleY[i] + c * ScaleY, oriScaleZ[i] + c * ScaleZ};
}

tovrel::Vec3 ObjectScaleEffectorDeformer::restOf(size_t i) const { return {oriScaleX[i], oriScaleY[i], oriScaleZ[i]}; }

tovrel::Vec3 ObjectScaleEffectorDeformer::currentOf(const tovrel::Object& child) const {
    return child.transform().localScale;
}

void ObjectScaleEffectorDeformer::apply(tovrel::Object& child, const tovrel::Vec3& value) {
    child.transform().localScale = value;
}

void ObjectTransformEffectorDeformer::describe(tovrel::Describer& d) {
    d.field("TranslateX", TranslateX);
    d.field("TranslateY", TranslateY);
    d.field("TranslateZ", TranslateZ);
    EffectorDeformer::describe(d);
}

tovrel::Vec3 ObjectTransformEffectorDeformer::targetOf(size_t i, float c) const {
    // The offset follows the world axes: a curve value of 0.5 with TranslateX of 4 puts the target
    // 2 units from rest.
    return {OriginalX[i] + c * TranslateX, OriginalY[i] + c * TranslateY, OriginalZ[i] + c * TranslateZ};
}

tovrel::Vec3 ObjectTransformEffectorDeformer::restOf(size_t i) const {
    return {OriginalX[i], OriginalY[i], OriginalZ[i]};
}

tovrel::Vec3 ObjectTransformEffectorDeformer::currentOf(const tovrel::Object& child) const {
    return child.transform().position();
}

void ObjectTransformEffectorDeformer::apply(tovrel::Object& child, const tovrel::Vec3& value) {
    // World position, to match the rest positions recorded at set-up. If the parent moves, the
    // children are still drawn back to their original places in the world.
    child.transform().setPosition(value);
}
