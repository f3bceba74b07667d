/*
 * Fills the given registry with the effect components, and the global codec registry with the
 * names of the axes.
 */
#include "game/effects/Register.h"

#include "engine/io/CodecRegistry.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/effects/Axis.h"
#include "game/effects/CurveShapeDeformer.h"
#include "game/effects/EffectorDeformer.h"
#include "game/effects/EffectorVal.h"
#include "game/effects/SimpleBlendShape.h"

void registerAxisCodec() {
    // These strings are what scene files hold, so changing one breaks the scenes that already use
    // it.
    tovrel::CodecRegistry::global().addEnum<Axis>("axis", {{"X", Axis::X}, {"Y", Axis::Y}, {"Z", Axis::Z}});
}

void registerEffectsComponents(tovrel::ComponentRegistry& registry) {
    registerAxisCodec();
    registry.add<EffectorVal>();
    registry.add<CurveShapeDeformer>();
    registry.add<SimpleBlendShape>();
    registry.add<ObjectScaleEffectorDeformer>();
    registry.add<ObjectTransformEffectorDeformer>();
}
