/*
 * Hands component types to the registry the caller passes in, with one templated add call per
 * class. It keeps no state of its own; a further component of this group needs its include and an
 * add line here.
 */
#include "game/camera/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/camera/FlyCamera.h"
#include "game/camera/FlyCamera2D.h"
#include "game/camera/MTPCamera.h"
#include "game/camera/MenuSmoothFollow.h"
#include "game/camera/SmoothFollowCamera.h"
#include "game/camera/SmoothFollow2DCamera.h"
#include "game/menu/InGameMusicScript.h"
#include "game/persistence/GameRecorderAndPlayer.h"

void registerMusicCameraRecorderComponents(tovrel::ComponentRegistry& registry) {
    registry.add<InGameMusicScript>();
    registry.add<GameRecorderAndPlayer>();
    registry.add<SmoothFollow2DCamera>();
    registry.add<MenuSmoothFollow>();
    registry.add<SmoothFollowCamera>();
    registry.add<MTPCamera>();
    registry.add<FlyCamera2D>();
    registry.add<FlyCamera>();
}
