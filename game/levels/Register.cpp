#include "game/levels/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/levels/IntroLevelScript.h"
#include "game/levels/Level10.h"
#include "game/levels/Level17.h"
#include "game/levels/Level18.h"
#include "game/levels/Level20.h"
#include "game/levels/Level26.h"
#include "game/levels/Pulse.h"
#include "game/levels/Velocimeter.h"
#include "game/levels/Wiggle.h"
#include "game/levels/WorldAnchoredLabel.h"
#include "game/levels/ZGLevel14.h"
#include "game/levels/ZGLevel16.h"
#include "game/levels/ZGLevel22.h"
#include "game/levels/ZGLevel29.h"
#include "game/levels/ZGLevel4.h"

void registerLevelComponents(tovrel::ComponentRegistry& registry) {
    registry.add<IntroLevelScript>();
    registry.add<WorldAnchoredLabel>();
    registry.add<Level10>();
    registry.add<ZGLevel14>();
    registry.add<Level17>();
    registry.add<Level20>();
    registry.add<Level18>();
    registry.add<Level26>();
    registry.add<ZGLevel22>();
    registry.add<ZGLevel16>();
    registry.add<ZGLevel4>();
    registry.add<ZGLevel29>();
    registry.add<Wiggle>();
    registry.add<Pulse>();
    registry.add<Velocimeter>();
}
