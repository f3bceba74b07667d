#pragma once
#include <vector>

#include "engine/math/Curve.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/effects/EffectorVal.h"

// What the scale and position effector deformers share: the children and their rest states taken
// at set-up, and each physics step every child easing towards its target near the effector (or far
// from it, when inverted) and back to rest otherwise. Distances are measured from the recorded
// positions, so a moved child never changes its own influence.
class EffectorDeformer : public tovrel::Component {
public:
    tovrel::Handle<tovrel::Object> Effector;

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onPhysicsStep() override;

protected:
    // The child's target at strength c, its rest state, and the state it eases from and to.
    virtual tovrel::Vec3 targetOf(size_t i, float c) const = 0;
    virtual tovrel::Vec3 restOf(size_t i) const = 0;
    virtual tovrel::Vec3 currentOf(const tovrel::Object& child) const = 0;
    virtual void apply(tovrel::Object& child, const tovrel::Vec3& value) = 0;
    virtual void recordRest(const tovrel::Object& child) { (void)child; }

    tovrel::Handle<EffectorVal> theEffector;
    float EffectorDistance = 0;
    float EffectorRecoverySpeed = 0;
    bool InvertedEffector = false;
    tovrel::Curve Refinecurve;
    std::vector<tovrel::Handle<tovrel::Object>> originalObjects;
    std::vector<float> OriginalX, OriginalY, OriginalZ;
    std::vector<tovrel::Vec3> displacedObjects;

private:
    bool warned_ = false;
};

// Children near the effector grow (or shrink) by ScaleX/Y/Z, or by that factor of their rest scale.
class ObjectScaleEffectorDeformer : public EffectorDeformer {
    TOVREL_COMPONENT(ObjectScaleEffectorDeformer)
public:
    float ScaleX = 0, ScaleY = 1, ScaleZ = 0;
    bool UseAsMultiplier = false;

    void describe(tovrel::Describer& d) override;
    void onStart() override;

protected:
    tovrel::Vec3 targetOf(size_t i, float c) const override;
    tovrel::Vec3 restOf(size_t i) const override;
    tovrel::Vec3 currentOf(const tovrel::Object& child) const override;
    void apply(tovrel::Object& child, const tovrel::Vec3& value) override;
    void recordRest(const tovrel::Object& child) override;

private:
    std::vector<float> oriScaleX, oriScaleY, oriScaleZ;
};

// Children near the effector move by TranslateX/Y/Z in the world.
class ObjectTransformEffectorDeformer : public EffectorDeformer {
    TOVREL_COMPONENT(ObjectTransformEffectorDeformer)
public:
    float TranslateX = 0, TranslateY = 1, TranslateZ = 0;

    void describe(tovrel::Describer& d) override;

protected:
    tovrel::Vec3 targetOf(size_t i, float c) const override;
    tovrel::Vec3 restOf(size_t i) const override;
    tovrel::Vec3 currentOf(const tovrel::Object& child) const override;
    void apply(tovrel::Object& child, const tovrel::Vec3& value) override;
};
