/*
 * Registers the Axis codec and then the free-play component types with the registry passed in.
 */
#include "game/freeplay/Register.h"

#include "game/effects/Register.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/freeplay/Bars.h"
#include "game/freeplay/ObjectsSine.h"
#include "game/freeplay/OriginKeeper.h"
#include "game/freeplay/Wave.h"
#include "game/freeplay/ZGRiver.h"
#include "game/freeplay/ZGSwarm.h"
#include "game/freeplay/ZGTunnel.h"

void registerFreeplayComponents(tovrel::ComponentRegistry& registry) {
    // ObjectsSine describes two fields of type Axis, DeformAxis and CurveInfluence. The call takes
    // no registry, unlike the additions below.
    registerAxisCodec();
    registry.add<OriginKeeper>();
    registry.add<Bars>();
    registry.add<ObjectsSine>();
    registry.add<Wave>();
    registry.add<ZGTunnel>();
    registry.add<ZGSwarm>();
    registry.add<ZGRiver>();
}
