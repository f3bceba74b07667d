#include "game/freeplay/Register.h"

#include "engine/io/CodecRegistry.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/freeplay/Bars.h"
#include "game/freeplay/ObjectsSine.h"
#include "game/freeplay/OriginKeeper.h"
#include "game/freeplay/Wave.h"
#include "game/freeplay/ZGRiver.h"
#include "game/freeplay/ZGSwarm.h"
#include "game/freeplay/ZGTunnel.h"

void registerFreeplayComponents(tovrel::ComponentRegistry& registry) {
    using Axis = ObjectsSine::Axis;
    tovrel::CodecRegistry::global().addEnum<Axis>("axis", {{"X", Axis::X}, {"Y", Axis::Y}, {"Z", Axis::Z}});
    registry.add<OriginKeeper>();
    registry.add<Bars>();
    registry.add<ObjectsSine>();
    registry.add<Wave>();
    registry.add<ZGTunnel>();
    registry.add<ZGSwarm>();
    registry.add<ZGRiver>();
}
