/*
 * Adds the concrete camera components to the registry it is handed; FollowCameraBase is abstract,
 * so only the two cameras derived from it appear here.
 */
#include "game/camera/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/camera/FlyCamera.h"
#include "game/camera/FlyCamera2D.h"
#include "game/camera/MTPCamera.h"
#include "game/camera/MenuSmoothFollow.h"
#include "game/camera/SmoothFollowCamera.h"
#include "game/camera/SmoothFollow2DCamera.h"

void registerCameraComponents(tovrel::ComponentRegistry& registry) {
    registry.add<SmoothFollow2DCamera>();
    registry.add<MenuSmoothFollow>();
    registry.add<SmoothFollowCamera>();
    registry.add<MTPCamera>();
    registry.add<FlyCamera2D>();
    registry.add<FlyCamera>();
}
