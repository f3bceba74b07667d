/*
 * Fills the registry it is handed with the component types of these levels, one add call per type,
 * and keeps no state of its own. Each type is named as a template argument, so its header has to
 * be included above. Shared bases such as SwingingPiece and TurningPiece are not listed: they have
 * pure virtual methods, so they cannot be created by themselves and come in through their derived
 * classes.
 */
#include "game/levels/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/levels/BouncePad.h"
#include "game/levels/Conveyor.h"
#include "game/levels/FourGears.h"
#include "game/levels/IntroLevelScript.h"
#include "game/levels/Level17.h"
#include "game/levels/MovingPlatform.h"
#include "game/levels/OncomingBars.h"
#include "game/levels/Orbiter.h"
#include "game/levels/Pendulum.h"
#include "game/levels/Piston.h"
#include "game/levels/Pulse.h"
#include "game/levels/RisingRamps.h"
#include "game/levels/RotatingArm.h"
#include "game/levels/SwingingClaw.h"
#include "game/levels/TiltingFloor.h"
#include "game/levels/Velocimeter.h"
#include "game/levels/Wiggle.h"
#include "game/levels/Wind.h"
#include "game/levels/WorldAnchoredLabel.h"
#include "game/levels/WorldLook.h"
#include "game/levels/ZGInitialPush.h"
#include "game/levels/ZGLevel29.h"
#include "game/levels/ZGLevel4.h"
#include "game/levels/ZGSlidingRamps.h"
#include "game/levels/ZGTravellingWalls.h"

// A new component needs both its include and a line here. Ramp has neither, because it is a plain
// class that RisingRamps holds by value.
void registerLevelComponents(tovrel::ComponentRegistry& registry) {
    registry.add<IntroLevelScript>();
    registry.add<WorldLook>();
    registry.add<WorldAnchoredLabel>();
    registry.add<RisingRamps>();
    registry.add<ZGSlidingRamps>();
    registry.add<Level17>();
    registry.add<FourGears>();
    registry.add<SwingingClaw>();
    registry.add<OncomingBars>();
    registry.add<ZGTravellingWalls>();
    registry.add<ZGInitialPush>();
    registry.add<ZGLevel4>();
    registry.add<ZGLevel29>();
    registry.add<MovingPlatform>();
    registry.add<Conveyor>();
    registry.add<BouncePad>();
    registry.add<TiltingFloor>();
    registry.add<RotatingArm>();
    registry.add<Pendulum>();
    registry.add<Wind>();
    registry.add<Piston>();
    registry.add<Orbiter>();
    registry.add<Wiggle>();
    registry.add<Pulse>();
    registry.add<Velocimeter>();
}
